#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "amounts/AmountText.h"
#include "model/Certificate.h"
#include "model/EntryState.h"

namespace mervane {

// Which text an amount field holds: the plain number while the clerk edits it
// ("1234.5"), the amount text at any other time ("1,234.50").
enum class AmountGrammar { Editing, Display };

struct AmountEntry {
    EntryState state = EntryState::Invalid;
    // Unless the text is Invalid, the amount it stands for, also halfway
    // through an edit ("-" alone is empty, "12." is 12).
    Amount amount;
};

// What the clerk may type for the system's thousands separator: the separator
// itself, and for a blank one (a no-break or thin space, which no keyboard
// gives) an ordinary, a no-break and a narrow no-break space too; for a
// typographic apostrophe the plain one too. None for an empty separator.
std::vector<std::string> ThousandsSpellings(std::string_view separator);

// Reads the text of an amount field: one leading "-", ASCII digits, one
// decimal point and at most two decimals, and at most kMaxAmountWholeDigits
// digits before the point once leading zeros are dropped. What counts as a
// separator:
//   display grammar, or editing with the thousands-separator option on - the
//     system's decimal point, and any spelling of its thousands separator
//     once a digit before the point has been read (ignored in the value);
//   editing with the option off - the system's decimal point, a comma and a
//     point all are the decimal point, and there is no thousands separator.
// A text that stops halfway through a separator of several characters is
// Intermediate; "-" alone and a lone point are too. Anything else not read is
// Invalid: nothing is ever replaced.
AmountEntry ScanAmountEntry(std::string_view text, AmountGrammar grammar, bool thousandsOption,
                            const NumberSeparators& separators);

} // namespace mervane
