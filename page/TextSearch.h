#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "page/Layout.h"

namespace mervane {

// One place on the page where a searched text occurs: bytes [begin, end) of
// the current text of the text element at `element` (an index into
// Page::elements()).
struct TextMatch {
    std::size_t element = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextMatch&) const = default;
};

// Every occurrence of `query` in the current texts of the page's text
// elements, in reading order: top to bottom on the paper, then left to right,
// then from the start of each text; occurrences within one text do not
// overlap. Latin letters match whatever their case; Thai, digits and all else
// only themselves, so a tone mark or vowel counts. An empty query finds
// nothing. Texts that are not valid UTF-8 are searched byte for byte where
// they are broken.
std::vector<TextMatch> FindOnPage(const Page& page, std::string_view query);

} // namespace mervane
