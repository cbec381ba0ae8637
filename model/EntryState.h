#pragma once

namespace mervane {

// Where a field's text stands while the clerk types it: refused, on the way
// to a value (typing on can still make one), or a value (or the empty text of
// a field that may stay empty). The editors turn it into their validator's
// verdict key by key; the grammars behind it need no window.
enum class EntryState { Invalid, Intermediate, Acceptable };

} // namespace mervane
