/*
 * Maps page layouts to Qt paper sizes and renders pages into images and PNG files. Pixel sizes
 * come from the paper's millimetre size at a resolution. PageImage draws on a white image of that
 * size with renderPage, and SavePagePng writes it through QSaveFile, whose target changes only on
 * commit.
 */
#include "render/PageOutput.h"

#include <QPainter>
#include <QSaveFile>

#include "model/Error.h"

namespace mervane {

const QPageLayout& CertificatePageLayout()
{
    static const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter);
    return layout;
}

QPageLayout PaperPageLayout(const PageLayout& layout)
{
    // The certificate's own size reuses the shared A4 layout, so it matches QPageSize::A4 exactly.
    if (!layout.landscape() && layout.width == paper::kWidth && layout.height == paper::kHeight)
        return CertificatePageLayout();
    // Thousandths of a millimetre to millimetres, shorter side first since orientation is set
    // apart: 297000 by 210000 becomes 210 by 297 mm, landscape.
    const QSizeF portrait(std::min(layout.width, layout.height) / 1000.0,
                          std::max(layout.width, layout.height) / 1000.0);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       layout.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QSize PageImageSize(int dotsPerInch) { return PaperImageSize(CertificatePaperLayout(), dotsPerInch); }

QSize PaperImageSize(const PageLayout& layout, int dotsPerInch)
{
    const QSizeF millimetres = PaperPageLayout(layout).fullRect(QPageLayout::Millimeter).size();
    // 25.4 mm per inch: 210 mm at 300 dpi gives qRound(2480.3) = 2480 pixels.
    return QSize(qRound(millimetres.width() / 25.4 * dotsPerInch), qRound(millimetres.height() / 25.4 * dotsPerInch));
}

QImage PageImage(const Page& page, int dotsPerInch)
{
    QImage image(PaperImageSize(page.layout(), dotsPerInch), QImage::Format_RGB32);
    // 0.0254 m per inch: 300 dpi gives 11811 dots per metre, so the PNG records its resolution.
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
