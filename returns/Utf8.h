#pragma once
// Reading UTF-8 text a character at a time, for the return's rules, which
// count and test characters, never bytes.
#include <cstddef>
#include <string_view>

namespace mervane::utf8 {

// The character at `pos` and how many bytes it takes; a byte that starts no
// well-formed character is taken alone, as U+FFFD.
struct Decoded {
    char32_t c;
    std::size_t length;
};
Decoded At(std::string_view text, std::size_t pos);

// The character that ends just before `pos`; U+0000 at the start.
char32_t Before(std::string_view text, std::size_t pos);

std::size_t Length(std::string_view text);

// ASCII digits and the Thai digits ๐ to ๙.
bool IsDigit(char32_t c);

} // namespace mervane::utf8
