#pragma once
// The register of issued certificates: every certificate that was printed,
// kept in an SQLite file or on a PostgreSQL server so that it can be found,
// reopened, reprinted or voided later. Qt Core and Qt SQL only; no widgets.
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Certificate.h"
#include "model/Error.h"
#include "returns/ReturnRows.h"

namespace mervane {

// What one printed certificate showed: the record the clerk typed, and what
// the fill added to the page from elsewhere (the payer block from the profile,
// the totals and the tax in words).
struct IssuedCertificate {
    Certificate certificate;
    CompanyProfile payer;
    SatangTotal amountTotal;
    SatangTotal taxTotal;
    std::string taxInWords;
    bool operator==(const IssuedCertificate&) const = default;
};

// The certificate as the register keeps it: every amount rounded to the satang,
// as the page shows it. Recording and reading back give exactly this.
IssuedCertificate RoundedToSatang(const IssuedCertificate& issued);

// issued: the version on paper. replaced: an older version of the same book
// and running number, superseded by a reprint with other contents. void: taken
// back by the clerk.
enum class RegisterStatus { Issued, Void, Replaced };

// "issued", "void", "replaced": the words in the status column.
const char* StatusName(RegisterStatus status);

// "ออกแล้ว", "ยกเลิก", "ถูกแทนที่": the status as the clerk reads it.
const char* StatusThaiName(RegisterStatus status);

// What an export writes, told by the file's extension.
enum class ExportFormat { Xlsx, Csv };

// ".xlsx" or ".csv" in any case; none for any other name.
std::optional<ExportFormat> ExportFormatOf(std::string_view file);

// One version in a list of the register: what the register window shows.
struct RegisterRow {
    std::int64_t id = 0;
    std::int32_t bookNo = 0;
    std::int32_t runNo = 0;
    int version = 1;
    DateValue dateOut;
    std::string payeeName;
    std::string payeeTaxNo;
    int taxType = 0; // the return form, 1 to 7, 0 for none chosen
    SatangTotal amountTotal;
    SatangTotal taxTotal;
    RegisterStatus status = RegisterStatus::Issued;
    std::string printedAt; // UTC, "2026-01-31T09:15:00Z"
    // Whose certificate it is: the payer's name, and the payer's number as
    // PayerNumberText makes it.
    std::string payerName;
    std::string payerNumber;
    bool operator==(const RegisterRow&) const = default;
};

// One stored version in full, for reopening and reprinting.
struct RegisterEntry {
    RegisterRow row;
    IssuedCertificate issued;
};

// The number that tells one payer's certificates from another's: the tax
// number without its spaces and dashes, or the citizen number so where the
// payer has no tax number.
std::string PayerNumberText(std::string_view taxNo, std::string_view idNo);

// What the list shows. Every condition given must hold; empty ones hold always.
struct RegisterFilter {
    // One payer's certificates, by PayerNumberText; none for every payer's.
    std::optional<std::string> payerNumber;
    // A part of the payee's name or tax number, as the clerk types it (ASCII
    // letters in any case).
    std::string text;
    // The month of DateOut; a certificate without a date is in no month.
    std::optional<std::chrono::year_month> month;
    int taxType = 0; // 1 to 7; 0 for any form
    // Any of these; empty for every status.
    std::vector<RegisterStatus> statuses;
    // Newest first, at most this many; 0 for no limit.
    int limit = 500;
    // Only versions older than this id, so that a long list is read a page at
    // a time, each page after the last row of the one before; 0 for none.
    std::int64_t beforeId = 0;
};

// What the versions a filter finds add up to: all of them, however many the
// list has read. A version without a total adds nothing to it.
struct RegisterSummary {
    std::int64_t count = 0;
    Satang amountTotal;
    Satang taxTotal;
    bool operator==(const RegisterSummary&) const = default;
};

// A payee the register has seen, with the address and numbers of their latest
// certificate, for completing the payee fields.
struct KnownPayee {
    std::string name;
    std::string address;
    std::string taxNo;
    std::string idNo;
    bool operator==(const KnownPayee&) const = default;
};

// Whether recording may put a new version over a number issued with other
// contents: only when the clerk chose a replacement.
enum class NumberReuse { Refuse, Replace };

// record() refused a number: it is void, or issued with other contents.
// `earlier` is its current version.
struct NumberInUse : Error {
    NumberInUse(const std::string& message, RegisterRow earlierVersion)
        : Error(message), earlier(std::move(earlierVersion))
    {}
    RegisterRow earlier;
};

// What record() did.
struct RecordResult {
    std::int64_t id = 0; // the version now on paper
    int version = 1;
    bool recorded = true; // false when the same contents were already the issued version
};

// The payer's tax number as the register keys its numbers by: without its
// spaces and dashes.
std::string PayerKey(std::string_view payerTaxNo);

// The default register file: $XDG_DATA_HOME/mervane/register.sqlite, or
// ~/.local/share/mervane/register.sqlite when XDG_DATA_HOME is not set, empty
// or not an absolute path.
std::string DefaultRegisterPath();

// Whether the register's location is a server's postgresql:// URL rather
// than a file's path.
bool IsServerRegister(std::string_view location);

// Where the register is: `given` (mervane-print's --register), else the
// environment variable MERVANE_REGISTER, else the url of [register] in
// RegisterSettingsPath(), else DefaultRegisterPath(). Each is a file's path
// or a postgresql:// URL.
std::string ChosenRegister(const std::optional<std::string>& given = std::nullopt);

// $XDG_CONFIG_HOME/mervane/mervane.conf (~/.config/mervane/mervane.conf).
std::string RegisterSettingsPath();

// The server's URL the setting holds; empty when it names none.
std::string SavedRegisterUrl();

// Sets the setting to a postgresql:// URL, or clears it for an empty one. A
// URL that holds a password is refused: passwords belong in ~/.pgpass, never
// in our files.
void SaveRegisterUrl(const std::string& url);

inline constexpr std::chrono::milliseconds kRegisterBusyTimeout{3000};

// What a register holds, table by table.
struct RegisterCounts {
    std::int64_t certificates = 0; // every version
    std::int64_t lines = 0;
    std::int64_t payees = 0;
    std::int64_t payeeCorrections = 0;
    std::int64_t returnSettings = 0;
    std::int64_t drafts = 0;
    std::int64_t numberCounters = 0; // books whose numbers were taken
    bool operator==(const RegisterCounts&) const = default;
};

// "12 certificate versions, 30 lines, 5 payees, ...".
std::string RegisterCountsText(const RegisterCounts& counts);

// An open register file. Every failure (a full disk, a file another program
// holds locked past the busy timeout, a damaged database) is a mervane::Error
// whose message names the file. A damaged file is never written, repaired or
// replaced: it stays as it is for the clerk to take care of.
class CertificateRegister {
public:
    // Opens the register, creating it (and its folder) when missing and
    // bringing an older schema up to the current one.
    explicit CertificateRegister(std::string path = DefaultRegisterPath(),
                                 std::chrono::milliseconds busyTimeout = kRegisterBusyTimeout);
    ~CertificateRegister();
    CertificateRegister(const CertificateRegister&) = delete;
    CertificateRegister& operator=(const CertificateRegister&) = delete;

