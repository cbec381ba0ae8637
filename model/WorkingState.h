#pragma once
#include <string>

#include "model/Certificate.h"

namespace mervane {

// What the main window's module keeps while the program runs.
struct WorkingState {
    std::string ProfilePath;
    CompanyProfile Profile;
    // "No value" until the first fill. Whole satang, so that they stay exact
    // however large the lines.
    SatangTotal TaxTotal;
    SatangTotal AmountTotal;
    // The dividend lines are evaluated only once their window has been made:
    // before that they do not exist, not even their descriptions.
    bool DividendLinesExist = false;
};

} // namespace mervane
