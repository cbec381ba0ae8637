#pragma once
#include <string>

#include "model/Certificate.h"

namespace mervane {

// What the main window's module keeps while the program runs.
struct WorkingState {
    std::string ProfilePath;
    CompanyProfile Profile;
    // Totals and the last counted row; "no value" until the first fill. The
    // totals are whole satang so that they stay exact however large the lines.
    SatangTotal TaxTotal;
    SatangTotal AmountTotal;
    Amount RowTax;
    Amount RowAmount;
    bool DividendWindowCreated = false;
};

} // namespace mervane