    const std::string& path() const;

    // Whether other computers write this register at the same time (a
    // database server), so that a number the clerk sees may be taken
    // meanwhile. A file on this computer is not.
    bool isServer() const;

    // Books and running numbers are each payer's own: `payerTaxNo` is the
    // payer's tax number, with or without its spaces and dashes (PayerKey).

    // The current version of a payer's book and running number in full: the
    // latest one, issued or void; none when the number was never recorded.
    std::optional<RegisterEntry> current(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t runNo) const;

    // The payers (their PayerKey) that hold a version of this book and
    // running number, in order.
    std::vector<std::string> payersHolding(std::int32_t bookNo, std::int32_t runNo) const;

    // The first running number from `from` on (`from` included) that the
    // register holds no version of in the payer's book.
    std::int32_t firstFreeRunNo(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t from) const;

    // Takes `count` consecutive running numbers of the payer's book for
    // certificates about to be printed, and returns the first. Committed
    // before it returns, so that no other program takes them, whether or not
    // they are ever printed: a gap in the numbers is honest, a duplicate is
    // not. The payer's first numbers of a book start at `seed` (the profile's
    // running number); later ones follow the last taken. Either way they
    // start above every number the register holds in that book, and at
    // `floor` or above.
    std::int32_t takeRunNos(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t count, std::int32_t seed,
                            std::int32_t floor = std::numeric_limits<std::int32_t>::min());

    // The first number takeRunNos would give now, for showing: another
    // program may take it before this one does.
    std::int32_t nextRunNo(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t seed) const;

    // Records a printed certificate. The same contents as the issued version
    // of its book and running number are a reprint and record nothing. A
    // number that is void, or issued with other contents, is refused with
    // NumberInUse, unless `reuse` says Replace: then the issued version becomes
    // replaced and the new one is the next version, in one transaction (a
    // void number stays refused).
    RecordResult record(const IssuedCertificate& issued, NumberReuse reuse = NumberReuse::Refuse);

