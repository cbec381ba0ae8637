#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <unistd.h>

#include "model/Error.h"
#include "register/RegisterBackend.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

struct Column {
    const char* heading;
    double width;
};

// The clerk's words for the columns, as the register window heads its own.
constexpr Column kColumns[] = {
    {"เล่มที่", 8},
    {"เลขที่", 8},
    {"ฉบับที่", 8},
    {"วันที่ออก", 12},
    {"ผู้ถูกหักภาษี ณ ที่จ่าย", 32},
    {"ที่อยู่", 40},
    {"เลขประจำตัวผู้เสียภาษีอากร", 18},
    {"เลขประจำตัวประชาชน", 18},
    {"แบบ", 14},
    {"จำนวนเงิน", 16},
    {"ภาษีที่หัก", 14},
    {"ภาษีที่หัก (ตัวอักษร)", 36},
    {"สถานะ", 12},
    {"พิมพ์เมื่อ", 18},
};

// libxlsxwriter, with the OpenSSL it links, is loaded at the first export:
// linked to the programs, it added 2 ms to every start of mervane-print and of
// the windows, which seldom export.
struct Xlsx {
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::lxw_workbook_free) lxw_workbook_free = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_autofilter) worksheet_autofilter = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

// Throws mervane::Error naming what is missing when the library cannot be
// loaded.
const Xlsx& xlsx()
{
    static const Xlsx library = [] {
        void* handle = dlopen(MERVANE_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw Error(std::string("The spreadsheet library cannot be loaded: ") + dlerror());
        Xlsx x;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function)
                throw Error(std::string("The spreadsheet library " MERVANE_XLSXWRITER_LIBRARY " lacks ") + name);
        };
        bind(x.workbook_new_opt, "workbook_new_opt");
        bind(x.workbook_add_worksheet, "workbook_add_worksheet");
        bind(x.workbook_add_format, "workbook_add_format");
        bind(x.workbook_close, "workbook_close");
        bind(x.lxw_workbook_free, "lxw_workbook_free");
        bind(x.format_set_bold, "format_set_bold");
        bind(x.format_set_num_format, "format_set_num_format");
        bind(x.worksheet_set_column, "worksheet_set_column");
        bind(x.worksheet_write_string, "worksheet_write_string");
        bind(x.worksheet_write_number, "worksheet_write_number");
        bind(x.worksheet_write_datetime, "worksheet_write_datetime");
        bind(x.worksheet_freeze_panes, "worksheet_freeze_panes");
        bind(x.worksheet_autofilter, "worksheet_autofilter");
        bind(x.lxw_strerror, "lxw_strerror");
        return x;
    }();
    return library;
}

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { xlsx().lxw_workbook_free(workbook); }
};

[[noreturn]] void cannotCreate(const std::string& file, const std::string& reason)
{
    throw Error("Cannot create file " + Quoted(file) + ". " + reason);
}

void check(lxw_error error, const std::string& file)
{
    if (error != LXW_NO_ERROR)
        cannotCreate(file, xlsx().lxw_strerror(error));
}

lxw_datetime ExcelDate(const std::chrono::year_month_day& date)
{
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            0,
            0,
            0};
}

// The register keeps the moment of printing in UTC; the clerk reads it in
// their own time.
std::optional<lxw_datetime> LocalTime(const std::string& utc)
{
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    const QDateTime local = moment.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), static_cast<double>(t.second())};
}

// The file libxlsxwriter wrote and closed, made to last before it takes the
// target's place.
void syncFile(const QString& path, const std::string& file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        cannotCreate(file, std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        cannotCreate(file, std::strerror(error));
}

} // namespace

