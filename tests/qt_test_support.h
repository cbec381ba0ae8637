#pragma once
// Helpers for the tests that draw, print or read PDF files.
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>

#include "test_support.h"

namespace mervane::testing {

// What pdftotext reads from a PDF file; mode is "-raw" or "-layout".
inline QString PdfText(const QString& pdf, const QString& mode = QStringLiteral("-raw"))
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {mode, pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A white image of the given size that says it has `dotsPerInch`, so that the
// renderer scales the page to it.
inline QImage WhiteImage(QSize size, double dotsPerInch)
{
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    return image;
}

// Runs `inspect` on the application's modal widget as soon as the modal loop
// that the test starts next is running, then closes every modal still open.
// An assertion that fails inside `inspect` returns from it early; the close
// still comes, so the test fails instead of waiting in the loop for ever.
inline void WhenModalShows(std::function<void(QWidget* modal)> inspect)
{
    QTimer::singleShot(0, qApp, [inspect = std::move(inspect)] {
        inspect(QApplication::activeModalWidget());
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
            QApplication::activeModalWidget()->close();
    });
}

} // namespace mervane::testing