    // A batch in one transaction: all are recorded or none.
    std::vector<RecordResult> recordAll(const std::vector<IssuedCertificate>& batch,
                                        NumberReuse reuse = NumberReuse::Refuse);

    // A batch handed over one certificate at a time, so that a long one is
    // never held whole: `produce` passes each to the sink it is given. One
    // transaction: when anything throws, from the sink or from `produce`
    // itself, nothing of the batch is recorded.
    using IssuedSink = std::function<RecordResult(const IssuedCertificate&)>;
    void recordEach(const std::function<void(const IssuedSink&)>& produce, NumberReuse reuse = NumberReuse::Refuse);

    // The versions that pass the filter, newest first.
    std::vector<RegisterRow> search(const RegisterFilter& filter) const;

    // What every version that passes the filter adds up to; its limit and
    // beforeId, which page a long list, are not read.
    RegisterSummary summarize(const RegisterFilter& filter) const;

    // One version in full. An id that is not in the register is an error.
    RegisterEntry load(std::int64_t id) const;

    // Voids an issued version; any other status (or an unknown id) is an error.
    void markVoid(std::int64_t id);

    // The payees whose name contains `text` (every payee for an empty text),
    // by name, each with their latest certificate's particulars; at most
    // `limit` (0 for all). Given a payer (PayerNumberText), only the payees
    // of that payer's certificates, with the particulars of the latest of them.
    std::vector<KnownPayee> payees(std::string_view text = {}, int limit = 0,
                                   const std::optional<std::string>& payerNumber = std::nullopt) const;

    // Writes the given versions, in the given order, to a CSV file for other
    // programs: UTF-8 with a byte-order mark (which the spreadsheet needs to
    // read Thai), a header line of field names, RFC 4180 quoting, CRLF line
    // ends; atomically. A text that a spreadsheet would take for a formula or
    // a number starts with an apostrophe, which is not part of the value: the
    // tax and ID numbers always, the other texts when they begin with = + - @,
    // a tab, a carriage return or an apostrophe. Amounts and dates are as the
    // register keeps them ("-1234.50", "2026-01-31").
    void exportCsv(const std::vector<std::int64_t>& ids, const std::string& file) const;

    // The same versions as a spreadsheet, typed cells under Thai headings:
    // numbers as text, amounts as numbers with two decimals, dates as dates,
    // the status and the return form by their Thai names; atomically.
    void exportXlsx(const std::vector<std::int64_t>& ids, const std::string& file) const;

    // exportXlsx or exportCsv by the file's extension (ExportFormatOf); any
    // other extension is an error and writes nothing.
    void exportFile(const std::vector<std::int64_t>& ids, const std::string& file) const;

    // A certificate typed and not printed, kept so that the next start can
    // offer it back however this one ends. One for each `owner` (the profile
    // the window works with); the next save takes the place of the one
    // before. Drafts are apart from the issued certificates: no list, search,
    // payee, summary, number or export of the register sees them.
    void saveDraft(const std::string& owner, const Certificate& certificate);
    std::optional<Certificate> draft(const std::string& owner) const;
    void clearDraft(const std::string& owner);

    // What a monthly return is made of: the issued versions (neither void
    // nor replaced) of one payer's certificates of one form (TaxType, 4 or
    // 7) with any line, or the certificate itself where a line has no date
    // of its own, dated in `month`; by book and running number. The payer is
    // the one whose tax or citizen number, without spaces and dashes, is
    // `payerNumber`.
    std::vector<IssuedCertificate> returnCertificates(const std::string& payerNumber, int taxType,
                                                      std::chrono::year_month month) const;

    // The clerk's split of a payee's name and address, by the payee's
    // 13-digit number; the next save takes the place of the one before.
    void savePayeeCorrection(const std::string& payeeNumber, const PayeeParts& parts);
    void clearPayeeCorrection(const std::string& payeeNumber);
    // Every payee's, by number.
    std::map<std::string, PayeeParts> payeeCorrections() const;

    // How a payer files its returns, by the payer's 13-digit number; none
    // until the first save.
    void saveReturnSettings(const std::string& payerNumber, const ReturnSettings& settings);
    std::optional<ReturnSettings> returnSettings(const std::string& payerNumber) const;

    // Copies everything this register holds into `target`, which must be
    // empty, in one transaction on the target, and checks that the target
    // then holds as many of each as this one: otherwise nothing is written.
    // What this register held, at one moment, as copied.
    RegisterCounts copyTo(CertificateRegister& target) const;

    // The schema this program writes (PRAGMA user_version).
    static int currentSchemaVersion();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mervane
