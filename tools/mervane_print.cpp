// mervane-print: certificates from JSON to PDF or PNG, without a window; the
// register to a spreadsheet.
//
//   mervane-print [--profile FILE] [--locale NAME] [--record [--replace]] --pdf OUT.pdf INPUT.json
//   mervane-print [--profile FILE] [--locale NAME] [--record [--replace]] --png OUT_PREFIX [--dpi N] INPUT.json
//   mervane-print --void BOOK/RUN
//   mervane-print --export FILE.xlsx|FILE.csv [--month MM/YYYY]
//   mervane-print [--profile FILE] --return pnd3|pnd53 --month MM/YYYY [--branch NNNNNN] [--additional N]
//                 [--surcharge AMOUNT]
//                 [--text FILE] [--pdf FILE]
//
// Every certificate is read, filled and checked against the register before
// anything is written, and every output is written atomically, so bad input
// leaves no output file at all.

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#ifdef MERVANE_PRINT_IMAGES
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#else
#include <QCoreApplication>
#endif
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/CompanyProfileFile.h"
#include "model/Dates.h"
#include "model/Error.h"
#include "page/Elements.h"
#include "page/PageFill.h"
#include "register/Register.h"
#ifdef MERVANE_PRINT_IMAGES
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#else
#include "render/PageFontFiles.h"
#include "render/PdfOutput.h"
#endif
#include "returns/ReturnAttachment.h"
#include "tools/CertificateJson.h"
#include "tools/PrintUsage.h"
#include "workflow/LocaleSettings.h"
#include "workflow/MonthlyReturn.h"
#include "workflow/PrintBatch.h"
#include "workflow/PrintWorkflow.h"

using namespace mervane;

namespace {

// Far above any real batch (a certificate takes about a kilobyte), and low
// enough that parsing stays within memory.
constexpr qint64 kMaxInputBytes = qint64(64) << 20;

// A command line that cannot be run; the usage follows its message.
struct UsageError : Error {
    using Error::Error;
};

struct Options {
    std::string profile = DefaultProfilePath();
    bool profileGiven = false;
    QString locale;
    QString pdf;
    QString pngPrefix;
    int dpi = 150;
    QString input;
    bool record = false;
    bool replace = false;
    QString voidNumber;
    QString exportFile;
    std::optional<std::chrono::year_month> month;
    std::optional<ReturnForm> returnForm;
    std::optional<std::string> branch;
    int additional = 0;
    Satang surcharge{0};
    bool surchargeGiven = false;
    QString text;
    std::optional<std::string> registerLocation;
    QStringList copyRegister; // FROM and TO
};

// "01/2026" or "1/2569": a year from 2400 on is the Buddhist era's, as the
// certificates are dated.
std::chrono::year_month parseMonth(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{1,2})/(\\d{4})$")).match(text);
    const int month = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (month < 1 || month > 12)
        throw UsageError("--month takes MM/YYYY, such as 01/2026, not \"" + PrintableText(text) + "\"");
    int year = m.captured(2).toInt();
    if (year >= 2400)
        year -= kBuddhistEraOffset;
    return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)};
}

// A return's month: "09/2569", the year Buddhist, as the return names it.
std::chrono::year_month parseReturnMonth(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{1,2})/(\\d{4})$")).match(text);
    if (!m.hasMatch())
        throw UsageError("--month takes MM/YYYY with the Buddhist year, such as 09/2569, not \"" + PrintableText(text)
                         + "\"");
    const int month = m.captured(1).toInt();
    const int year = m.captured(2).toInt();
    if (month < 1 || month > 12)
        throw UsageError("--month " + PrintableText(text) + ": the month must be 01 to 12");
    if (year < 2400) {
        char meant[16];
        std::snprintf(meant, sizeof meant, "%02d/%d", month, year + kBuddhistEraOffset);
        throw UsageError("--month " + PrintableText(text) + ": the return's year is Buddhist (B.E.); "
                         + std::to_string(year) + " is before 2400. Add 543: " + meant);
    }
    return std::chrono::year{year - kBuddhistEraOffset} / std::chrono::month{static_cast<unsigned>(month)};
}

// The return's options together: what they need, and nothing of the
// certificates' printing.
void checkReturnOptions(const Options& o, bool dpiGiven)
{
    if (!o.input.isEmpty() || !o.pngPrefix.isEmpty() || o.record || o.replace || !o.voidNumber.isEmpty()
        || !o.exportFile.isEmpty() || !o.locale.isEmpty() || dpiGiven)
        throw UsageError(
            "--return takes only --profile, --month, --branch, --additional, --surcharge, --text and --pdf");
    if (!o.month)
        throw UsageError("--return needs --month MM/YYYY, the year Buddhist");
    if (o.text.isEmpty() && o.pdf.isEmpty())
        throw UsageError("--return writes --text FILE, --pdf FILE or both; give at least one");
    if (!o.text.isEmpty() && !o.pdf.isEmpty()
        && QFileInfo(o.text).absoluteFilePath() == QFileInfo(o.pdf).absoluteFilePath())
        throw UsageError("--text and --pdf name the same file");
}

