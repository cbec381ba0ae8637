#pragma once
#include <QImage>
#include <QPageLayout>
#include <QString>

#include "page/Layout.h"
#include "render/PagePainter.h"
#include "render/PageRenderer.h"
#include "render/PdfOutput.h"

namespace mervane {

// The certificate's paper: A4 portrait without margins. The bands carry the
// margins themselves, so every device (printer, PDF writer, image) draws from
// the paper's corner.
const QPageLayout& CertificatePageLayout();

// The paper a layout is drawn on, without margins, as printers and PDF
// writers take it: the certificate's CertificatePageLayout(), A4 landscape
// for the return's sheets.
QPageLayout PaperPageLayout(const PageLayout& layout);

// The size in pixels of the A4 sheet at a resolution.
QSize PageImageSize(int dotsPerInch);

// The size in pixels of a layout's paper at a resolution.
QSize PaperImageSize(const PageLayout& layout, int dotsPerInch);

// The page as drawn now, on a white sheet of its layout's paper at the given
// resolution.
QImage PageImage(const Page& page, int dotsPerInch);

// PageImage as a PNG file, replaced atomically: on any failure the old file
// (or none) stays, and mervane::Error says why: "Cannot create file
// "<path>". <reason>".
void SavePagePng(const QString& path, const Page& page, int dotsPerInch);

} // namespace mervane
