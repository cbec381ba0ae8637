/*
 * Checks that FindOnPage reports every match of a query as a byte range in an element's current
 * text. Each case fills a fresh Page with its texts and searches it; Search turns each TextMatch's
 * element index into that element's name. The expected lists show that matches come top first on
 * the paper, that they never overlap, that Latin letters fold case, that Thai must match mark for
 * mark, that design labels are searched, and that an empty query finds nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page/Elements.h"
#include "page/Layout.h"
#include "page/TextSearch.h"

namespace mervane {
namespace {

// One match: the element's name and the byte range [begin, end) in its UTF-8 text. The defaulted
// == lets EXPECT_EQ compare whole lists.
struct Found {
    std::string element;
    std::size_t begin, end;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument lookup and prints a match as name[begin,end) when a comparison
// fails.
void PrintTo(const Found& f, std::ostream* os) { *os << f.element << "[" << f.begin << "," << f.end << ")"; }

// Maps each TextMatch's element index to the element's name, keeping the order FindOnPage gives.
std::vector<Found> Search(const Page& page, std::string_view query)
{
    std::vector<Found> out;
    for (const TextMatch& m : FindOnPage(page, query))
        out.push_back({std::string(page.elements()[m.element].name), m.begin, m.end});
    return out;
}

TEST(TextSearch, FindsTheQueryInTheCurrentTexts)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> texts;
        std::string query;
        std::vector<Found> expected;
    } const cases[] = {
        {"Latin in another case", {{element::kPayeeName, "Somchai Jaidee"}}, "JAIDEE", {{element::kPayeeName, 8, 14}}},
        {"Latin-1 letters fold too", {{element::kPayeeName, "Café Ltd"}}, "CAFÉ", {{element::kPayeeName, 0, 5}}},
        // Three bytes a Thai character: นาย is bytes 0 to 9.
        {"Thai", {{element::kPayeeName, "นายสมชาย ใจดี"}}, "สมชาย", {{element::kPayeeName, 9, 24}}},
        {"Thai with another vowel", {{element::kPayeeName, "นายสมชาย ใจดี"}}, "ใจดิ", {}},
        {"Thai without its tone mark", {{element::kPayeeName, "ร้านไก่ทอด"}}, "ไกทอด", {}},
        {"Thai in an address",
         {{element::kPayeeAddress, "ถนนพระราม 4 แขวงคลองเตย"}},
         "เตย",
         {{element::kPayeeAddress, 54, 63}}},
        {"no match", {{element::kPayeeName, "Somchai Jaidee"}}, "Somsak", {}},
        {"empty query", {{element::kPayeeName, "Somchai Jaidee"}}, "", {}},
        // ppLabel58 lies above ppLabel25 on the paper, though painted after it.
        {"several elements, top first",
         {{element::kPayerTaxNo, "1234567890"}, {element::kPayerIdNo, "1234567890123"}},
         "4567",
         {{element::kPayerIdNo, 3, 7}, {element::kPayerTaxNo, 3, 7}}},
        {"twice in one text, never overlapping",
         {{element::kPayeeName, "zzzzz"}},
         "ZZ",
         {{element::kPayeeName, 0, 2}, {element::kPayeeName, 2, 4}}},
        {"design labels are searched too", {}, "Equity Method", {{"ppLabel43", 125, 138}}},
        {"broken UTF-8 is searched around",
         {{element::kPayeeName, "A\xFF"
                                "B\xE0\xB8"}},
         "b",
         {{element::kPayeeName, 2, 3}}},
    };
    // Each case starts from a fresh Page, so texts never carry over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        for (const auto& [name, text] : c.texts)
            page.setText(name, text);
        EXPECT_EQ(Search(page, c.query), c.expected);
    }
}

} // namespace
} // namespace mervane
