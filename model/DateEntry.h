#pragma once
#include <string_view>

#include "model/Dates.h"
#include "model/EntryState.h"

namespace mervane {

struct DateEntry {
    EntryState state = EntryState::Invalid;
    DateValue date; // only when Acceptable; empty for the empty text
};

// Reads a text typed in a short-date form, key by key. d and dd take one or
// two digits, M and MM likewise, a year four digits, or two when it ends the
// text and the pattern (read with ExpandTwoDigitYear around `currentYear`,
// which is Gregorian, in the form's era); every other character of the
// pattern must be typed as it is. Two fields with nothing between them are
// told apart by width alone, so there a short day or month is refused.
//
// Acceptable only for a real calendar date, or for the empty text; a day or
// month that cannot exist is Invalid as soon as it is typed; Intermediate
// while typing on can still make a date (also 31/2, which the clerk may still
// be correcting); Invalid otherwise.
DateEntry ScanShortDate(std::string_view text, const DateFormat& format, int currentYear);

} // namespace mervane
