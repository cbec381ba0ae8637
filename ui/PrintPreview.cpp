#include "ui/PrintPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "model/Error.h"
#include "render/PageOutput.h"

namespace mervane {

namespace {

PrintPreviewHook& previewHook()
{
    static PrintPreviewHook hook;
    return hook;
}

// The fill of a generation may ask for the page to be printed again; while a
// preview is open such a request does nothing.
bool previewOpen = false;

using ErrorSink = std::function<void(const QString&)>;

void report(const ErrorSink& onError, const Error& error)
{
    if (onError)
        onError(QString::fromStdString(error.what()));
}

// Every generation, for the preview or for the print dialog's job, fills the
// page afresh. The dialog lives only while ShowPrintPreview runs, so the
// arguments may be held by reference. An error inside a generation cannot travel up through the
// dialog's event loop; it is reported, and the device is never opened: for
// the preview an empty page, for the printer no job at all.
void generateOnRequest(QPrintPreviewDialog& dialog, Page& page, const PageStart& pageStart, const ErrorSink& onError)
{
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&page, &pageStart, &onError](QPrinter* device) {
                         try {
                             PreparePage(page, pageStart);
                         } catch (const Error& error) {
                             report(onError, error);
                             return;
                         }
                         QPainter painter;
                         if (painter.begin(device))
                             renderPage(painter, page);
                     });
}

// Clerks e-mail certificates: the preview can save the page as a PDF too.
void addSavePdfAction(QPrintPreviewDialog& dialog, Page& page, const PageStart& pageStart, const ErrorSink& onError)
{
    auto* toolbar = dialog.findChild<QToolBar*>();
    if (!toolbar)
        return;
    toolbar->addSeparator();
    QAction* savePdf = toolbar->addAction(QStringLiteral("PDF"));
    savePdf->setToolTip(QStringLiteral("บันทึกเป็นไฟล์ PDF"));
    QObject::connect(savePdf, &QAction::triggered, &dialog, [&dialog, &page, &pageStart, &onError] {
        const QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("บันทึกเป็นไฟล์ PDF"), QString(),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty())
            return;
        try {
            SavePagePdf(path, page, pageStart);
        } catch (const Error& error) {
            report(onError, error);
        }
    });
}

// Maximised, at 100 %, until the clerk closes it.
void showMaximisedAtFullSize(QPrintPreviewDialog& dialog)
{
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
        view->setZoomFactor(1.0);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

} // namespace

void SetUpCertificatePrinter(QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(CertificatePageLayout());
    printer.setDocName(QStringLiteral("Report"));
    printer.setCreator(QStringLiteral("Mervane"));
}

void PrintPage(QPrinter& printer, Page& page, const PageStart& pageStart)
{
    // Qt's print engines cannot abort a begun job: ending the painter sends
    // it. So the fill runs before the printer is opened.
    PreparePage(page, pageStart);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error("The printer \"" + printer.printerName().toStdString() + "\" cannot be used");
    renderPage(painter, page);
    if (!painter.end())
        throw Error("The page could not be sent to the printer \"" + printer.printerName().toStdString() + "\"");
}

void SetPrintPreviewHook(PrintPreviewHook hook) { previewHook() = std::move(hook); }

void ShowPrintPreview(QWidget* parent, Page& page, const PageStart& pageStart,
                      const std::function<void(const QString&)>& onError)
{
    if (previewOpen)
        return;
    previewOpen = true;
    struct Closing {
        ~Closing() { previewOpen = false; }
    } closing;

    if (previewHook()) {
        previewHook()(page, pageStart);
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    SetUpCertificatePrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Report"));
    generateOnRequest(dialog, page, pageStart, onError);
    addSavePdfAction(dialog, page, pageStart, onError);
    showMaximisedAtFullSize(dialog);
}

} // namespace mervane
