#pragma once

namespace mervane {

// Every text of the certificate prints on one line, in single bytes of code
// page 874. What such a text may hold is decided here one character at a time,
// so that a text typed into a window and one read from a batch file are held
// to the same rule; each caller says in its own words what it refuses.

// Which characters of the code page a text may take.
enum class OneLineCharacters {
    // What the page can print: the payee's and the certificate's texts.
    Printable,
    // Every character of the profile file, also the stand-ins for bytes the
    // code page leaves undefined, so that a name loaded with one can still be
    // edited and written back unchanged.
    ProfileFile,
};

enum class OneLineFault {
    None,
    // Ends a line where it stands: tab, line feed, vertical tab, form feed,
    // carriage return, U+0085, U+2028 and U+2029. A window joins the lines of
    // a paste with one space in its place.
    LineBreak,
    // Any other control character (U+0000 to U+001F, U+007F to U+009F): it has
    // no place on the page.
    Control,
    // No byte of the code page (of the chosen characters) holds it.
    OutsideCodePage,
};

bool IsLineBreak(char32_t c);

// Unicode's control characters, line breaks among them.
bool IsControl(char32_t c);

OneLineFault OneLineTextFault(char32_t c, OneLineCharacters characters = OneLineCharacters::Printable);

} // namespace mervane
