// The department's rules for the file, applied before a byte of it is
// written: a file it would refuse is no use to the clerk, and a field changed
// silently to pass would not be what the clerk filed.
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <type_traits>

#include "model/IdNumber.h"
#include "returns/ReturnRows.h"
#include "returns/Utf8.h"

namespace mervane {

namespace {

constexpr std::size_t kAmountWholeDigits = 15;
// 10^15 baht times 100 satang. So 999,999,999,999,999.99 baht passes, and one satang more fails.
constexpr std::int64_t kAmountLimit = 100000000000000000; // 10^15 baht in satang

// The department's list, the separator, and the curly quotes that stand for
// ' and ".
constexpr std::u32string_view kForbidden = U"*+/\\!$%#&@,'\"|\u2018\u2019\u201C\u201D";

// C0 controls, DEL and the C1 range, plus U+FFFD, which is reported as a control character too.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\uFFFD'; }

bool IsForbidden(char32_t c) { return kForbidden.find(c) != std::u32string_view::npos || IsControl(c); }

// The forbidden characters of `text`, each once, in the order they come.
std::string ForbiddenIn(std::string_view text)
{
    // Each hit is shown quoted with its own bytes, except controls, which all share one label. The
    // search over the joined text keeps each shown form once, so "a*b*c" yields one "*".
    std::string found;
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Decoded d = utf8::At(text, pos);
        if (IsForbidden(d.c)) {
            const std::string shown = IsControl(d.c)
                                          ? std::string("อักขระควบคุม")
                                          : std::string("\"") + std::string(text.substr(pos, d.length)) + "\"";
            if (found.find(shown) == std::string::npos)
                found += (found.empty() ? "" : " ") + shown;
        }
        pos += d.length;
    }
    return found;
}

// The length in characters of a text of ASCII and Thai without a forbidden
// character, as most of a return's fields are, read without decoding each
// character; none for any other text, which ForbiddenIn and utf8::Length
// read.
std::optional<std::size_t> PlainLength(std::string_view text)
{
    // Built once on first use from IsForbidden, so the fast path refuses exactly the ASCII
    // characters that ForbiddenIn reports.
    static const std::array<bool, 128> forbiddenAscii = [] {
        std::array<bool, 128> table{};
        for (char32_t c = 0; c < 128; ++c)
            table[c] = IsForbidden(c);
        return table;
    }();
    std::size_t length = 0;
    // length grows once a loop, per ASCII byte or per three-byte sequence, so "กข" is 6 bytes and
    // length 2.
    for (std::size_t pos = 0; pos < text.size(); ++length) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            if (forbiddenAscii[lead])
                return std::nullopt;
            ++pos;
            continue;
        }
        // U+0800 to U+0FFF, the Thai block among them: none is forbidden.
        if (lead != 0xE0 || text.size() - pos < 3)
            return std::nullopt;
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        const auto third = static_cast<unsigned char>(text[pos + 2]);
        if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80)
            return std::nullopt;
        pos += 3;
    }
    return length;
}

