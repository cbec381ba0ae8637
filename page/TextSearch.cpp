#include "page/TextSearch.h"

#include <algorithm>

namespace mervane {
namespace {

// A text as code points, each with the byte where it starts; one past the
// last, the text's length.
struct Decoded {
    std::u32string chars;
    std::vector<std::size_t> starts;
};

// Broken UTF-8 still has to be searchable and must never throw: a byte that
// starts no valid sequence stands for itself, as a value no character has.
constexpr char32_t kStrayByte = 0x110000;

std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Latin capitals (ASCII and Latin-1) to small letters: the clerk types names
// in either case. Nothing else folds.
char32_t fold(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    return c;
}

Decoded decode(std::string_view text)
{
    Decoded out;
    out.chars.reserve(text.size());
    out.starts.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = sequenceLength(lead);
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong and surrogate forms are as broken as a cut sequence.
        if (valid
            && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)))
                || (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (!valid) {
            c = kStrayByte + lead;
            length = 1;
        }
        out.chars.push_back(fold(c));
        out.starts.push_back(i);
        i += length;
    }
    out.starts.push_back(text.size());
    return out;
}

} // namespace

std::vector<TextMatch> FindOnPage(const Page& page, std::string_view query)
{
    std::vector<TextMatch> matches;
    const std::u32string wanted = decode(query).chars;
    if (wanted.empty())
        return matches;

    const auto elements = page.elements();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (!elements[index].isText())
            continue;
        const Decoded text = decode(page.textAt(index));
        for (std::size_t at = text.chars.find(wanted); at != std::u32string::npos;
             at = text.chars.find(wanted, at + wanted.size()))
            matches.push_back({index, text.starts[at], text.starts[at + wanted.size()]});
    }

    const auto place = [&elements](const TextMatch& match) {
        const PageElement& element = elements[match.element];
        return std::pair(element.bandTop() + element.top, element.left);
    };
    std::stable_sort(matches.begin(), matches.end(),
                     [&](const TextMatch& a, const TextMatch& b) { return place(a) < place(b); });
    return matches;
}

} // namespace mervane
