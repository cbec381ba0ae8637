/*
 * Checks which fault OneLineTextFault reports for single characters under each of the two
 * character rules, Printable and ProfileFile, and that calling it without a rule gives the
 * Printable answer. PrintTo lets gtest show a failing fault by its name rather than as a number.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "model/OneLineText.h"

namespace mervane {

// gtest finds this printer by argument-dependent lookup, so it has to stay in the enum's
// namespace.
void PrintTo(OneLineFault fault, std::ostream* out)
{
    // Indexed by the fault's integer value, so the table assumes the enumerators are 0 to 3 in
    // this order.
    static const char* const names[] = {"None", "LineBreak", "Control", "OutsideCodePage"};
    *out << names[static_cast<int>(fault)];
}

namespace {

// What a one-line text may hold, for the page and for the profile file: the
// windows and the batch reader both refuse by this rule.
TEST(OneLineText, FaultOfEachCharacter)
{
    using F = OneLineFault;
    // Each row gives one character and its expected fault under each rule. Tab and vertical tab
    // count as line breaks, not controls. In 0x80 to 0x9F only 0x85 is a line break; the rest are
    // Control. The row for 0xF781 is the only one where the two rules disagree.
    struct Case {
        const char* name;
        char32_t c;
        F printable;
        F profileFile;
    } const cases[] = {
        {"ASCII letter", U'A', F::None, F::None},
        {"space", U' ', F::None, F::None},
        {"Thai letter", 0x0E01, F::None, F::None},
        {"Thai digit", 0x0E59, F::None, F::None},
        {"euro sign of the code page", 0x20AC, F::None, F::None},
        {"no-break space of the code page", 0x00A0, F::None, F::None},
        {"tab", U'\t', F::LineBreak, F::LineBreak},
        {"line feed", U'\n', F::LineBreak, F::LineBreak},
        {"vertical tab", U'\v', F::LineBreak, F::LineBreak},
        {"form feed", U'\f', F::LineBreak, F::LineBreak},
        {"carriage return", U'\r', F::LineBreak, F::LineBreak},
        {"next line", 0x0085, F::LineBreak, F::LineBreak},
        {"line separator", 0x2028, F::LineBreak, F::LineBreak},
        {"paragraph separator", 0x2029, F::LineBreak, F::LineBreak},
        {"NUL", 0x0000, F::Control, F::Control},
        {"bell", 0x0007, F::Control, F::Control},
        {"escape", 0x001B, F::Control, F::Control},
        {"unit separator", 0x001F, F::Control, F::Control},
        {"delete", 0x007F, F::Control, F::Control},
        {"first C1 control", 0x0080, F::Control, F::Control},
        {"last C1 control", 0x009F, F::Control, F::Control},
        {"e acute", 0x00E9, F::OutsideCodePage, F::OutsideCodePage},
        {"Chinese", 0x4E2D, F::OutsideCodePage, F::OutsideCodePage},
        {"zero-width space", 0x200B, F::OutsideCodePage, F::OutsideCodePage},
        {"emoji", 0x1F600, F::OutsideCodePage, F::OutsideCodePage},
        {"stand-in of an undefined byte", 0xF781, F::OutsideCodePage, F::None},
        {"private use of a defined byte", 0xF7A1, F::OutsideCodePage, F::OutsideCodePage},
    };
    for (const Case& c : cases) {
        char code[16];
        // %04X pads to at least four hex digits, so U'A' prints as U+0041 and the emoji as
        // U+1F600; 16 bytes hold either.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.c));
        SCOPED_TRACE(std::string(c.name) + " " + code);
        // No rule given here, so this line tests the default against the Printable column.
        EXPECT_EQ(c.printable, OneLineTextFault(c.c));
        EXPECT_EQ(c.printable, OneLineTextFault(c.c, OneLineCharacters::Printable));
        EXPECT_EQ(c.profileFile, OneLineTextFault(c.c, OneLineCharacters::ProfileFile));
    }
}

} // namespace
} // namespace mervane