Options parseOptions(const QStringList& args)
{
    Options o;
    bool dpiGiven = false;
    // A return's month is Buddhist only; the export's may be either.
    const bool returning = args.contains(QStringLiteral("--return"));
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError("option " + PrintableText(a) + " needs a value");
            return args[++i];
        };
        if (a == "--profile") {
            o.profile = value().toStdString();
            o.profileGiven = true;
        } else if (a == "--register")
            o.registerLocation = value().toStdString();
        else if (a == "--copy-register") {
            o.copyRegister << value();
            o.copyRegister << value();
        } else if (a == "--locale") {
            o.locale = value();
            // QLocale takes any name and falls back to C; a mistyped name
            // would quietly print Gregorian dates on a Thai certificate.
            if (QLocale(o.locale).language() == QLocale::C && o.locale != "C" && o.locale != "POSIX")
                throw UsageError("unknown locale \"" + PrintableText(o.locale) + "\" (try th_TH or en_US)");
        } else if (a == "--pdf")
            o.pdf = value();
        else if (a == "--png")
            o.pngPrefix = value();
        else if (a == "--record")
            o.record = true;
        else if (a == "--replace")
            o.replace = true;
        else if (a == "--void")
            o.voidNumber = value();
        else if (a == "--dpi") {
            bool ok = false;
            const QString v = value();
            o.dpi = v.toInt(&ok);
            if (!ok || o.dpi < 10 || o.dpi > 2400)
                throw UsageError("--dpi takes a whole number from 10 to 2400, not \"" + PrintableText(v) + "\"");
            dpiGiven = true;
        } else if (a == "--export")
            o.exportFile = value();
        else if (a == "--month")
            o.month = returning ? parseReturnMonth(value()) : parseMonth(value());
        else if (a == "--return") {
            const QString form = value();
            if (form == "pnd3")
                o.returnForm = ReturnForm::Pnd3;
            else if (form == "pnd53")
                o.returnForm = ReturnForm::Pnd53;
            else
                throw UsageError("--return takes pnd3 or pnd53, not \"" + PrintableText(form) + "\"");
        } else if (a == "--text")
            o.text = value();
        else if (a == "--branch") {
            const QString branch = value();
            if (!QRegularExpression(QStringLiteral("^\\d{6}$")).match(branch).hasMatch())
                throw UsageError("--branch takes the branch's 6 digits, such as 000000 for the head office, not \""
                                 + PrintableText(branch) + "\"");
            o.branch = branch.toStdString();
        } else if (a == "--additional") {
            const QString n = value();
            bool ok = false;
            o.additional = n.toInt(&ok);
            if (!ok || o.additional < 1 || o.additional > 99 || !n.at(0).isDigit())
                throw UsageError("--additional takes the additional filing's number, 1 to 99, not \"" + PrintableText(n)
                                 + "\"");
        } else if (a == "--surcharge") {
            const QString amount = value();
            const std::optional<Satang> surcharge = ParseSurcharge(amount.toStdString());
            if (!surcharge)
                throw UsageError("--surcharge takes the surcharge in baht, such as 12.50, not \""
                                 + PrintableText(amount) + "\"");
            o.surcharge = *surcharge;
            o.surchargeGiven = true;
        } else if (a.startsWith("--"))
            throw UsageError("unknown option " + PrintableText(a));
        else if (o.input.isEmpty())
            o.input = a;
        else
            throw UsageError("only one input file is read; \"" + PrintableText(a) + "\" is one too many");
    }
    if (!o.copyRegister.isEmpty()) {
        if (args.size() != 4)
            throw UsageError("--copy-register FROM TO takes nothing else");
        return o;
    }
    if (o.returnForm) {
        checkReturnOptions(o, dpiGiven);
        return o;
    }
    if (!o.text.isEmpty() || o.branch || o.additional != 0 || o.surchargeGiven)
        throw UsageError("--text, --branch, --additional and --surcharge apply to --return only");
    if (!o.voidNumber.isEmpty()) {
        if (!o.input.isEmpty() || !o.pdf.isEmpty() || !o.pngPrefix.isEmpty() || o.record || o.replace
            || !o.exportFile.isEmpty() || o.month)
            throw UsageError("--void takes no input file, output, --record, --replace or --export");
        return o;
    }
    if (o.replace && !o.record)
        throw UsageError("--replace applies to --record only");
    if (!o.exportFile.isEmpty()) {
        if (!o.input.isEmpty() || !o.pdf.isEmpty() || !o.pngPrefix.isEmpty() || o.record || dpiGiven
            || !o.locale.isEmpty() || o.profile != DefaultProfilePath())
            throw UsageError("--export writes the register and nothing else; it takes only --month");
        if (!ExportFormatOf(o.exportFile.toStdString()))
            throw UsageError("--export writes FILE.xlsx or FILE.csv, not \"" + PrintableText(o.exportFile) + "\"");
        return o;
    }
    if (o.month)
        throw UsageError("--month applies to --export only");
    if (o.input.isEmpty())
        throw UsageError("no input file given");
    if (o.pdf.isEmpty() == o.pngPrefix.isEmpty())
        throw UsageError("give exactly one of --pdf and --png");
    if (dpiGiven && o.pngPrefix.isEmpty())
        throw UsageError("--dpi applies to --png only");
    return o;
}

