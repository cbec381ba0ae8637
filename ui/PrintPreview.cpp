#include "ui/PrintPreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "model/Error.h"
#include "model/UserFolders.h"
#include "page/Elements.h"
#include "page/PageFill.h"
#include "page/TextSearch.h"
#include "render/PageOutput.h"
#include "render/SearchMarks.h"
#include "ui/QuestionBox.h"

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

// Holds the one preview while it is open; `taken` is false when another
// already was.
class OnePreview {
public:
    OnePreview() : taken(!previewOpen) { previewOpen = true; }
    ~OnePreview()
    {
        if (taken)
            previewOpen = false;
    }
    OnePreview(const OnePreview&) = delete;
    OnePreview& operator=(const OnePreview&) = delete;
    const bool taken;
};

using ErrorSink = std::function<void(const QString&)>;

void report(const ErrorSink& onError, const Error& error)
{
    if (onError)
        onError(QString::fromStdString(error.what()));
}

// The preview's text search. Its marks belong to the screen only, and the
// print job is asked for through the same signal with the same printer as
// the preview's pages, so they are drawn only while `marking` says that the
// search itself is laying the preview out. Such a layout draws the pages as
// the last generation left them: a new generation of a certificate would run
// the page-start fill again, which saves the company profile, at every key
// the clerk types.
struct PreviewSearch {
    struct Found {
        std::size_t sheet = 0;
        TextMatch match;
    };
    std::string query;
    std::vector<Found> matches; // on the pages as last drawn, sheet by sheet
    std::size_t current = 0;
    std::vector<QRectF> areas; // each match's place on its sheet's paper, on the preview's printer
    bool marking = false;
    bool pageFilled = false;   // the last generation's fill succeeded
    bool marksMissing = false; // the preview was laid out without the marks it should show

    void find(std::span<const Page> pages)
    {
        matches.clear();
        for (std::size_t sheet = 0; sheet < pages.size(); ++sheet)
            for (const TextMatch& match : FindOnPage(pages[sheet], query))
                matches.push_back({sheet, match});
        areas.assign(matches.size(), QRectF());
        if (current >= matches.size())
            current = 0;
    }
    // Marks the matches of one sheet, just drawn by the painter.
    void mark(QPainter& painter, const Page& page, std::size_t sheet)
    {
        std::vector<QRectF> onSheet;
        std::optional<std::size_t> currentOnSheet;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            if (matches[i].sheet != sheet)
                continue;
            const QRectF area = MatchArea(page, matches[i].match, painter.device());
            areas[i] = painter.worldTransform().mapRect(area); // where it shows, on a sheet turned or not
            if (i == current)
                currentOnSheet = onSheet.size();
            onSheet.push_back(area);
        }
        DrawMatchMarks(painter, onSheet, currentOnSheet);
    }
};

// The preview lays its pages out through the same signal, with the same
// printer, as the print job; while it does, the printer draws into pictures
// for the screen (Qt's preview engine, a picture engine) and nothing reaches
// paper or file.
bool isPrintJob(QPrinter& printer)
{
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() != QPaintEngine::Picture;
}

// Every generation, for the preview or for the print dialog's job, is one
// PrintPage: it fills the page afresh. Only the search's own layouts redraw it
// as it is. The dialog lives only while ShowPrintPreview runs, so the
// arguments may be held by reference. An error inside a generation cannot
// travel up through the dialog's event loop; it is reported. A failed fill
// never opens the device: for the preview an empty page, for the printer no
// job at all; a printer that cannot be opened or refuses the job is reported
// too.
void generateOnRequest(QPrintPreviewDialog& dialog, Page& page, const PageStart& pageStart, const ErrorSink& onError,
                       const PageLeft& onLeft, PreviewSearch& search)
{
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&page, &pageStart, &onError, &onLeft, &search](QPrinter* device) {
                         if (search.marking) {
                             if (!search.pageFilled)
                                 return; // the page stays as empty as its failed generation left it
                             QPainter painter;
                             if (!painter.begin(device))
                                 return;
                             renderPage(painter, page);
                             search.find({&page, 1});
                             search.mark(painter, page, 0);
                             return;
                         }
                         search.pageFilled = false;
                         const bool printJob = isPrintJob(*device);
                         try {
                             PrintPage(*device, page, pageStart, [&page, &search] {
                                 search.pageFilled = true;
                                 search.find({&page, 1});
                                 search.marksMissing = !search.matches.empty();
                             });
                             if (printJob && onLeft)
                                 onLeft();
                         } catch (const Error& error) {
                             report(onError, error);
                             search.matches.clear();
                         }
                     });
}

