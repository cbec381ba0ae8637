#include "render/PageOutput.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "model/Error.h"

namespace mervane {

namespace {

[[noreturn]] void cannotCreate(const QString& path, const QString& reason)
{
    throw Error("Cannot create file \"" + path.toStdString() + "\". " + reason.toStdString());
}

} // namespace

const QPageLayout& CertificatePageLayout()
{
    static const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter);
    return layout;
}

struct PdfPages::Output {
    QString path;
    QSaveFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool empty = true;
};

PdfPages::PdfPages(const QString& path) : output_(std::make_unique<Output>())
{
    Output& out = *output_;
    out.path = path;
    out.file.setFileName(path);
    if (!out.file.open(QIODevice::WriteOnly))
        cannotCreate(path, out.file.errorString());
    out.writer = std::make_unique<QPdfWriter>(&out.file);
    out.writer->setPageLayout(CertificatePageLayout());
    out.writer->setCreator(QStringLiteral("Mervane"));
    out.writer->setTitle(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"));
    if (!out.painter.begin(out.writer.get()))
        cannotCreate(path, QStringLiteral("The PDF writer could not start."));
}

PdfPages::~PdfPages()
{
    if (output_->painter.isActive())
        output_->painter.end();
    // Without commit() the save file is discarded and the old file stays.
}

void PdfPages::add(Page& page, const PageStart& pageStart)
{
    Output& out = *output_;
    PreparePage(page, pageStart);
    if (!out.empty)
        out.writer->newPage();
    renderPage(out.painter, page);
    out.empty = false;
}

void PdfPages::commit()
{
    Output& out = *output_;
    out.painter.end();
    out.writer.reset();
    if (!out.file.commit())
        cannotCreate(out.path, out.file.errorString());
}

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

QSize PageImageSize(int dotsPerInch)
{
    const QSizeF millimetres = CertificatePageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSize(qRound(millimetres.width() / 25.4 * dotsPerInch), qRound(millimetres.height() / 25.4 * dotsPerInch));
}

QImage PageImage(const Page& page, int dotsPerInch)
{
    QImage image(PageImageSize(dotsPerInch), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page);
    return image;
}

} // namespace mervane
