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

void SavePagesPdf(const QString& path, Page& page, std::span<const PageStart> pageStarts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotCreate(path, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(CertificatePageLayout());
        writer.setCreator(QStringLiteral("Mervane"));
        writer.setTitle(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotCreate(path, QStringLiteral("The PDF writer could not start."));
        for (std::size_t i = 0; i < pageStarts.size(); ++i) {
            if (i > 0)
                writer.newPage();
            GeneratePage(painter, page, pageStarts[i]);
        }
        painter.end();
    }
    if (!file.commit())
        cannotCreate(path, file.errorString());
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
