/*
 * Classifies one character against the single-line, code page 874 rule, reporting the first fault
 * found; `characters` picks between what the page prints and what it encodes.
 */
#include "model/OneLineText.h"

#include "model/Cp874.h"

namespace mervane {

bool IsLineBreak(char32_t c)
{
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool IsControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

OneLineFault OneLineTextFault(char32_t c, OneLineCharacters characters)
{
    // Line breaks are tested before controls because tab, line feed and U+0085 also lie in the
    // control ranges; this order makes them LineBreak.
    if (IsLineBreak(c))
        return OneLineFault::LineBreak;
    if (IsControl(c))
        return OneLineFault::Control;
    const bool fits = characters == OneLineCharacters::Printable ? Cp874CanPrint(c) : Cp874CanEncode(c);
    return fits ? OneLineFault::None : OneLineFault::OutsideCodePage;
}

} // namespace mervane
