/*
 * Pads a slot number to two digits, so slot 7 becomes "07".
 */
#include "model/Certificate.h"

namespace mervane {

std::string SlotKey(int number)
{
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? "0" + digits : digits;
}

} // namespace mervane
