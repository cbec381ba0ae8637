#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "page/Layout.h"
#include "render/PageRenderer.h"

namespace mervane {

class PdfDocument;

// A PDF file written one generation of the page at a time, so that a batch of
// any length never needs to be held whole. The file is replaced atomically by
// commit(): until then, and after any failure, the old file (or none) stays.
// Failures throw mervane::Error: "Cannot create file "<path>". <reason>".
class PdfPages {
public:
    explicit PdfPages(const QString& path);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add(Page& page, const PageStart& pageStart);
    // The title readers show for the file: the caller's, who knows what the
    // pages are (DocumentTitle for a certificate).
    void setTitle(const QString& title);
    void commit();

private:
    std::unique_ptr<PdfDocument> document_;
};

// One generation of the page per start, as the pages of one PDF file. The file
// is replaced atomically: on any failure the old file (or none) stays, and
// mervane::Error says why: "Cannot create file "<path>". <reason>".
void SavePagesPdf(const QString& path, Page& page, std::span<const PageStart> pageStarts);

// One generation as a one-page PDF file; see SavePagesPdf.
void SavePagePdf(const QString& path, Page& page, const PageStart& pageStart);

// Pages filled beforehand (the return's sheets) as the pages of one PDF file,
// each on its own layout's paper, with the title readers show, e.g.
// "ใบแนบ ภ.ง.ด.53 เดือน กันยายน 2569". Replaced atomically as SavePagesPdf;
// no sheets: refused as a document without pages.
void SaveSheetsPdf(const QString& path, std::span<const Page> sheets, const QString& title);

// The elements whose text is too long for its place on `page` even drawn
// narrower, so that only a part of it prints (PageScene::cut), in page order,
// as the PDF writer places the page.
std::vector<std::string_view> CutTexts(const Page& page);

// Whether `text` prints whole in the page element `name`, as the PDF writer
// places it; measures that one text. Throws mervane::Error for a name that is
// not on the page.
bool PrintsWhole(std::string_view name, const std::string& text);

} // namespace mervane