// The fill of one certificate; the headless tool never writes the profile.
struct Filler {
    WorkingState state;
    FillSettings settings;
    PageStart startFor(const Certificate& c)
    {
        return [this, &c] { FillPage(page, c, state, settings, nullptr); };
    }
    Page page;
};

using EachCertificate = std::function<void(std::size_t number, const InputCertificate&)>;

[[noreturn]] void cannotCreate(const QString& path, const std::string& reason)
{
    throw Error("Cannot create file \"" + PrintableText(path) + "\". " + reason);
}

// The device and inode of a file, following symbolic links; none when it
// does not exist.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    QString canonical;
};

FileId fileId(const QString& path)
{
    FileId id;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id = {st.st_dev, st.st_ino, true, QFileInfo(path).canonicalFilePath()};
    }
    return id;
}

bool sameFile(const FileId& a, const FileId& b)
{
    return a.exists && b.exists
           && ((a.device == b.device && a.inode == b.inode) || (!a.canonical.isEmpty() && a.canonical == b.canonical));
}

// The input must be a file of bounded size: a pipe without a writer would
// never end, and /dev/zero would never stop. Opened anew for each pass.
std::unique_ptr<QFile> openInput(const QString& path, FileId& id)
{
    const std::string name = PrintableText(path);
    auto refuse = [&](const std::string& reason) -> std::unique_ptr<QFile> {
        throw Error("Cannot open file \"" + name + "\". " + reason);
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        refuse(std::strerror(errno));
    auto checkKind = [&](const struct stat& s) {
        if (S_ISDIR(s.st_mode))
            refuse("It is a folder; give a JSON file");
        if (!S_ISREG(s.st_mode))
            refuse("It is not a regular file (a device, pipe or socket); give a JSON file");
        if (s.st_size > kMaxInputBytes)
            refuse("It is larger than 64 MiB, the most mervane-print reads");
    };
    checkKind(st);
    // Non-blocking, in case a pipe took the file's place after the check.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse(std::strerror(errno));
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(file->errorString().toStdString());
    }
    if (::fstat(fd, &st) != 0)
        refuse(std::strerror(errno));
    checkKind(st);
    id = {st.st_dev, st.st_ino, true, QFileInfo(path).canonicalFilePath()};
    return file;
}

QByteArray readInput(const QString& path, FileId& id)
{
    const std::unique_ptr<QFile> file = openInput(path, id);
    // The file may have grown since; read one byte past the limit to see.
    const QByteArray json = file->read(kMaxInputBytes + 1);
    if (file->error() != QFileDevice::NoError)
        throw Error("Cannot open file \"" + PrintableText(path) + "\". " + file->errorString().toStdString());
    if (json.size() > kMaxInputBytes)
        throw Error("Cannot open file \"" + PrintableText(path)
                    + "\". It is larger than 64 MiB, the most mervane-print reads");
    return json;
}