// Scrolls the preview so that an area of one of its sheets is in sight.
// Each sheet is drawn from its item's corner, since the printer prints the
// full page.
void bringIntoView(QPrintPreviewWidget& view, std::size_t sheet, const QRectF& area)
{
    auto* graphics = view.findChild<QGraphicsView*>();
    if (!graphics || !graphics->scene() || area.isEmpty())
        return;
    const QList<QGraphicsItem*> pages = graphics->scene()->items(Qt::AscendingOrder);
    if (sheet < std::size_t(pages.size()))
        graphics->ensureVisible(pages[qsizetype(sheet)]->mapRectToScene(area), 48, 48);
}

// The search box in the toolbar: each change of its text marks the matches,
// Enter makes the next one current (after the last, the first again) and
// brings it into sight; beside it, which match is current and how many.
void addSearch(QPrintPreviewDialog& dialog, PreviewSearch& search)
{
    auto* toolbar = dialog.findChild<QToolBar*>();
    auto* view = dialog.findChild<QPrintPreviewWidget*>();
    if (!toolbar || !view)
        return;
    toolbar->addSeparator();
    auto* box = new QLineEdit(QStringLiteral("<FindText>"), toolbar);
    box->setObjectName(QStringLiteral("previewSearch"));
    box->setToolTip(QStringLiteral("ค้นหาข้อความบนหน้า (Enter: รายการถัดไป)"));
    box->setClearButtonEnabled(true);
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 30);
    toolbar->addWidget(box);
    auto* count = new QLabel(toolbar);
    count->setObjectName(QStringLiteral("previewSearchCount"));
    count->setContentsMargins(6, 0, 6, 0);
    toolbar->addWidget(count);
    search.query = box->text().toStdString();

    const auto showCount = [&search, count] {
        if (search.query.empty())
            count->clear();
        else if (search.matches.empty())
            count->setText(QStringLiteral("ไม่พบ"));
        else
            count->setText(QStringLiteral("%1/%2").arg(search.current + 1).arg(search.matches.size()));
    };
    const auto show = [&search, view, showCount] {
        search.marking = true;
        view->updatePreview();
        search.marking = false;
        showCount();
        if (search.current < search.areas.size())
            bringIntoView(*view, search.matches[search.current].sheet, search.areas[search.current]);
    };
    QObject::connect(box, &QLineEdit::textChanged, &dialog, [&search, show](const QString& text) {
        search.query = text.toStdString();
        search.current = 0;
        show();
    });
    QObject::connect(box, &QLineEdit::returnPressed, &dialog, [&search, show] {
        if (search.matches.empty())
            return;
        search.current = (search.current + 1) % search.matches.size();
        show();
    });
    // The preview lays itself out too (when it first shows, after a change of
    // page setup); the marks follow once it is done.
    QObject::connect(view, &QPrintPreviewWidget::previewChanged, &dialog, [&search, view, show, showCount] {
        showCount();
        if (!search.marksMissing)
            return;
        search.marksMissing = false;
        QTimer::singleShot(0, view, show);
    });
}

QString settingsFile()
{
    return QFile::decodeName(QByteArray::fromStdString(XdgFolder("XDG_STATE_HOME", ".local/state")))
           + QStringLiteral("/mervane/preview.ini");
}

const QString kPdfFolderKey = QStringLiteral("pdfFolder");

void rememberPdfFolder(const QString& file)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(kPdfFolderKey, QFileInfo(file).absolutePath());
}

