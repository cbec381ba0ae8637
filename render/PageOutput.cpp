#include "render/PageOutput.h"

#include <QPainter>
#include <QSaveFile>

#include "model/Error.h"
#include "render/pdf/PdfDocument.h"

namespace mervane {

const QPageLayout& CertificatePageLayout()
{
    static const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter);
    return layout;
}

QPageLayout PaperPageLayout(const PageLayout& layout)
{
    if (!layout.landscape() && layout.width == paper::kWidth && layout.height == paper::kHeight)
        return CertificatePageLayout();
    const QSizeF portrait(std::min(layout.width, layout.height) / 1000.0,
                          std::max(layout.width, layout.height) / 1000.0);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       layout.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

namespace {

// Never destroyed, like renderPage()'s: its shaped texts hold font engines.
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

QSize PageImageSize(int dotsPerInch) { return PaperImageSize(CertificatePaperLayout(), dotsPerInch); }

QSize PaperImageSize(const PageLayout& layout, int dotsPerInch)
{
    const QSizeF millimetres = PaperPageLayout(layout).fullRect(QPageLayout::Millimeter).size();
    return QSize(qRound(millimetres.width() / 25.4 * dotsPerInch), qRound(millimetres.height() / 25.4 * dotsPerInch));
}

QImage PageImage(const Page& page, int dotsPerInch)
{
    QImage image(PaperImageSize(page.layout(), dotsPerInch), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page);
    return image;
}

void SavePagePng(const QString& path, const Page& page, int dotsPerInch)
{
    const auto fail = [&path](const QString& reason) {
        throw Error("Cannot create file \"" + path.toStdString() + "\". " + reason.toStdString());
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (!PageImage(page, dotsPerInch).save(&file, "PNG"))
        fail(file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("The PNG encoder failed"));
    if (!file.commit())
        fail(file.errorString());
}

} // namespace mervane