// The bytes one reading takes from the input, hashed as they pass, so that
// every reading can be held to the first: what is recorded must be what was
// checked and printed.
class HashedInput : public QIODevice {
public:
    explicit HashedInput(QIODevice& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    QByteArray digest() const { return hash_.result(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = file_.read(data, maxSize);
        if (n > 0)
            hash_.addData(QByteArrayView(data, n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& file_;
    // BLAKE2b: as strong as SHA-256 here, and five times as fast, which a
    // month's batch, read twice, noticed.
    QCryptographicHash hash_{QCryptographicHash::Blake2b_256};
};

// The certificates of the input, read anew on every pass and one at a time,
// so that memory stays flat whatever the batch's length. Every pass must read
// the bytes the first read. A batch of up to a month's certificates is kept
// from the first reading instead, which spares a month's run its parsing
// again (a few megabytes, against a tenth of its time); an input that is not
// a plain batch (a single certificate) is read whole once and kept.
class Batch {
public:
    Batch(const QString& path, const std::string& name, const ProfileRecord& profile)
        : path_(path), name_(name), profile_(profile)
    {}

    void forEach(const EachCertificate& each)
    {
        if (kept_) {
            passKept(each);
            return;
        }
        if (!whole_ && stream(each))
            return;
        for (std::size_t i = 0; i < whole_->size(); ++i)
            each(i + 1, (*whole_)[i]);
    }

private:
    // One reading one certificate at a time; false when the input is no
    // plain batch, which is then read whole into whole_ (or names its fault).
    bool stream(const EachCertificate& each)
    {
        FileId id;
        const std::unique_ptr<QFile> file = openInput(path_, id);
        HashedInput input(*file);
        bool streamed = false;
        // On the first reading, the certificates are kept while they are few.
        std::optional<std::vector<InputCertificate>> kept;
        if (!digest_)
            kept.emplace();
        const auto keep = [&](std::size_t number, const InputCertificate& certificate) {
            if (kept && kept->size() < kMostKept)
                kept->push_back(certificate);
            else
                kept.reset();
            each(number, certificate);
        };
        try {
            streamed = StreamCertificatesJson(input, name_, profile_, keep);
        } catch (const Error&) {
            // A fault further on in the file (malformed JSON, say) is named
            // first, as when the whole input was read before any fill.
            if (!digest_)
                ParseCertificatesJson(readInput(path_, id), name_, profile_);
            throw;
        }
        if (streamed && (!digest_ || *digest_ == input.digest())) {
            digest_ = input.digest();
            kept_ = std::move(kept);
            return true;
        }
        if (digest_)
            inputChanged();
        // Not a plain batch: the full parse reads it, or names what is wrong.
        whole_ = ParseCertificatesJson(readInput(path_, id), name_, profile_);
        return false;
    }

    // The kept certificates, and the input's bytes read again to be held to
    // the first reading's, as a streamed pass reads them: from the file
    // opened when the pass starts.
    void passKept(const EachCertificate& each)
    {
        FileId id;
        const std::unique_ptr<QFile> file = openInput(path_, id);
        for (std::size_t i = 0; i < kept_->size(); ++i)
            each(i + 1, (*kept_)[i]);
        HashedInput input(*file);
        std::vector<char> buffer(std::size_t(1) << 16);
        while (input.read(buffer.data(), qint64(buffer.size())) > 0) {
        }
        if (input.digest() != *digest_)
            inputChanged();
    }

    [[noreturn]] void inputChanged() const
    {
        throw Error("The input \"" + name_ + "\" changed while it was being read; run again");
    }

    // A month of a large office, and a few megabytes.
    static constexpr std::size_t kMostKept = 3000;

    QString path_;
    std::string name_;
    ProfileRecord profile_;
    std::optional<QByteArray> digest_;
    std::optional<std::vector<InputCertificate>> whole_;
    std::optional<std::vector<InputCertificate>> kept_;
};

std::string isoDate(const std::chrono::year_month_day& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Where dates print in the Buddhist era, one before 2400 is a Christian year
// that was taken for a Buddhist one on its way into the input (2026 made
// 1483): printed, it would stand in the register where no month finds it.
void refuseUnlikelyYears(const std::string& which, const Certificate& certificate, const DateFormat& format)
{
    // The slot's number, or 0 for the date of issue.
    const auto check = [&](const DateValue& date, int slot) {
        if (!date || format.yearOffset != kBuddhistEraOffset || ShownYear(*date, format) >= kLowestLikelyBuddhistYear)
            return;
        const std::string field = slot == 0 ? "DateOut" : "Slots." + SlotKey(slot) + ".Date";
        std::string message = which + field + ": \"" + isoDate(*date) + "\" prints as the Buddhist year "
                              + std::to_string(ShownYear(*date, format)) + ", before "
                              + std::to_string(kLowestLikelyBuddhistYear) + "; the input's dates are Christian";
        if (const DateValue meant = LikelyMeantDate(date, format))
            message += " (\"" + isoDate(*meant) + "\" prints as " + ShortDateText(meant, format) + ")";
        throw Error(message);
    };
    check(certificate.DateOut, 0);
    for (int number = 1; number <= kSlotCount; ++number)
        check(certificate.slot(number).Date, number);
}

// Writing over the input or the profile would lose what the certificates
// were made from.
void refuseOverwriting(const QString& output, const QString& input, const FileId& inputId, const QString& profile,
                       const FileId& profileId)
{
    const FileId out = fileId(output);
    if (sameFile(out, inputId))
        cannotCreate(output, "It is the input file \"" + PrintableText(input) + "\"; choose another output");
    if (sameFile(out, profileId))
        cannotCreate(output, "It is the profile file \"" + PrintableText(profile) + "\"; choose another output");
}

// The input's name of the certificate field that fills a page element.
std::string inputField(std::string_view element)
{
    if (element == element::kPayeeName)
        return "PayeeName";
    if (element == element::kPayeeAddress)
        return "PayeeAddress";
    if (element == element::kConditionText)
        return "ConditionText";
    for (int number = 1; number <= kSlotCount; ++number)
        if (const char* desp = element::SlotDespElement(number); desp && element == desp)
            return "Slots." + SlotKey(number) + ".Desp";
    return std::string(element);
}

// A text too long for its place even drawn narrower prints in part; that is
// the clerk's to know, but no reason to hold back the batch.
// The page's fonts, found before anything is placed: registered with Qt's
// font database where Qt draws the page too, found by file where only the PDF
// writer draws it.
void loadPageFonts()
{
#ifdef MERVANE_PRINT_IMAGES
    LoadPageFonts();
#else
    FindPageFonts();
#endif
}

void warnOfCutTexts(const Certificate& certificate, const Page& page)
{
    for (const std::string_view element : CutTexts(page))
        std::fprintf(stderr,
                     "mervane-print: warning: certificate %d/%d: %s is too long for its place on the page; only "
                     "its start is printed\n",
                     int(certificate.BookNo), int(certificate.RunNo), inputField(element).c_str());
}

QString pngPath(const QString& prefix, std::size_t index) { return prefix + "-" + QString::number(index + 1) + ".png"; }

#ifdef MERVANE_PRINT_IMAGES
// All pages or none: every page goes to a temporary file beside its target,
// and only when all are written are they renamed into place.
void writePngs(const QString& prefix, int dpi, Filler& filler, Batch& batch, const PrintedBatch& numbers)
{
    std::vector<std::unique_ptr<QTemporaryFile>> temps;
    batch.forEach([&](std::size_t number, const InputCertificate& input) {
        const std::size_t i = number - 1;
        const Certificate certificate = numbers.numbered(number, input.certificate);
        const QString path = pngPath(prefix, i);
        if (QFileInfo(path).isDir())
            cannotCreate(path, std::strerror(EISDIR));
        PreparePage(filler.page, filler.startFor(certificate));
        warnOfCutTexts(certificate, filler.page);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!PageImage(filler.page, dpi).save(&buffer, "PNG"))
                cannotCreate(path, "The PNG encoder failed");
        }
        const QFileInfo target(path);
        auto temp = std::make_unique<QTemporaryFile>(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
        if (!temp->open())
            cannotCreate(path, temp->errorString().toStdString());
        // Both the PNG writer and QFile's buffer report a failed write as
        // "Unknown error"; the system's own write keeps the cause.
        for (qsizetype done = 0; done < png.size();) {
            const ssize_t n = ::write(temp->handle(), png.constData() + done, static_cast<size_t>(png.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                cannotCreate(path, std::strerror(errno));
            done += n;
        }
        if (::fsync(temp->handle()) != 0)
            cannotCreate(path, std::strerror(errno));
        temp->close();
        temps.push_back(std::move(temp));
    });
    for (std::size_t i = 0; i < temps.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(temps[i]->fileName()).toStdString(),
                                QFile::encodeName(pngPath(prefix, i)).toStdString(), error);
        if (error) {
            // The pages placed so far belong to a batch that did not happen.
            for (std::size_t j = 0; j < i; ++j)
                QFile::remove(pngPath(prefix, j));
            cannotCreate(pngPath(prefix, i), error.message());
        }
        temps[i]->setAutoRemove(false);
    }
}
#endif

// Once the output is in place, a third reading of the batch: a register that
// cannot be written leaves the printed output as it is, and says so.
void recordInRegister(const Options& o, const Filler& filler, Batch& batch, PrintedBatch& printed)
{
    try {
        printed.record(
            [&](const CertificateVisitor& visit) {
                batch.forEach([&](std::size_t number, const InputCertificate& input) {
                    visit(printed.numbered(number, input.certificate));
                });
            },
            filler.state, filler.settings);
    } catch (const Error& e) {
        const QString output = o.pdf.isEmpty() ? o.pngPrefix + "-*.png" : o.pdf;
        // Printed under numbers the register gave, the certificates would
        // take new ones in a run again: the clerk is told which they carry.
        const std::string taken = printed.takenNumbers();
        throw Error(PrintableText(output) + " is written, but the batch is not recorded. " + e.what()
                    + (taken.empty() ? std::string()
                                     : " The certificates without RunNo carry " + taken
                                           + " in the batch's order; give them those numbers as RunNo to record "
                                             "them with --record."));
    }
}

// --void BOOK/RUN: the issued version of that number becomes void.
void voidInRegister(const Options& o)
{
    const QString& number = o.voidNumber;
    const QStringList parts = number.split('/');
    bool bookOk = false;
    bool runOk = false;
    const std::int32_t book = parts.size() == 2 ? parts[0].toInt(&bookOk) : 0;
    const std::int32_t run = parts.size() == 2 ? parts[1].toInt(&runOk) : 0;
    if (!bookOk || !runOk)
        throw UsageError("--void takes a book and running number such as 5/27, not \"" + PrintableText(number) + "\"");
    const std::string path = ChosenRegister(o.registerLocation);
    const std::string name = std::to_string(book) + "/" + std::to_string(run);
    // A register that is not there holds nothing to void; none is made.
    if (!IsServerRegister(path) && !std::filesystem::exists(path))
        throw Error("The register \"" + path + "\" holds no certificate " + name + ".");
    CertificateRegister reg(path);
    // Each payer numbers its own certificates: the profile names whose, and
    // without one the number must be one payer's only.
    std::string payer;
    if (o.profileGiven) {
        payer = LoadProfileRecord(o.profile).profile.TaxNo;
    } else {
        const std::vector<std::string> payers = reg.payersHolding(book, run);
        if (payers.size() > 1)
            throw Error("Certificate " + name + " is held for " + std::to_string(payers.size())
                        + " payers; give --profile to name whose to void.");
        if (!payers.empty())
            payer = payers.front();
    }
    const std::optional<RegisterEntry> current = reg.current(payer, book, run);
    if (!current)
        throw Error("The register \"" + reg.path() + "\" holds no certificate " + name + ".");
    if (current->row.status == RegisterStatus::Void)
        throw Error("Certificate " + name + " is void already.");
    reg.markVoid(current->row.id);
}

// --copy-register FROM TO: everything FROM holds into TO, which must be
// empty. A register file that the copy made and could not fill is taken away
// again.
void copyRegister(const std::string& from, const std::string& to)
{
    if (!IsServerRegister(from) && !std::filesystem::exists(from))
        throw Error("The register \"" + from + "\" does not exist; there is nothing to copy.");
    const bool made = !IsServerRegister(to) && !std::filesystem::exists(to);
    try {
        const CertificateRegister source(from);
        CertificateRegister target(to);
        const RegisterCounts counts = source.copyTo(target);
        std::printf("Copied \"%s\" to \"%s\": %s.\n", source.path().c_str(), target.path().c_str(),
                    RegisterCountsText(counts).c_str());
    } catch (const Error&) {
        if (made)
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(to + suffix);
        throw;
    }
}

// All versions, or those of a month, newest first as the register window
// lists them. A register that does not exist yet is not made by asking.
void exportRegister(const Options& o)
{
    const std::string path = ChosenRegister(o.registerLocation);
    if (!IsServerRegister(path) && !QFileInfo::exists(QString::fromStdString(path)))
        throw Error("Cannot open the register \"" + path + "\". Nothing has been recorded yet");
    CertificateRegister reg(path);
    RegisterFilter filter;
    filter.month = o.month;
    filter.limit = 0;
    std::vector<std::int64_t> ids;
    for (const RegisterRow& row : reg.search(filter))
        ids.push_back(row.id);
    reg.exportFile(ids, QFile::encodeName(o.exportFile).toStdString());
}

// Where the renderer's drawing of the return (its front page, then the ใบแนบ)
// comes in. The pages are filled and checked; nothing is written before this
// succeeds.
void writeAttachmentPdf(const QString& path, std::vector<Page>& pages, const ReturnRows& rows)
{
    loadPageFonts();
    SaveSheetsPdf(path, pages, QString::fromStdString(ReturnTitle(rows.filing)));
    // As with a certificate: printed, and what could not be printed whole is told.
    for (std::size_t page = 0; page < pages.size(); ++page)
        for (const std::string& line : CutReturnLines(rows, page, CutTexts(pages[page])))
            std::fprintf(stderr, "mervane-print: warning: %s\n", line.c_str());
}

// `path` as it was before this run: its earlier bytes, or no file. Best
// effort: the run fails anyway, with the text file's own message.
void putBack(const QString& path, const std::optional<QByteArray>& earlier)
{
    if (!earlier) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(*earlier) == earlier->size())
        file.commit();
}

// --return: the profile's return of a month, as the return window makes it,
// with the payees' corrections and the payer's settings the window keeps.
int makeReturn(const Options& o)
{
    const ProfileRecord profile = LoadProfileRecord(o.profile);
    ReturnFiling filing;
    filing.form = *o.returnForm;
    filing.month = *o.month;
    filing.additional = o.additional;
    filing.surcharge = o.surcharge;
    const std::string what = ReturnFormTitle(filing.form) + " " + ReturnMonthText(filing.month);
    const std::string path = ChosenRegister(o.registerLocation);
    // A register that is not there holds no month; none is made by asking.
    if (!IsServerRegister(path) && !QFileInfo::exists(QString::fromStdString(path)))
        throw Error("The register \"" + path + "\" holds no certificate of " + what + "; nothing is written");
    const CertificateRegister reg(path);
    ReturnSource source = LoadReturnSource(reg, profile.profile, filing);
    if (o.branch)
        source.settings.branch = *o.branch;
    const ReturnRows rows = BuildReturnRows(source);
    if (rows.records.empty())
        throw Error("The register holds no certificate of " + what + " for the payer "
                    + (rows.payerNumber.empty() ? std::string("of the profile") : rows.payerNumber)
                    + "; nothing is written");
    if (const std::vector<std::string> failures = CheckReturn(rows); !failures.empty()) {
        std::fprintf(stderr, "mervane-print: %s fails %zu check%s; nothing is written:\n", what.c_str(),
                     failures.size(), failures.size() == 1 ? "" : "s");
        for (const std::string& line : failures)
            std::fprintf(stderr, "mervane-print: %s\n", line.c_str());
        return 1;
    }
    // The two files are one return: should the text file fail after the PDF
    // was written, the PDF goes back to what it was, or goes.
    std::optional<QByteArray> earlierPdf;
    if (!o.pdf.isEmpty() && !o.text.isEmpty() && QFileInfo::exists(o.pdf)) {
        QFile earlier(o.pdf);
        if (!earlier.open(QIODevice::ReadOnly))
            cannotCreate(o.pdf, "It cannot be read, so it could not be put back should the text file fail");
        earlierPdf = earlier.readAll();
    }
    if (!o.pdf.isEmpty()) {
        AttachmentSignature signature;
        signature.name = profile.profile.Name;
        signature.position = rows.settings.signerPosition;
        const QDate today = QDate::currentDate();
        signature.filed = std::chrono::year{today.year()} / std::chrono::month{static_cast<unsigned>(today.month())}
                          / std::chrono::day{static_cast<unsigned>(today.day())};
        std::vector<Page> pages = ReturnPages(rows, profile.profile, signature);
        writeAttachmentPdf(o.pdf, pages, rows);
    }
    if (!o.text.isEmpty()) {
        try {
            SaveReturnText(QFile::encodeName(o.text).toStdString(), rows);
        } catch (const Error&) {
            if (!o.pdf.isEmpty())
                putBack(o.pdf, earlierPdf);
            throw;
        }
    }
    return 0;
}

int run(const QStringList& args)
{
    const Options o = parseOptions(args);
    if (o.returnForm)
        return makeReturn(o);
    if (!o.copyRegister.isEmpty()) {
        copyRegister(o.copyRegister[0].toStdString(), o.copyRegister[1].toStdString());
        return 0;
    }
    if (!o.voidNumber.isEmpty()) {
        voidInRegister(o);
        return 0;
    }
    if (!o.exportFile.isEmpty()) {
        exportRegister(o);
        return 0;
    }
    const std::string inputName = PrintableText(o.input);

    FileId inputId;
    openInput(o.input, inputId);
    const ProfileRecord profile = LoadProfileRecord(o.profile);
    const QString profilePath = QString::fromStdString(o.profile);
    const FileId profileId = fileId(profilePath);
    if (!o.pdf.isEmpty())
        refuseOverwriting(o.pdf, o.input, inputId, profilePath, profileId);

    Filler filler;
    filler.state.Profile = profile.profile;
    filler.state.DividendLinesExist = true; // all fifteen lines are evaluated
    filler.settings = o.locale.isEmpty() ? SystemFillSettings() : FillSettingsForLocale(QLocale(o.locale));

    // Every certificate is read, numbered, filled and checked against the
    // register once before anything is written, so that a bad one leaves no
    // output behind; then read again to write.
    Batch batch(o.input, inputName, profile);
    PrintedBatch printed(o.record ? std::optional(ChosenRegister(o.registerLocation)) : std::nullopt,
                         o.replace ? NumberReuse::Replace : NumberReuse::Refuse);
    printed.check([&](const PrintedBatch::Check& check) {
        batch.forEach([&](std::size_t number, const InputCertificate& input) {
            const Certificate& certificate = input.certificate;
            if (o.pdf.isEmpty())
                refuseOverwriting(pngPath(o.pngPrefix, number - 1), o.input, inputId, profilePath, profileId);
            const std::string which = inputName + ": certificate " + std::to_string(number) + ": ";
            refuseUnlikelyYears(which, certificate, filler.settings.dateFormat);
            try {
                filler.startFor(certificate)();
            } catch (const Error& e) {
                throw Error(which + CountedLineWithoutTax(certificate) + e.what());
            }
            try {
                check(number, IssuedFromPage(certificate, filler.page, filler.state), input.hasRunNo);
            } catch (const NumberInUse& e) {
                const bool isVoid = e.earlier.status == RegisterStatus::Void;
                throw Error(which + e.what() + (isVoid ? "" : " Give --replace to print the new one over it."));
            }
        });
    });

    loadPageFonts();
    if (!o.pdf.isEmpty()) {
        PdfPages pdf(o.pdf);
        std::size_t count = 0;
        batch.forEach([&](std::size_t number, const InputCertificate& input) {
            const Certificate certificate = printed.numbered(number, input.certificate);
            pdf.add(filler.page, filler.startFor(certificate));
            warnOfCutTexts(certificate, filler.page);
            if (++count == 1)
                pdf.setTitle(QString::fromStdString(DocumentTitle(filler.page)));
        });
        // A batch is titled by what it holds rather than by its first certificate.
        if (count > 1)
            pdf.setTitle(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย %1 ฉบับ").arg(count));
        pdf.commit();
    } else {
#ifdef MERVANE_PRINT_IMAGES
        writePngs(o.pngPrefix, o.dpi, filler, batch, printed);
#else
        throw Error("PNG output is not built into this module");
#endif
    }
    if (o.record)
        recordInRegister(o, filler, batch, printed);
    return 0;
}

// Bad input must give one clear line on stderr; Qt's own chatter (such as the
// missing runtime folder of a headless session) is not for the user.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "mervane-print: %s\n", PrintableText(message).c_str());
}

// The locale --locale names (the last one given), or the system's; before
// the options are read, a bad name here only means the slower start.
QLocale localeAsked(int argc, char** argv)
{
    QLocale locale;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--locale") == 0)
            locale = QLocale(QString::fromLocal8Bit(argv[++i]));
    }
    return locale;
}

bool writesInAscii(const FillSettings& settings)
{
    const std::string signs = settings.separators.thousands + settings.separators.decimal + settings.dateFormat.pattern;
    return std::all_of(signs.begin(), signs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// The starter (tools/mervane_print_start.cpp) has answered --help already.
extern "C" Q_DECL_EXPORT int MervanePrintMain(int argc, char** argv)
{
#ifdef __GLIBC__
    // The PDF writer builds every page in a buffer of a few hundred kilobytes
    // and lets it go; above glibc's default threshold each one would be mapped
    // and unmapped again, which costs a batch a sixth of its time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    qInstallMessageHandler(quietQtMessages);
    // No window is ever shown. A PDF is placed and written without Qt Gui,
    // with the page's fonts alone, which starts it several times faster, when
    // every character it can hold is in them: the input's are, and so are a
    // locale's separators and date signs in ASCII. An image, or a locale that
    // writes other signs (such as Arabic separators), takes the module with
    // Qt Gui, which keeps the system's fonts and font settings on the
    // offscreen platform. A "--png" anywhere counts as the image output:
    // mistaken, it costs only the slower start.
    const bool image = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--png") == 0; });
    const bool pageFontsOnly = !image && writesInAscii(FillSettingsForLocale(localeAsked(argc, argv)));
#ifdef MERVANE_PRINT_IMAGES
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", pageFontsOnly ? "minimal:enable_fonts" : "offscreen");
    if (pageFontsOnly)
        UsePageFontsOnly();
    QGuiApplication app(argc, argv);
#else
    // The starter sends images and Qt's own options (such as -platform) to
    // the module with Qt Gui; a locale's signs it cannot judge.
    if (!pageFontsOnly)
        return kPrintNeedsGui;
    QCoreApplication app(argc, argv);
#endif
    const QStringList args = app.arguments();
    // Qt takes its own options (such as -platform) out first.
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::fputs(kPrintUsage, stdout);
        return 0;
    }
    try {
        return run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "mervane-print: %s\n%s", e.what(), kPrintUsage);
    } catch (const Error& e) {
        std::fprintf(stderr, "mervane-print: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fputs("mervane-print: out of memory; the input is too large to print at once\n", stderr);
    }
    return 1;
}