// The file the clerk names for the PDF, ".pdf" added when they typed none;
// empty when they cancel, or will not have the file so named replaced.
QString askPdfPath(QWidget* parent, const QString& proposedName)
{
    const QString proposed = QDir(LastPdfFolder()).filePath(proposedName);
    QString path = AskSaveFileName(parent, QStringLiteral("บันทึกเป็นไฟล์ PDF"), proposed, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty() || path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return path;
    // The dialog asked about replacing the name as typed, not this one.
    path += QStringLiteral(".pdf");
    if (QFileInfo::exists(path)
        && !AskQuestion(parent, QStringLiteral("มีไฟล์ %1 อยู่แล้ว\nเขียนทับหรือไม่?").arg(QFileInfo(path).fileName())))
        return {};
    return path;
}

// Clerks e-mail certificates: the preview can save the page as a PDF too.
void addSavePdfAction(QPrintPreviewDialog& dialog, Page& page, const PageStart& pageStart, const ErrorSink& onError,
                      const PageLeft& onLeft)
{
    auto* toolbar = dialog.findChild<QToolBar*>();
    if (!toolbar)
        return;
    toolbar->addSeparator();
    QAction* savePdf = toolbar->addAction(QStringLiteral("PDF"));
    savePdf->setToolTip(QStringLiteral("บันทึกเป็นไฟล์ PDF"));
    QObject::connect(savePdf, &QAction::triggered, &dialog, [&dialog, &page, &pageStart, &onError, &onLeft] {
        const QString path =
            askPdfPath(&dialog, CertificatePdfFileName(QString::fromStdString(page.text(element::kBookNo)),
                                                       QString::fromStdString(page.text(element::kRunNo)),
                                                       QString::fromStdString(page.text(element::kPayeeName))));
        if (path.isEmpty())
            return;
        try {
            PdfPages pdf(path);
            pdf.add(page, pageStart);
            pdf.setTitle(QString::fromStdString(DocumentTitle(page)));
            pdf.commit();
            rememberPdfFolder(path);
            if (onLeft)
                onLeft();
        } catch (const Error& error) {
            report(onError, error);
        }
    });
}

// The sheets saved as one PDF from the preview's toolbar.
void addSaveSheetsPdfAction(QPrintPreviewDialog& dialog, std::span<const Page> sheets, const QString& title,
                            const ErrorSink& onError, const PageLeft& onLeft)
{
    auto* toolbar = dialog.findChild<QToolBar*>();
    if (!toolbar)
        return;
    toolbar->addSeparator();
    QAction* savePdf = toolbar->addAction(QStringLiteral("PDF"));
    savePdf->setToolTip(QStringLiteral("บันทึกเป็นไฟล์ PDF"));
    QObject::connect(savePdf, &QAction::triggered, &dialog, [&dialog, sheets, &title, &onError, &onLeft] {
        QString name = title;
        name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
        const QString path = askPdfPath(&dialog, name + QStringLiteral(".pdf"));
        if (path.isEmpty())
            return;
        try {
            SaveSheetsPdf(path, sheets, title);
            rememberPdfFolder(path);
            if (onLeft)
                onLeft();
        } catch (const Error& error) {
            report(onError, error);
        }
    });
}

// Ctrl+P prints, as the toolbar's print button does: Qt's preview gives that
// button no key.
void addPrintKey(QPrintPreviewDialog& dialog)
{
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != print)
            continue;
        auto* key = new QShortcut(QKeySequence::Print, &dialog);
        key->setObjectName(QStringLiteral("previewPrintKey"));
        QObject::connect(key, &QShortcut::activated, action, &QAction::trigger);
        return;
    }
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

QString CertificatePdfFileName(const QString& bookNo, const QString& runNo, const QString& payee)
{
    // Beyond '/' and NUL, what Windows and its file shares refuse too: the
    // file is e-mailed on.
    QString safe;
    for (const QChar c : payee) {
        if (c.isSpace())
            safe += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    safe = safe.simplified();
    // A leading dot hides the file; a trailing dot or space is dropped by Windows.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);

    QStringList parts{QStringLiteral("50ทวิ")};
    for (const QString& part : {bookNo.simplified(), runNo.simplified()})
        if (!part.isEmpty())
            parts.append(QString(part).replace(QLatin1Char('/'), QLatin1Char('_')));
    const QString suffix = QStringLiteral(".pdf");
    constexpr qsizetype kMaxNameBytes = 255;
    const qsizetype room = kMaxNameBytes - (parts.join(QLatin1Char('-')) + QLatin1Char('-') + suffix).toUtf8().size();
    if (safe.toUtf8().size() > room) {
        // Cut where a letter ends, never between a consonant and its marks.
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, safe);
        qsizetype end = 0;
        for (qsizetype next = letters.toNextBoundary(); next > 0 && safe.left(next).toUtf8().size() <= room;
             next = letters.toNextBoundary())
            end = next;
        safe = safe.left(end).trimmed();
    }
    if (!safe.isEmpty())
        parts.append(safe);
    return parts.join(QLatin1Char('-')) + suffix;
}