// Exactly `count` ASCII digits; Thai digits, spaces or another length fail.
bool IsAsciiDigits(std::string_view text, std::size_t count)
{
    if (text.size() != count)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// 9 gives "09"; 10 and above are unpadded.
std::string Pad2(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Collects every failure instead of stopping at the first, in the order of header, each record in
// rows order, then totals. One Checker is used once: CheckReturn makes a fresh one each call.
class Checker {
public:
    explicit Checker(const ReturnRows& rows) : rows_(rows) {}

    std::vector<std::string> run()
    {
        header();
        for (const ReturnRecord& record : rows_.records)
            detail(record);
        totals();
        return std::move(failures_);
    }

private:
    // Each failure reads "who: field problem"; field names carry the file's field code and its
    // Thai name.
    void fail(const std::string& who, const char* field, const std::string& problem)
    {
        failures_.push_back(who + ": " + field + " " + problem);
    }

    // A field's name: given, or made only for a failure (one for each line
    // of each record otherwise).
    template <typename Field>
    static const char* nameOf(const Field& field)
    {
        // A callable field is called only here, so the names built in income cost nothing unless a
        // failure is reported.
        if constexpr (std::is_invocable_v<const Field&>)
            return field();
        else
            return field;
    }

    // A text field: its characters, its length in characters, and whether it
    // may be empty.
    template <typename Field>
    void text(const std::string& who, const Field& field, const std::string& value, std::size_t width, bool required)
    {
        // An empty optional field passes with no further check; an empty required one reports only
        // that it is empty.
        if (value.empty()) {
            if (required)
                fail(who, nameOf(field), "ว่างอยู่ ต้องกรอก");
            return;
        }
        // When the fast path succeeds, the text has no forbidden character and ForbiddenIn is
        // skipped. Width counts characters, not bytes: 100 Thai characters, 300 bytes, fit a width
        // of 100. A text can fail both for a character and for its length.
        const std::optional<std::size_t> plain = PlainLength(value);
        if (!plain) {
            if (const std::string bad = ForbiddenIn(value); !bad.empty())
                fail(who, nameOf(field), "มีอักขระต้องห้าม " + bad);
        }
        if (const std::size_t length = plain ? *plain : utf8::Length(value); length > width)
            fail(who, nameOf(field),
                 "ยาว " + std::to_string(length) + " ตัวอักษร เกิน " + std::to_string(width) + " ตัวอักษร");
    }

    // A wrong length or a non-digit reports the value as given, or a separate message when empty.
    // Only 13 digits go on to the check digit test.
    void number13(const std::string& who, const char* field, const std::string& value)
    {
        if (!IsAsciiDigits(value, 13))
            fail(who, field, value.empty() ? "ว่างอยู่ ต้องเป็นเลข 13 หลัก" : "\"" + value + "\" ไม่ใช่เลข 13 หลัก");
        else if (HasWrongCheckDigit(value))
            fail(who, field, value + " เลขตรวจสอบหลักสุดท้ายไม่ถูกต้อง");
    }

    // Zero passes; a negative amount and an amount at or above kAmountLimit each give their own
    // message.
    template <typename Field>
    void amount(const std::string& who, const Field& field, Satang value)
    {
        if (value.value < 0)
            fail(who, nameOf(field), "ติดลบ: แก้ยอดด้วยการยื่นเพิ่มเติม");
        else if (value.value >= kAmountLimit)
            fail(who, nameOf(field), "เกิน " + std::to_string(kAmountWholeDigits) + " หลักก่อนจุดทศนิยม");
    }

    void header()
    {
        const std::string who = "ผู้จ่ายเงิน";
        const ReturnSettings& s = rows_.settings;
        number13(who, "NID (เลขประจำตัวผู้เสียภาษีของผู้จ่าย)", rows_.payerNumber);
        // The branch must be six digits even though the payee branch elsewhere is not checked
        // here.
        if (!IsAsciiDigits(s.branch, 6))
            fail(who, "BRANCH_NO (สาขา)", "\"" + s.branch + "\" ต้องเป็นตัวเลข 6 หลัก");
        text(who, "DEPT_NAME (แผนกที่นำส่ง)", s.department, 80, true);
        if (!s.sections[0] && !s.sections[1] && !s.sections[2])
            fail(who, "SECTION (นำส่งภาษีตาม)", "ต้องเลือกอย่างน้อยหนึ่งช่อง");
        if (!s.branchType.empty() && s.branchType != "V" && s.branchType != "S")
            fail(who, "BRANCH_TYPE (ประเภทสาขา)", "\"" + s.branchType + "\" ต้องเป็น V, S หรือว่าง");
        // ReturnFile writes this count as two digits, so 0 to 99 is the range it can hold.
        if (rows_.filing.additional < 0 || rows_.filing.additional > 99)
            fail(who, "FORM_TYPE (ยื่นเพิ่มเติมครั้งที่)", std::to_string(rows_.filing.additional) + " ต้องอยู่ระหว่าง 0 ถึง 99");
        text(who, "USER_ID (เลขอ้างอิงการลงทะเบียน)", s.userId, 20, true);
        amount(who, "SUR_AMT (เงินเพิ่ม)", rows_.filing.surcharge);
        if (!rows_.filing.month.ok())
            fail(who, "TAX_MONTH (เดือนภาษี)", "ไม่ใช่เดือนที่มีอยู่จริง");
    }

    void detail(const ReturnRecord& r)
    {
        // who reads "bookNo/runNo name", such as "3/9 นายสมชาย ใจดี", matching the lines of
        // CutAttachmentLines.
        const std::string who = std::to_string(r.bookNo) + "/" + std::to_string(r.runNo) + " " + r.payeeName;
        const bool pnd3 = rows_.filing.form == ReturnForm::Pnd3;
        number13(who, pnd3 ? "PIN (เลขประจำตัวผู้มีเงินได้)" : "NID (เลขประจำตัวผู้มีเงินได้)", r.payeeNumber);
        const PayeeName& n = r.payee.name;
        text(who, "TITLE_NAME (คำนำหน้าชื่อ)", n.title, 100, false);
        text(who, "FNAME (ชื่อ)", n.firstName, 100, true);
        text(who, "SNAME (ชื่อสกุล)", n.surname, 80, false);
        const PayeeAddress& a = r.payee.address;
        text(who, "BUILD_NAME (อาคาร)", a.building, 40, false);
        text(who, "ROOM_NO (ห้องเลขที่)", a.room, 20, false);
        text(who, "FLOOR_NO (ชั้นที่)", a.floor, 20, false);
        text(who, "VILLAGE_NAME (หมู่บ้าน)", a.village, 100, false);
        text(who, "ADD_NO (เลขที่)", a.houseNo, 20, false);
        text(who, "MOO_NO (หมู่ที่)", a.moo, 20, false);
        text(who, "SOI (ตรอก/ซอย)", a.soi, 100, false);
        text(who, "STREET_NAME (ถนน)", a.street, 100, false);
        text(who, "TAMBON (ตำบล/แขวง)", a.tambon, 50, false);
        // Amphur, province and postal code are required only on ภ.ง.ด.3; on ภ.ง.ด.53 a given
        // postal code must still be five digits.
        text(who, "AMPHUR (อำเภอ/เขต)", a.amphur, 50, pnd3);
        text(who, "PROVINCE (จังหวัด)", a.province, 50, pnd3);
        if (a.postalCode.empty()) {
            if (pnd3)
                fail(who, "POSTAL_CODE (รหัสไปรษณีย์)", "ว่างอยู่ ต้องกรอก");
        } else if (!IsAsciiDigits(a.postalCode, 5)) {
            fail(who, "POSTAL_CODE (รหัสไปรษณีย์)", "\"" + a.postalCode + "\" ต้องเป็นตัวเลขอารบิก 5 หลัก");
        }
        // One failure for the record when it has no lines or more than a record holds; the lines
        // it has are still checked one by one.
        if (r.incomes.empty() || r.incomes.size() > kIncomesPerRecord)
            fail(who, "PAID_AMT1 (เงินได้)", "รายการหนึ่งมีเงินได้ได้ 1 ถึง 3 ประเภท");
        for (std::size_t i = 0; i < r.incomes.size(); ++i)
            income(who, r, r.incomes[i], static_cast<int>(i) + 1);
    }

    void income(const std::string& who, const ReturnRecord& r, const ReturnIncome& in, int n)
    {
        // The name is written into names_ and its pointer returned. fail copies it at once, before
        // the next call overwrites it.
        const auto field = [&](const char* name, const char* thai) {
            names_ = std::string(name) + std::to_string(n) + " (" + thai + " บรรทัด " + SlotKey(in.slot) + ")";
            return names_.c_str();
        };
        const std::chrono::year_month month = rows_.filing.month;
        // The paid date must exist, be a real date and fall in the filing month; a wrong month is
        // shown as DD/MM with the Buddhist year.
        if (!in.paidDate)
            fail(who, field("PAID_DATE", "วันที่จ่าย"), "ว่างอยู่ ต้องกรอก");
        else if (!in.paidDate->ok())
            fail(who, field("PAID_DATE", "วันที่จ่าย"), "ไม่ใช่วันที่ที่มีอยู่จริง");
        else if (in.paidDate->year() != month.year() || in.paidDate->month() != month.month())
            fail(who, field("PAID_DATE", "วันที่จ่าย"),
                 Pad2(static_cast<unsigned>(in.paidDate->day())) + "/"
                     + Pad2(static_cast<unsigned>(in.paidDate->month())) + "/"
                     + std::to_string(static_cast<int>(in.paidDate->year()) + kBuddhistEraOffset) + " ไม่อยู่ในเดือนที่ยื่น");
        const auto paidAmount = [&] { return field("PAID_AMT", "จำนวนเงินที่จ่าย"); };
        amount(who, paidAmount, in.amount);
        const auto taxAmount = [&] { return field("TAX_AMT", "ภาษีที่หัก"); };
        // A missing tax is reported as empty; a present one is range-checked like the amount.
        if (!in.tax)
            fail(who, taxAmount(), "ว่างอยู่ ต้องกรอก");
        else
            amount(who, taxAmount, *in.tax);
        // The rate is in hundredths of a percent, so 10000 is 100.00. It is missing when
        // WithholdingRate could not derive it.
        if (!in.rate)
            fail(who, field("TAX_RATE", "อัตราภาษี"), "คำนวณจากเงินได้และภาษีไม่ได้ ต้องกรอก");
        else if (*in.rate < 0 || *in.rate > 10000)
            fail(who, field("TAX_RATE", "อัตราภาษี"), "ต้องอยู่ระหว่าง 0.00 ถึง 100.00");
        const auto incomeType = [&] { return field("INC_TYPE_PND", "ประเภทเงินได้"); };
        text(who, incomeType, in.incomeType, 100, true);
        // Checked for each line, so a record with three lines reports a wrong condition three
        // times. Code 4 gets its own message, and any other code outside 1 to 3 is reported as not
        // chosen.
        if (r.payerCondition == 4)
            fail(who, field("PAY_CON", "เงื่อนไข"),
                 "เงื่อนไข (4) อื่นๆ ไม่มีรหัสในแบบ ต้องเลือก (1) หัก ณ ที่จ่าย (2) ออกให้ตลอดไป หรือ (3) ออกให้ครั้งเดียว");
        else if (PayCondition(r.payerCondition) == 0)
            fail(who, field("PAY_CON", "เงื่อนไข"), "ยังไม่ได้เลือกเงื่อนไขการหักภาษี");
    }

    void totals()
    {
        // Each amount is below the limit, but many of them need not be.
        __extension__ typedef __int128 Wide;
        // 128-bit sums cannot overflow however many records come near the limit. The tax total
        // starts from the surcharge to match GTOT_TAX, and a missing tax counts as zero because it
        // is already reported.
        Wide amount = 0;
        Wide tax = rows_.filing.surcharge.value;
        for (const ReturnRecord& r : rows_.records)
            for (const ReturnIncome& in : r.incomes) {
                amount += in.amount.value;
                tax += in.tax ? in.tax->value : 0;
            }
        if (amount >= kAmountLimit)
            fail("ผู้จ่ายเงิน", "TOT_AMT (รวมยอดเงินได้)", "เกิน 15 หลักก่อนจุดทศนิยม");
        if (tax >= kAmountLimit)
            fail("ผู้จ่ายเงิน", "GTOT_TAX (รวมภาษีและเงินเพิ่ม)", "เกิน 15 หลักก่อนจุดทศนิยม");
    }

    // Held by reference: the Checker must not outlive the rows it checks.
    const ReturnRows& rows_;
    std::vector<std::string> failures_;
    std::string names_;
};

} // namespace

// An empty result means ReturnFileText may write the file.
std::vector<std::string> CheckReturn(const ReturnRows& rows) { return Checker(rows).run(); }

} // namespace mervane
