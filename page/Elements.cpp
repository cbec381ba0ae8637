/*
 * Builds an income slot's element names from its number, and maps the four slots that have a
 * description to their element.
 */
#include "page/Elements.h"

#include "model/Certificate.h"

namespace mervane::element {

std::string SlotDateElement(int number) { return "ppDate" + SlotKey(number); }
std::string SlotAmountElement(int number) { return "ppAmount" + SlotKey(number); }
std::string SlotTaxElement(int number) { return "ppTaxAmount" + SlotKey(number); }

const char* SlotDespElement(int number)
{
    switch (number) {
    case 8:
        return kDesp08;
    case 13:
        return kDesp13;
    case 14:
        return kDesp14;
    case 15:
        return kDesp15;
    // No other slot has a description element; FillIncomeSlots tests for nullptr before writing.
    default:
        return nullptr;
    }
}

} // namespace mervane::element
