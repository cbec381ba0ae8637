#include "render/PdfOutput.h"

#include "model/Error.h"
#include "render/pdf/PdfDocument.h"

namespace mervane {

namespace {

// Never destroyed, like renderPage()'s: its shaped texts may hold font
// engines, which must not outlive the application object.
// Shared by every PDF the process writes, so that the second certificate
// finds its labels shaped.
PageRenderer& pdfRenderer()
{
    static PageRenderer* const renderer = new PageRenderer;
    return *renderer;
}

// Pages are placed at the resolution the PDF's glyph grid is made for.
constexpr int kPdfDpi = 1200;

} // namespace

PdfPages::PdfPages(const QString& path) : document_(std::make_unique<PdfDocument>(path)) {}

// Without commit() the document removes its temporary file; the old file stays.
PdfPages::~PdfPages() = default;

void PdfPages::add(Page& page, const PageStart& pageStart)
{
    PreparePage(page, pageStart);
    document_->addPage(pdfRenderer().place(page, kPdfDpi, kPdfDpi, document_->placing()));
}

void PdfPages::setTitle(const QString& title) { document_->setTitle(title); }

void PdfPages::commit() { document_->commit(); }

void SavePagesPdf(const QString& path, Page& page, std::span<const PageStart> pageStarts)
{
    PdfPages pdf(path);
    for (const PageStart& pageStart : pageStarts)
        pdf.add(page, pageStart);
    pdf.commit();
}

void SavePagePdf(const QString& path, Page& page, const PageStart& pageStart)
{
    SavePagesPdf(path, page, std::span<const PageStart>(&pageStart, 1));
}

void SaveSheetsPdf(const QString& path, std::span<const Page> sheets, const QString& title)
{
    PdfDocument document(path);
    for (const Page& sheet : sheets)
        document.addPage(pdfRenderer().place(sheet, kPdfDpi, kPdfDpi, document.placing()));
    document.setTitle(title);
    document.commit();
}

std::vector<std::string_view> CutTexts(const Page& page)
{
    std::vector<std::string_view> names;
    for (const std::size_t index : pdfRenderer().cutElements(page, kPdfDpi, kPdfDpi))
        names.push_back(page.elements()[index].name);
    return names;
}

bool PrintsWhole(std::string_view name, const std::string& text)
{
    static const Page layout;
    return pdfRenderer().printsWhole(layout.elements()[layout.indexOf(name)], text, kPdfDpi, kPdfDpi);
}

} // namespace mervane
