#pragma once
#include <functional>
#include <span>

#include <QString>

#include "page/Layout.h"
#include "render/PageOutput.h"

class QPainter;
class QPrinter;
class QWidget;

namespace mervane {

// The page left the program: it was printed, or saved as a PDF.
using PageLeft = std::function<void()>;

// The modal preview: maximised, at 100 %; the clerk prints from it through the
// print dialog or saves a PDF, and finds texts on the page with the search box
// in its toolbar (marked on the screen, never on paper or in the PDF). Returns when it closes. An error raised by a
// generation inside the preview is passed to onError and nothing is drawn.
// `onLeft` follows each print job and each PDF that was written; the
// preview's own layouts of the page never call it.
void ShowPrintPreview(QWidget* parent, Page& page, const PageStart& pageStart,
                      const std::function<void(const QString&)>& onError, const PageLeft& onLeft = {});

// Tests replace the modal preview (which would block) with their own road; the
// hook calls the PageLeft it is given where the clerk would print.
using PrintPreviewHook = std::function<void(Page&, const PageStart&, const PageLeft&)>;
void SetPrintPreviewHook(PrintPreviewHook hook);

// Prints one generation on the printer as it is set up (no dialog): the fill,
// then the page, then `drawn`, then the job is sent. Every generation of the
// preview and of its print dialog's job is one such call. Throws
// mervane::Error, before the printer is opened when the fill fails.
void PrintPage(QPrinter& printer, Page& page, const PageStart& pageStart, const std::function<void()>& drawn = {});

// A4 portrait, margins as the page is laid out, job name "Report".
void SetUpCertificatePrinter(QPrinter& printer);

// Pages filled beforehand, the return's ใบแนบ: the modal preview, maximised,
// each sheet on its layout's paper (A4 landscape); the clerk prints them
// through the print dialog, or saves them as one PDF titled `title` under the
// name title + ".pdf" proposed. An error of the printer or the file is passed
// to onError; `onLeft` follows each print job and each PDF written. Returns
// when it closes.
void PreviewSheets(QWidget* parent, std::span<const Page> sheets, const QString& title,
                   const std::function<void(const QString&)>& onError, const PageLeft& onLeft = {});

// Tests replace the sheets' modal preview with their own road, as
// SetPrintPreviewHook does the certificate's.
using SheetsPreviewHook = std::function<void(std::span<const Page> sheets, const QString& title)>;
void SetSheetsPreviewHook(SheetsPreviewHook hook);

// The printer set up for the first sheet's paper (A4 landscape for the
// ใบแนบ), full page without margins, the job named `title`.
void SetUpSheetsPrinter(QPrinter& printer, std::span<const Page> sheets, const QString& title);

// The sheets as one job on the printer as it is set up (no dialog), a page
// each. Throws mervane::Error when the printer cannot be opened or refuses
// the job.
// `drawn`, when given, draws over each sheet once it is drawn, with the
// painter set as the sheet was (turned, where the preview turns it).
using SheetDrawn = std::function<void(QPainter& painter, std::size_t sheet)>;
void PrintSheets(QPrinter& printer, std::span<const Page> sheets, const SheetDrawn& drawn = {});

// The name the preview proposes for a saved PDF:
// "50ทวิ-<book>-<number>-<payee>.pdf", an empty part left out. What a file
// name cannot hold (a slash, control characters, what other systems refuse)
// becomes "_", and the payee is shortened, at a whole letter, so that the
// name stays within the 255 bytes a file system takes.
QString CertificatePdfFileName(const QString& bookNo, const QString& runNo, const QString& payee);

// Where the preview's PDFs went last, remembered between runs; the home
// folder before the first, or when that folder is gone.
QString LastPdfFolder();

} // namespace mervane
