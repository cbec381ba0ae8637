/*
 * Gives a Page its own texts and name lookup over a shared layout: the constructor copies each
 * element's design text and borrows a name index built once for each element array, and setText,
 * text and indexOf all find a name through a binary search of that index. blankVariables and reset
 * rewrite the texts in place and leave the layout untouched.
 */
#include "page/Layout.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "model/Error.h"

namespace mervane {
namespace {

// Element indices sorted by name, built once for each design: a fill looks up
// about a hundred names, so a binary search beats walking hundreds of elements
// each time, and a return prints hundreds of sheets of the same design.
const std::vector<std::size_t>& IndicesByName(std::span<const PageElement> layout)
{
    static std::mutex mutex;
    // Keyed by the array's address, so every Page of one design shares one index; entries are
    // never removed, and the unique_ptr keeps the vector where the returned reference points.
    static std::map<const PageElement*, std::unique_ptr<const std::vector<std::size_t>>> built;
    // Building and looking up are serialised, so pages can be made on several threads at once.
    const std::lock_guard lock(mutex);
    auto& sorted = built[layout.data()];
    if (!sorted) {
        std::vector<std::size_t> indices(layout.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        std::sort(indices.begin(), indices.end(),
                  [&](std::size_t a, std::size_t b) { return layout[a].name < layout[b].name; });
        sorted = std::make_unique<const std::vector<std::size_t>>(std::move(indices));
    }
    return *sorted;
}

} // namespace

PageLayout CertificatePaperLayout() { return {.elements = CertificateLayout()}; }

Page::Page() : Page(CertificatePaperLayout()) {}

Page::Page(const PageLayout& layout)
    : layout_(layout), elements_(layout.elements), byName_(&IndicesByName(layout.elements))
{
    texts_.reserve(elements_.size());
    for (const PageElement& element : elements_)
        texts_.emplace_back(element.text);
}

std::size_t Page::indexOf(std::string_view name) const
{
    const auto& sorted = *byName_;
    // Finds the first index whose name is not below the key; a name not on the page throws instead
    // of giving an index.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), name, [&](std::size_t index, std::string_view key) {
        return elements_[index].name < key;
    });
    if (it == sorted.end() || elements_[*it].name != name)
        throw Error("No element named \"" + std::string(name) + "\" on the page");
    return *it;
}

void Page::setText(std::string_view name, std::string text) { texts_[indexOf(name)] = std::move(text); }

const std::string& Page::text(std::string_view name) const { return texts_[indexOf(name)]; }

void Page::blankVariables()
{
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].kind == ElementKind::Variable)
            texts_[i].clear();
}

void Page::reset()
{
    for (std::size_t i = 0; i < elements_.size(); ++i)
        texts_[i].assign(elements_[i].text);
}

} // namespace mervane