QString LastPdfFolder()
{
    const QString folder = QSettings(settingsFile(), QSettings::IniFormat).value(kPdfFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void SetUpCertificatePrinter(QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(CertificatePageLayout());
    printer.setDocName(QStringLiteral("Report"));
    printer.setCreator(QStringLiteral("Mervane"));
}

void PrintPage(QPrinter& printer, Page& page, const PageStart& pageStart, const std::function<void()>& drawn)
{
    // Qt's print engines cannot abort a begun job: ending the painter sends
    // it. So the fill runs before the printer is opened.
    PreparePage(page, pageStart);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error("The printer \"" + printer.printerName().toStdString() + "\" cannot be used");
    renderPage(painter, page);
    if (drawn)
        drawn();
    if (!painter.end())
        throw Error("The page could not be sent to the printer \"" + printer.printerName().toStdString() + "\"");
}

void SetPrintPreviewHook(PrintPreviewHook hook) { previewHook() = std::move(hook); }

namespace {

SheetsPreviewHook& sheetsPreviewHook()
{
    static SheetsPreviewHook hook;
    return hook;
}

} // namespace

void SetSheetsPreviewHook(SheetsPreviewHook hook) { sheetsPreviewHook() = std::move(hook); }

void SetUpSheetsPrinter(QPrinter& printer, std::span<const Page> sheets, const QString& title)
{
    printer.setFullPage(true);
    printer.setPageLayout(PaperPageLayout(sheets.empty() ? CertificatePaperLayout() : sheets.front().layout()));
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Mervane"));
}

void PrintSheets(QPrinter& printer, std::span<const Page> sheets, const SheetDrawn& drawn)
{
    // The return's front page stands upright, its sheets lie across. Where
    // they mix, a print job turns the paper for each page; the preview has
    // one paper for all its pages, that of most of them, and shows a page of
    // the other kind turned on it, so that only the front page is read
    // sideways.
    const auto across =
        std::count_if(sheets.begin(), sheets.end(), [](const Page& sheet) { return sheet.layout().landscape(); });
    const bool mixed = across > 0 && across < std::ssize(sheets);
    const bool job = isPrintJob(printer);
    const bool paperAcross =
        job ? !sheets.empty() && sheets.front().layout().landscape() : across * 2 >= std::ssize(sheets);
    if (mixed)
        printer.setPageOrientation(paperAcross ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error("The printer \"" + printer.printerName().toStdString() + "\" cannot be used");
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const bool sheetAcross = sheets[i].layout().landscape();
        if (i > 0 && mixed && job)
            printer.setPageOrientation(sheetAcross ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (i > 0 && !printer.newPage())
            throw Error("The page could not be sent to the printer \"" + printer.printerName().toStdString() + "\"");
        painter.save();
        if (mixed && !job && sheetAcross != paperAcross) {
            painter.translate(printer.width(), 0);
            painter.rotate(90);
        }
        renderPage(painter, sheets[i]);
        if (drawn)
            drawn(painter, i);
        painter.restore();
    }
    if (!painter.end())
        throw Error("The page could not be sent to the printer \"" + printer.printerName().toStdString() + "\"");
}

void PreviewSheets(QWidget* parent, std::span<const Page> sheets, const QString& title,
                   const std::function<void(const QString&)>& onError, const PageLeft& onLeft)
{
    const OnePreview preview;
    if (!preview.taken)
        return;

    if (sheetsPreviewHook()) {
        sheetsPreviewHook()(sheets, title);
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    SetUpSheetsPrinter(printer, sheets, title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The sheets are filled already: every layout of the preview and the
    // print job draw them as they are, and the search finds its texts on
    // them once for each query.
    PreviewSearch search; // outlives the dialog, whose handlers hold it
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [sheets, &onError, &onLeft, &search](QPrinter* device) {
                         if (search.marking) {
                             search.find(sheets);
                             try {
                                 PrintSheets(*device, sheets, [&search, sheets](QPainter& painter, std::size_t i) {
                                     search.mark(painter, sheets[i], i);
                                 });
                             } catch (const Error&) {
                                 // the preview's own layout: its generation reported the same already
                             }
                             return;
                         }
                         try {
                             PrintSheets(*device, sheets);
                             search.find(sheets);
                             search.marksMissing = !search.matches.empty();
                             if (isPrintJob(*device) && onLeft)
                                 onLeft();
                         } catch (const Error& error) {
                             report(onError, error);
                         }
                     });
    addSaveSheetsPdfAction(dialog, sheets, title, onError, onLeft);
    addPrintKey(dialog);
    addSearch(dialog, search);
    showMaximisedAtFullSize(dialog);
}

void ShowPrintPreview(QWidget* parent, Page& page, const PageStart& pageStart,
                      const std::function<void(const QString&)>& onError, const PageLeft& onLeft)
{
    const OnePreview preview;
    if (!preview.taken)
        return;

    if (previewHook()) {
        previewHook()(page, pageStart, onLeft ? onLeft : PageLeft([] {}));
        return;
    }

    PreviewSearch search; // outlives the dialog, whose handlers hold it
    QPrinter printer(QPrinter::HighResolution);
    SetUpCertificatePrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Report"));
    generateOnRequest(dialog, page, pageStart, onError, onLeft, search);
    addSavePdfAction(dialog, page, pageStart, onError, onLeft);
    addPrintKey(dialog);
    addSearch(dialog, search);
    showMaximisedAtFullSize(dialog);
}

} // namespace mervane