void CertificateRegister::exportXlsx(const std::vector<std::int64_t>& ids, const std::string& file) const
{
    // libxlsxwriter takes a file name, not an open file, so the workbook goes
    // to a temporary name in the target's folder (where a rename is atomic),
    // reserved here and removed on any failure.
    const QFileInfo target(QFile::decodeName(file.c_str()));
    if (target.isDir())
        cannotCreate(file, std::strerror(EISDIR));
    QTemporaryFile temp(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    if (!temp.open())
        cannotCreate(file, temp.errorString().toStdString());
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());

    const Xlsx* library = nullptr;
    try {
        library = &xlsx();
    } catch (const Error& e) {
        cannotCreate(file, e.what());
    }
    const Xlsx& x = *library;
    // Rows go out as they are read, so that a long register is never held
    // whole: the constant-memory mode writes each row as the next begins.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(x.workbook_new_opt(tempName.constData(), &options));
    if (!workbook)
        cannotCreate(file, "Out of memory");
    lxw_worksheet* sheet = x.workbook_add_worksheet(workbook.get(), "ทะเบียน");
    lxw_format* heading = x.workbook_add_format(workbook.get());
    x.format_set_bold(heading);
    lxw_format* text = x.workbook_add_format(workbook.get());
    x.format_set_num_format(text, "@");
    lxw_format* amount = x.workbook_add_format(workbook.get());
    x.format_set_num_format(amount, "#,##0.00");
    lxw_format* date = x.workbook_add_format(workbook.get());
    x.format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* moment = x.workbook_add_format(workbook.get());
    x.format_set_num_format(moment, "dd/mm/yyyy hh:mm");
    if (!sheet || !heading || !text || !amount || !date || !moment)
        cannotCreate(file, "Out of memory");

    lxw_col_t column = 0;
    for (const Column& c : kColumns) {
        check(x.worksheet_set_column(sheet, column, column, c.width, nullptr), file);
        check(x.worksheet_write_string(sheet, 0, column++, c.heading, heading), file);
    }
    x.worksheet_freeze_panes(sheet, 1, 0);

    lxw_row_t row = 0;
    for (std::int64_t id : ids) {
        const RegisterEntry e = load(id);
        const Certificate& c = e.issued.certificate;
        ++row;
        column = 0;
        // A cell of text is text whatever it holds: "=1+1" stays a name, and
        // a tax number keeps its leading zero.
        auto textCell = [&](const std::string& value) {
            if (!value.empty())
                check(x.worksheet_write_string(sheet, row, column, value.c_str(), text), file);
            ++column;
        };
        auto numberCell = [&](double value, lxw_format* format) {
            check(x.worksheet_write_number(sheet, row, column++, value, format), file);
        };
        auto amountCell = [&](const SatangTotal& total) {
            if (total)
                check(x.worksheet_write_number(sheet, row, column, static_cast<double>(total->value) / 100, amount),
                      file);
            ++column;
        };
        numberCell(c.BookNo, nullptr);
        numberCell(c.RunNo, nullptr);
        numberCell(e.row.version, nullptr);
        // A spreadsheet counts its dates from 1900; an earlier one (a slip of
        // the clerk's) stays as the register writes it.
        if (c.DateOut && c.DateOut->year() >= std::chrono::year{1900}) {
            lxw_datetime day = ExcelDate(*c.DateOut);
            check(x.worksheet_write_datetime(sheet, row, column++, &day, date), file);
        } else {
            textCell(DateValueText(c.DateOut).toString().toStdString());
        }
        textCell(c.PayeeName);
        textCell(c.PayeeAddress);
        textCell(c.PayeeTaxNo);
        textCell(c.PayeeIdNo);
        textCell(c.TaxType >= 1 && c.TaxType <= static_cast<int>(kReturnFormNames.size())
                     ? kReturnFormNames[static_cast<std::size_t>(c.TaxType - 1)]
                     : "");
        amountCell(e.issued.amountTotal);
        amountCell(e.issued.taxTotal);
        textCell(e.issued.taxInWords);
        textCell(StatusThaiName(e.row.status));
        if (std::optional<lxw_datetime> printed = LocalTime(e.row.printedAt))
            check(x.worksheet_write_datetime(sheet, row, column++, &*printed, moment), file);
        else
            textCell(e.row.printedAt);
    }
    if (row > 0)
        check(x.worksheet_autofilter(sheet, 0, 0, row, static_cast<lxw_col_t>(std::size(kColumns) - 1)), file);

    // workbook_close frees the workbook whatever it returns.
    check(x.workbook_close(workbook.release()), file);
    syncFile(temp.fileName(), file);
    if (std::rename(tempName.constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        cannotCreate(file, std::strerror(errno));
    temp.setAutoRemove(false);
}

} // namespace mervane
