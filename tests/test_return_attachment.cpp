// The printed ใบแนบ: its layouts against the department's own forms, and the
// fill of a return's rows into sheets of six payees; the front page that goes
// before them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "model/Error.h"
#include "returns/ReturnAttachment.h"

namespace mervane {
namespace {

// std::chrono's year/month/day composition does not validate the date, so every caller here passes
// real calendar days.
std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

ReturnIncome Income(std::int64_t amount, std::int64_t tax)
{
    // The slot and paid date are fixed, so only amount and tax differ between incomes. The income
    // type defaults to one text that a test can override per line.
    ReturnIncome income;
    income.slot = 14;
    income.paidDate = Ymd(2026, 9, 15);
    income.amount = Satang{amount};
    income.tax = Satang{tax};
    // The tax was assigned on the line above, so dereferencing it is defined. The rate comes from
    // amount and tax rather than being set, so it always agrees with them. The sheet test expects
    // 3,703,704 on 123,456,789 satang to print as "3".
    income.rate = WithholdingRate(income.amount, *income.tax);
    income.incomeType = "ค่าจ้างทำของ";
    return income;
}

// `payees` records of one income each: record i (from 1) pays i baht and
// withholds i satang, so that any sheet's sums show which records it added.
ReturnRows Rows(ReturnForm form, int payees)
{
    // Every record shares one payee number, name and address, so only seq, runNo and the amounts
    // tell records apart in the assertions below.
    ReturnRows rows;
    rows.filing.form = form;
    rows.filing.month = std::chrono::year{2026} / std::chrono::month{9};
    rows.payerNumber = "0105561000003";
    // With payees at zero the loop never runs and the rows hold no records, which the empty-output
    // tests rely on.
    for (int i = 1; i <= payees; ++i) {
        ReturnRecord record;
        record.seq = i;
        record.bookNo = 1;
        record.runNo = i;
        record.payeeNumber = "1103700123458";
        record.payee.name = {"นาย", "สมชาย", "ใจดี"};
        record.payee.address.houseNo = "12";
        record.payee.address.street = "บางนา-ตราด";
        record.payee.address.tambon = "บางนา";
        record.payee.address.amphur = "บางนา";
        record.payee.address.province = "กรุงเทพมหานคร";
        record.payee.address.postalCode = "10260";
        record.payerCondition = 1;
        // 100 * i satang is i baht. For i = 3 the record pays 3.00 baht and withholds 0.03.
        record.incomes.push_back(Income(100 * i, i));
        rows.records.push_back(record);
    }
    return rows;
}

// The signer's date feeds the filing day, month name and Buddhist year on every sheet and on the
// front page.
const AttachmentSignature kSigner{"นางสาวมาลี รักงาน", "ผู้จัดการฝ่ายบัญชี", Ymd(2026, 10, 7)};

// AttachmentAmount splits satang into comma-grouped baht and a two-digit satang part, and the sign
// rides on the baht. So -99905 gives "-999" and "05", not "05" negated. AttachmentDate writes
// day/month/year with 543 added to the year and returns empty for no date. AttachmentRate takes
// hundredths of a percent and drops trailing zeros: 150 gives "1.5" and 75 gives "0.75".
TEST(AttachmentText, AmountsDatesAndRates)
{
    EXPECT_EQ((BahtSatang{"0", "00"}), AttachmentAmount(Satang{0}));
    EXPECT_EQ((BahtSatang{"999", "05"}), AttachmentAmount(Satang{99905}));
    EXPECT_EQ((BahtSatang{"1,000", "00"}), AttachmentAmount(Satang{100000}));
    EXPECT_EQ((BahtSatang{"1,234,567", "89"}), AttachmentAmount(Satang{123456789}));
    // Seventeen nines in satang is the widest case shown: fifteen baht digits in five groups, plus
    // "99".
    EXPECT_EQ((BahtSatang{"999,999,999,999,999", "99"}), AttachmentAmount(Satang{99999999999999999}));
    EXPECT_EQ((BahtSatang{"-1,234", "56"}), AttachmentAmount(Satang{-123456}));
    EXPECT_EQ((BahtSatang{"-999", "05"}), AttachmentAmount(Satang{-99905}));
    EXPECT_EQ("05/09/2569", AttachmentDate(Ymd(2026, 9, 5)));
    EXPECT_EQ("", AttachmentDate(std::nullopt));
    EXPECT_EQ("3", AttachmentRate(300));
    EXPECT_EQ("1.5", AttachmentRate(150));
    EXPECT_EQ("0.75", AttachmentRate(75));
    EXPECT_EQ("12.34", AttachmentRate(1234));
}

// The size of onSheet is the expected sheet count, and each entry is how many payee slots that
// sheet fills.
struct SheetCase {
    const char* name;
    int payees;
    std::vector<int> onSheet; // payees on each sheet
};

TEST(AttachmentSheets, SixPayeesASheetWithTotalsAndTheGrandTotalOnTheLast)
{
    // The cases sit on the six-a-sheet boundary: 6 fills one sheet exactly, 7 spills a single
    // payee onto a second, and 13 needs a third.
    const SheetCase cases[] = {
        {"one payee", 1, {1}},
        {"a full sheet", 6, {6}},
        {"one over", 7, {6, 1}},
        {"thirteen", 13, {6, 6, 1}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms must paginate and total the same way, so each case runs once per form.
        for (const ReturnForm form : {ReturnForm::Pnd3, ReturnForm::Pnd53}) {
            const std::vector<Page> sheets = AttachmentSheets(Rows(form, c.payees), kSigner);
            ASSERT_EQ(c.onSheet.size(), sheets.size());
            // seq is not reset per sheet, because numbering runs across sheets. The second sheet
            // of "one over" must show 7.
            int seq = 0;
            for (std::size_t n = 0; n < sheets.size(); ++n) {
                const Page& page = sheets[n];
                EXPECT_EQ(std::to_string(n + 1), page.text("sheet.number"));
                EXPECT_EQ(std::to_string(sheets.size()), page.text("sheet.count"));
                std::int64_t baht = 0, satang = 0;
                // Every sheet has six payee slots. Slots past the sheet's count must read as empty
                // text, not be missing.
                for (int k = 1; k <= 6; ++k) {
                    const std::string seqText = page.text("payee" + std::to_string(k) + ".seq");
                    if (k <= c.onSheet[n]) {
                        ++seq;
                        EXPECT_EQ(std::to_string(seq), seqText);
                        // Record seq pays seq baht and withholds seq satang, so a sheet's sums
                        // follow from the seqs it shows. The second sheet of "thirteen" holds 7 to
                        // 12: 57 baht gives "57"/"00", and 57 satang gives "0"/"57".
                        baht += seq;
                        satang += seq;
                    } else {
                        EXPECT_EQ("", seqText);
                    }
                }
                const BahtSatang amount = AttachmentAmount(Satang{baht * 100});
                const BahtSatang tax = AttachmentAmount(Satang{satang});
                EXPECT_EQ(amount.baht, page.text("totals.amount"));
                EXPECT_EQ(amount.satang, page.text("totals.amount.satang"));
                EXPECT_EQ(tax.baht, page.text("totals.tax"));
                EXPECT_EQ(tax.satang, page.text("totals.tax.satang"));
                // The grand total belongs only on the last sheet. Earlier sheets must leave both
                // its label and its amounts empty.
                const bool last = n + 1 == sheets.size();
                EXPECT_EQ(last ? "รวมยอดเงินได้และภาษีที่นำส่งทั้งสิ้น" : "", page.text("grandTotal.label"));
                if (last) {
                    // The sum 1 + … + n is n(n+1)/2, widened to 64 bits before multiplying. For 13
                    // payees this is 91, so "91" baht of income and "0"/"91" of tax.
                    const std::int64_t all = std::int64_t{c.payees} * (c.payees + 1) / 2;
                    EXPECT_EQ(AttachmentAmount(Satang{all * 100}).baht, page.text("grandTotal.amount"));
                    EXPECT_EQ(AttachmentAmount(Satang{all}).baht, page.text("grandTotal.tax"));
                    EXPECT_EQ(AttachmentAmount(Satang{all}).satang, page.text("grandTotal.tax.satang"));
                } else {
                    EXPECT_EQ("", page.text("grandTotal.amount"));
                }
                // The field must hold the bare name; the parentheses are added to both sides of
                // the comparison.
                EXPECT_EQ("(นางสาวมาลี รักงาน)", "(" + page.text("signature.name") + ")");
                // The day is unpadded, the month is its Thai name, and the year is Buddhist; all
                // come from the signer's date.
                EXPECT_EQ("7", page.text("filing.day"));
                EXPECT_EQ("ตุลาคม", page.text("filing.month"));
                EXPECT_EQ("2569", page.text("filing.year"));
            }
        }
    }
}

TEST(AttachmentSheets, APayeeWithThreeIncomesFillsItsThreeLines)
{
    ReturnRows rows = Rows(ReturnForm::Pnd3, 1);
    // The rates follow from each pair: 3,703,704/123,456,789 is 3 %, 750/50,000 is 1.5 %, and
    // 10,000/1,000,000 is 1 %.
    rows.records[0].incomes = {Income(123456789, 3703704), Income(50000, 750), Income(1000000, 10000)};
    // Only the second income's type changes, which shows that lines are filled in the order of the
    // incomes.
    rows.records[0].incomes[1].incomeType = "ค่าโฆษณา";
    // The six-digit branch is printed into five boxes, so "000012" comes out as "00012" (checked
    // at the end).
    rows.settings.branch = "000012";
    const std::vector<Page> sheets = AttachmentSheets(rows, kSigner);
    ASSERT_EQ(1u, sheets.size());
    const Page& page = sheets[0];
    EXPECT_EQ("15/09/2569", page.text("payee1.line1.date"));
    EXPECT_EQ("1,234,567", page.text("payee1.line1.amount"));
    EXPECT_EQ("89", page.text("payee1.line1.amount.satang"));
    // 3,703,704 satang splits into "37,037" baht and "04" satang.
    EXPECT_EQ("37,037", page.text("payee1.line1.tax"));
    EXPECT_EQ("04", page.text("payee1.line1.tax.satang"));
    EXPECT_EQ("3", page.text("payee1.line1.rate"));
    EXPECT_EQ("ค่าโฆษณา", page.text("payee1.line2.incomeType"));
    EXPECT_EQ("1.5", page.text("payee1.line2.rate"));
    EXPECT_EQ("500", page.text("payee1.line2.amount"));
    EXPECT_EQ("10,000", page.text("payee1.line3.amount"));
    EXPECT_EQ("1", page.text("payee1.line3.rate"));
    // With one record, the second payee's lines stay empty.
    EXPECT_EQ("", page.text("payee2.line1.amount"));
    // 1,234,567.89 + 500.00 + 10,000.00 and 37,037.04 + 7.50 + 100.00
    EXPECT_EQ("1,245,067", page.text("totals.amount"));
    EXPECT_EQ("89", page.text("totals.amount.satang"));
    EXPECT_EQ("37,144", page.text("totals.tax"));
    EXPECT_EQ("54", page.text("totals.tax.satang"));
    // A person's title is joined to the first name with no space, and the surname gets its own
    // field. Companies differ, as the next test shows.
    EXPECT_EQ("นายสมชาย", page.text("payee1.name"));
    EXPECT_EQ("ใจดี", page.text("payee1.surname"));
    // The house number, street, sub-district, district, province and postal code are joined with
    // their labels on one line. For this province the labels are แขวง and เขต.
    EXPECT_EQ("เลขที่ 12 ถนนบางนา-ตราด แขวงบางนา เขตบางนา กรุงเทพมหานคร 10260", page.text("payee1.address"));
    std::string payer, payee, branch;
    // Numbers print one digit per box, so joining the thirteen boxes in order must give the whole
    // number back.
    for (int i = 1; i <= 13; ++i) {
        payer += page.text("payer.number.digit" + std::to_string(i));
        payee += page.text("payee1.number.digit" + std::to_string(i));
    }
    for (int i = 1; i <= 5; ++i)
        branch += page.text("payer.branch.digit" + std::to_string(i));
    EXPECT_EQ("0105561000003", payer);
    EXPECT_EQ("1103700123458", payee);
    EXPECT_EQ("00012", branch);
}

TEST(AttachmentSheets, CompaniesTakeTheirNameWholeAndTheAddressOnTwoLines)
{
    // A company's title and name go into the single name field with a space between them. The
    // third, empty name part adds nothing.
    ReturnRows rows = Rows(ReturnForm::Pnd53, 1);
    rows.records[0].payee.name = {"บริษัท", "ไทยพัฒนา จำกัด", ""};
    // Resetting the address drops the street that Rows set, so this address has a moo but no
    // street.
    rows.records[0].payee.address = {};
    rows.records[0].payee.address.houseNo = "99/1";
    rows.records[0].payee.address.moo = "4";
    rows.records[0].payee.address.tambon = "บ้านสวน";
    rows.records[0].payee.address.amphur = "เมืองชลบุรี";
    rows.records[0].payee.address.province = "ชลบุรี";
    rows.records[0].payee.address.postalCode = "20000";
    const Page page = AttachmentSheets(rows, kSigner).at(0);
    EXPECT_EQ("บริษัท ไทยพัฒนา จำกัด", page.text("payee1.name"));
    // With a moo and no street, line one holds only the house number and the moo. The rest moves
    // to the second line with the ตำบล, อำเภอ and จังหวัด labels.
    EXPECT_EQ("เลขที่ 99/1 หมู่ 4", page.text("payee1.address"));
    EXPECT_EQ("ตำบลบ้านสวน อำเภอเมืองชลบุรี จังหวัดชลบุรี 20000", page.text("payee1.address.line2"));
}

TEST(AttachmentSheets, ConditionThreePrintsAsTwoOnlyOnPnd53)
{
    // Each case sets one record's condition and reads the single printed box.
    struct Case {
        const char* name;
        ReturnForm form;
        int payerCondition;
        const char* printed;
    } const cases[] = {
        {"ภ.ง.ด.3 withheld", ReturnForm::Pnd3, 1, "1"},    {"ภ.ง.ด.3 always paid", ReturnForm::Pnd3, 2, "2"},
        {"ภ.ง.ด.3 paid once", ReturnForm::Pnd3, 3, "3"},   {"ภ.ง.ด.53 withheld", ReturnForm::Pnd53, 1, "1"},
        {"ภ.ง.ด.53 paid once", ReturnForm::Pnd53, 3, "2"}, {"no condition", ReturnForm::Pnd53, 0, ""},
    };
    // On ภ.ง.ด.3 the stored condition prints as it is. On ภ.ง.ด.53, 3 prints as 2, and a zero
    // condition prints nothing on either form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnRows rows = Rows(c.form, 1);
        rows.records[0].payerCondition = c.payerCondition;
        EXPECT_EQ(c.printed, AttachmentSheets(rows, kSigner).at(0).text("payee1.condition"));
    }
}

// Rows with no records give no sheets at all, rather than one empty sheet.
TEST(AttachmentSheets, NoRowsNoSheets) { EXPECT_TRUE(AttachmentSheets(Rows(ReturnForm::Pnd3, 0), kSigner).empty()); }

// ---- the layouts ----

struct FormCase {
    // Each form is paired with the file name of its blank PDF, which the rule comparison looks for
    // beside the test data.
    const char* name;
    ReturnForm form;
    const char* pdf;
};
const FormCase kForms[] = {
    {"ภ.ง.ด.3", ReturnForm::Pnd3, "pnd3-attachment.pdf"},
    {"ภ.ง.ด.53", ReturnForm::Pnd53, "pnd53-attachment.pdf"},
};

// The size is in thousandths of a millimetre: 297 × 210 mm, A4 lying across.
TEST(AttachmentLayout, NamesAreUniqueAndEveryElementLiesOnTheLandscapePaper)
{
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(f.name);
        const PageLayout layout = AttachmentLayout(f.form);
        EXPECT_EQ(297000, layout.width);
        EXPECT_EQ(210000, layout.height);
        // Inserting into the set returns false for a name already seen, so a repeated field name
        // fails the check.
        std::set<std::string_view> names;
        for (const PageElement& e : layout.elements) {
            SCOPED_TRACE(std::string(e.name));
            EXPECT_TRUE(names.insert(e.name).second);
            // The element's place on the paper and its size must stay within the paper on all four
            // sides.
            EXPECT_GE(layout.paperLeft(e), 0);
            EXPECT_GE(layout.paperTop(e), 0);
            EXPECT_LE(layout.paperLeft(e) + e.width, layout.width);
            EXPECT_LE(layout.paperTop(e) + e.height, layout.height);
        }
        // The fill's whole contract is on the page.
        const Page page(layout);
        // A page built on the bare layout must answer text() for the last field of each family:
        // the third line's tax satang of each of six payees, the thirteenth payer digit and the
        // fifth branch digit of the sixth payee.
        for (int n = 1; n <= 6; ++n)
            for (int k = 1; k <= 3; ++k)
                EXPECT_NO_THROW(page.text("payee" + std::to_string(n) + ".line" + std::to_string(k) + ".tax.satang"));
        EXPECT_NO_THROW(page.text("payer.number.digit13"));
        EXPECT_NO_THROW(page.text("payee6.branch.digit5"));
    }
}

// A straight rule on the paper, in thousandths of a millimetre.
struct Rule {
    // For a horizontal rule, at is its y and from/to run along x. For a vertical rule it is the
    // other way round.
    bool horizontal;
    double at, from, to;
};

// The rules the department's PDF strokes or fills, read from `mutool trace`:
// its form fields (drawn in plain black, or the red of the clear button) left
// out.
std::vector<Rule> OfficialRules(const std::string& pdf)
{
    // Output is read through a pipe, and stderr is discarded. If the pipe cannot be opened, the
    // empty result makes the test skip instead of fail.
    const std::string command = "mutool trace '" + pdf + "' 2>/dev/null";
    // pclose is the deleter, so the pipe is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string xml;
    char buffer[65536];
    // The loop reads in 64 KiB blocks until fread returns 0 at end of output.
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        xml.append(buffer, got);
    // attribute finds ` name="` and returns the text up to the next quote, or empty when the
    // attribute is absent. The offset + 3 skips the leading space, the '=' and the opening quote,
    // so for ` x="12"` it starts on the '1'.
    const auto attribute = [](const std::string& line, const std::string& name) -> std::string {
        const std::size_t at = line.find(" " + name + "=\"");
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + name.size() + 3;
        return line.substr(start, line.find('"', start) - start);
    };
    // A point is 1/72 inch, and 25.4 mm is 25,400 µm, so one point is about 352.78 µm.
    constexpr double kMicronsPerPoint = 25400.0 / 72;
    std::vector<Rule> rules;
    std::istringstream lines(xml);
    // These hold the path being read across lines: whether inside one, whether it is a fill,
    // whether to drop it, its transform, and its points grouped by subpath.
    bool inPath = false, fill = false, skip = false;
    double m[6] = {};
    std::vector<std::vector<std::pair<double, double>>> subpaths;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<stroke_path ") != std::string::npos || line.find("<fill_path ") != std::string::npos) {
            inPath = true;
            fill = line.find("<fill_path ") != std::string::npos;
            const std::string space = attribute(line, "colorspace"), colour = attribute(line, "color");
            // A path is dropped when its colourspace starts with DeviceCMYK or its colour is
            // exactly "1 0 0". The flag takes effect only when the path closes.
            skip = space.starts_with("DeviceCMYK") || colour == "1 0 0";
            // The six numbers are the affine matrix a b c d e f that maps the path's coordinates
            // onto the page at the moveto/lineto step.
            std::istringstream(attribute(line, "transform")) >> m[0] >> m[1] >> m[2] >> m[3] >> m[4] >> m[5];
            subpaths.clear();
            continue;
        }
        if (!inPath)
            continue;
        // A moveto opens a new subpath, and each lineto appends to the latest one.
        const bool move = line.find("<moveto ") != std::string::npos;
        if (move || line.find("<lineto ") != std::string::npos) {
            const double x = std::stod(attribute(line, "x")), y = std::stod(attribute(line, "y"));
            if (move)
                subpaths.emplace_back();
            // Each point is mapped as x' = a·x + c·y + e and y' = b·x + d·y + f, then converted
            // from points to micrometres.
            subpaths.back().emplace_back((m[0] * x + m[2] * y + m[4]) * kMicronsPerPoint,
                                         (m[1] * x + m[3] * y + m[5]) * kMicronsPerPoint);
        } else if (line.find("<closepath") != std::string::npos && !subpaths.empty() && !subpaths.back().empty()) {
            // Repeating the first point turns the closing edge into an ordinary segment for the
            // stroke case.
            subpaths.back().push_back(subpaths.back().front());
        } else if (line.find("<curveto") != std::string::npos && !subpaths.empty()) {
            // Clearing discards the points gathered so far in this subpath. Lines drawn after the
            // curve in the same subpath still count.
            subpaths.back().clear(); // the seal's circle: no rule
        } else if (line.find("</stroke_path>") != std::string::npos || line.find("</fill_path>") != std::string::npos) {
            // Rules are emitted only when the path ends, once all its subpaths are known.
            inPath = false;
            if (skip)
                continue;
            for (const auto& points : subpaths) {
                if (fill) {
                    // A filled bar thinner than a millimetre is a rule.
                    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
                    for (const auto& [x, y] : points) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
                    // A subpath emptied by a curve would keep the sentinels, so it is passed over.
                    if (!points.empty() && std::min(x1 - x0, y1 - y0) < 1000)
                        rules.push_back(x1 - x0 > y1 - y0 ? Rule{true, (y0 + y1) / 2, x0, x1}
                                                          : Rule{false, (x0 + x1) / 2, y0, y1});
                    continue;
                }
                // In a stroke, each segment whose ends differ by under 50 µm in y becomes a
                // horizontal rule, and otherwise under 50 µm in x a vertical one. Diagonals add
                // nothing.
                for (std::size_t i = 1; i < points.size(); ++i) {
                    const auto [ax, ay] = points[i - 1];
                    const auto [bx, by] = points[i];
                    if (std::abs(ay - by) < 50)
                        rules.push_back({true, ay, std::min(ax, bx), std::max(ax, bx)});
                    else if (std::abs(ax - bx) < 50)
                        rules.push_back({false, ax, std::min(ay, by), std::max(ay, by)});
                }
            }
        }
    }
    return rules;
}

// Our own layout's Line and Rectangle elements become rules in the same units; no other kind adds
// one. A Line at its Right edge is vertical, and any other Line is horizontal at its top or
// bottom. A Rectangle gives its four sides.
std::vector<Rule> LayoutRules(const PageLayout& layout)
{
    std::vector<Rule> rules;
    for (const PageElement& e : layout.elements) {
        const double left = layout.paperLeft(e), top = layout.paperTop(e);
        const double right = left + e.width, bottom = top + e.height;
        if (e.kind == ElementKind::Line) {
            if (e.edge == LineEdge::Right)
                rules.push_back({false, right, top, bottom});
            else
                rules.push_back({true, e.edge == LineEdge::Top ? top : bottom, left, right});
        } else if (e.kind == ElementKind::Rectangle) {
            rules.push_back({true, top, left, right});
            rules.push_back({true, bottom, left, right});
            rules.push_back({false, left, top, bottom});
            rules.push_back({false, right, top, bottom});
        }
    }
    return rules;
}

TEST(AttachmentLayout, EveryLongRuleOfTheOfficialFormIsDrawnWithinAMillimetre)
{
    // Official rules under 15 mm are not checked. Position and both ends are allowed 1 mm of
    // slack.
    constexpr double kLong = 15000, kNear = 1000;
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(f.name);
        // The form PDFs are looked for relative to the test data directory. If one is absent the
        // test skips rather than fails.
        const std::filesystem::path pdf = std::filesystem::path(TEST_DATA_DIR) / "../../../shared/forms" / f.pdf;
        if (!std::filesystem::exists(pdf))
            GTEST_SKIP() << "the department's form is not at " << pdf;
        const std::vector<Rule> official = OfficialRules(pdf.string());
        // An empty trace, from mutool being absent or failing, also skips.
        if (official.empty())
            GTEST_SKIP() << "mutool could not trace " << pdf;
        const std::vector<Rule> ours = LayoutRules(AttachmentLayout(f.form));
        int checked = 0;
        for (const Rule& rule : official) {
            if (rule.to - rule.from < kLong)
                continue;
            ++checked;
            // A match needs the same orientation, a position within 1 mm, and a span that covers
            // the official one less 1 mm at each end, so ours may run longer. An official rule at
            // y 50 mm from 10 to 100 mm matches ours at 50.8 mm from 9.5 to 120 mm.
            const bool drawn = std::any_of(ours.begin(), ours.end(), [&](const Rule& mine) {
                return mine.horizontal == rule.horizontal && std::abs(mine.at - rule.at) <= kNear
                       && mine.from <= rule.from + kNear && mine.to >= rule.to - kNear;
            });
            EXPECT_TRUE(drawn) << (rule.horizontal ? "horizontal at y " : "vertical at x ") << rule.at / 1000
                               << " mm from " << rule.from / 1000 << " to " << rule.to / 1000 << " mm";
        }
        // The frame, the payee rows and the columns, at the least.
        EXPECT_GT(checked, 30);
    }
}

// The stored name has a double space that the front page prints as one. The address string is
// split into building, floor, house number, street, sub-district, district, province (the short
// form printed in full) and postal code, as the expected texts show.
const CompanyProfile kPayer{"บริษัท  ทองไทยการพิมพ์ จำกัด",
                            "อาคารศรีจุลทรัพย์ ชั้น 12 เลขที่ 195 ถนนพระราม 1 แขวงรองเมือง เขตปทุมวัน กรุงเทพฯ 10330",
                            "0105561000003", ""};

// The front page must be upright and obey the same name and paper rules. It must also expose the
// fields the fill writes: twelve month marks, three section marks, four summary lines, and the
// payer and postal-code digits.
TEST(FrontPageLayout, NamesAreUniqueAndEveryElementLiesOnThePortraitPaper)
{
    for (const ReturnForm form : {ReturnForm::Pnd3, ReturnForm::Pnd53}) {
        SCOPED_TRACE(form == ReturnForm::Pnd3 ? "ภ.ง.ด.3" : "ภ.ง.ด.53");
        const PageLayout layout = FrontPageLayout(form);
        EXPECT_FALSE(layout.landscape());
        std::set<std::string_view> names;
        for (const PageElement& e : layout.elements) {
            SCOPED_TRACE(std::string(e.name));
            EXPECT_TRUE(names.insert(e.name).second);
            EXPECT_GE(layout.paperLeft(e), 0);
            EXPECT_GE(layout.paperTop(e), 0);
            EXPECT_LE(layout.paperLeft(e) + e.width, layout.width);
            EXPECT_LE(layout.paperTop(e) + e.height, layout.height);
        }
        const Page page(layout);
        for (int n = 1; n <= 12; ++n)
            EXPECT_NO_THROW(page.text("month" + std::to_string(n) + ".mark"));
        for (int n = 1; n <= 3; ++n)
            EXPECT_NO_THROW(page.text("section" + std::to_string(n) + ".mark"));
        for (int n = 1; n <= 4; ++n)
            EXPECT_NO_THROW(page.text("summary.line" + std::to_string(n) + ".amount.satang"));
        EXPECT_NO_THROW(page.text("payer.number.digit13"));
        EXPECT_NO_THROW(page.text("payer.postalCode.digit5"));
    }
}

TEST(FrontPage, FillsEachBoxAndLineOfTheForm)
{
    // Seven payees of 1 to 7 baht, withholding 1 to 7 satang: 28 baht of
    // income and 28 satang of tax on two ใบแนบ sheets. Every variable of the
    // page not in the table stays empty.
    struct Case {
        // The fields below are fed into the filing and settings of seven-payee rows. differs
        // overrides or adds to the common texts.
        const char* name;
        ReturnForm form;
        unsigned month;
        int additional;
        std::int64_t surcharge;
        std::array<bool, 3> sections;
        std::map<std::string, std::string> differs; // from the common texts below
    };
    const std::map<std::string, std::string> common = {
        {"payer.number.digit1", "0"},
        {"payer.number.digit2", "1"},
        {"payer.number.digit3", "0"},
        {"payer.number.digit4", "5"},
        {"payer.number.digit5", "5"},
        {"payer.number.digit6", "6"},
        {"payer.number.digit7", "1"},
        {"payer.number.digit8", "0"},
        {"payer.number.digit9", "0"},
        {"payer.number.digit10", "0"},
        {"payer.number.digit11", "0"},
        {"payer.number.digit12", "0"},
        {"payer.number.digit13", "3"},
        {"payer.branch.digit1", "0"},
        {"payer.branch.digit2", "0"},
        {"payer.branch.digit3", "0"},
        {"payer.branch.digit4", "1"},
        {"payer.branch.digit5", "2"},
        {"payer.name", "บริษัท ทองไทยการพิมพ์ จำกัด"},
        {"payer.building", "ศรีจุลทรัพย์"},
        {"payer.floor", "12"},
        {"payer.houseNo", "195"},
        {"payer.street", "พระราม 1"},
        {"payer.tambon", "รองเมือง"},
        {"payer.amphur", "ปทุมวัน"},
        {"payer.province", "กรุงเทพมหานคร"},
        {"payer.postalCode.digit1", "1"},
        {"payer.postalCode.digit2", "0"},
        {"payer.postalCode.digit3", "3"},
        {"payer.postalCode.digit4", "3"},
        {"payer.postalCode.digit5", "0"},
        {"year", "2569"},
        {"filing.normal.mark", "X"},
        {"section1.mark", "X"},
        {"attachment.mark", "X"},
        {"attachment.payees", "7"},
        {"attachment.sheets", "2"},
        {"summary.line1.amount", "28"},
        {"summary.line1.amount.satang", "00"},
        {"summary.line2.amount", "0"},
        {"summary.line2.amount.satang", "28"},
        {"summary.line3.amount", "0"},
        {"summary.line3.amount.satang", "00"},
        {"summary.line4.amount", "0"},
        {"summary.line4.amount.satang", "28"},
        {"signature.name", "นางสาวมาลี รักงาน"},
        {"signature.position", "ผู้จัดการฝ่ายบัญชี"},
        {"filing.day", "7"},
        {"filing.month", "ตุลาคม"},
        {"filing.year", "2569"},
    };
    const Case cases[] = {
        {"ภ.ง.ด.3, normal filing of September",
         ReturnForm::Pnd3,
         9,
         0,
         0,
         {true, false, false},
         {{"month9.mark", "X"}}},
        {"ภ.ง.ด.53, normal filing of January",
         ReturnForm::Pnd53,
         1,
         0,
         0,
         {true, false, false},
         {{"month1.mark", "X"}}},
        {"ภ.ง.ด.53, third additional filing of December with a surcharge and two sections",
         ReturnForm::Pnd53,
         12,
         3,
         1250,
         {true, false, true},
         {{"month12.mark", "X"},
          {"filing.normal.mark", ""},
          {"filing.additional.mark", "X"},
          {"filing.additional.number", "3"},
          {"section3.mark", "X"},
          {"summary.line3.amount", "12"},
          {"summary.line3.amount.satang", "50"},
          {"summary.line4.amount", "12"},
          {"summary.line4.amount.satang", "78"}}},
        {"ภ.ง.ด.3, the other two sections only",
         ReturnForm::Pnd3,
         9,
         0,
         0,
         {false, true, true},
         {{"month9.mark", "X"}, {"section1.mark", ""}, {"section2.mark", "X"}, {"section3.mark", "X"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven payees fill two sheets, which gives the "7" and "2" in the common texts.
        ReturnRows rows = Rows(c.form, 7);
        rows.filing.month = std::chrono::year{2026} / std::chrono::month{c.month};
        rows.filing.additional = c.additional;
        rows.filing.surcharge = Satang{c.surcharge};
        // The six-digit branch fills the five boxes as 0, 0, 0, 1, 2.
        rows.settings.branch = "000012";
        rows.settings.sections = c.sections;
        const Page page = FrontPage(rows, kPayer, kSigner);
        std::map<std::string, std::string> expected = common;
        for (const auto& [name, text] : c.differs)
            expected[name] = text;
        // Every variable element is read by index and compared, so a text the fill writes where
        // none is expected also fails.
        for (std::size_t i = 0; i < page.elements().size(); ++i) {
            const PageElement& e = page.elements()[i];
            if (e.kind != ElementKind::Variable)
                continue;
            SCOPED_TRACE(std::string(e.name));
            const auto found = expected.find(std::string(e.name));
            EXPECT_EQ(found == expected.end() ? "" : found->second, page.textAt(i));
        }
    }
}

TEST(FrontPage, ASurchargeBeyondWhatATotalHoldsIsRefused)
{
    ReturnRows rows = Rows(ReturnForm::Pnd53, 1);
    // Adding even the one record's single satang of tax to this surcharge exceeds the 64-bit
    // range, and FrontPage must throw Error instead of printing a total.
    rows.filing.surcharge = Satang{std::numeric_limits<std::int64_t>::max()};
    EXPECT_THROW(FrontPage(rows, kPayer, kSigner), Error);
}

TEST(ReturnPages, TheFrontPageThenTheSheets)
{
    // No records gives no pages at all, not even a front page.
    EXPECT_TRUE(ReturnPages(Rows(ReturnForm::Pnd3, 0), kPayer, kSigner).empty());
    const ReturnRows rows = Rows(ReturnForm::Pnd53, 13);
    const std::vector<Page> pages = ReturnPages(rows, kPayer, kSigner);
    const std::vector<Page> sheets = AttachmentSheets(rows, kSigner);
    ASSERT_EQ(sheets.size() + 1, pages.size());
    // Equal data() pointers mean page 0 uses the very element storage that FrontPageLayout
    // returns, not an equal copy.
    EXPECT_EQ(FrontPageLayout(ReturnForm::Pnd53).elements.data(), pages[0].layout().elements.data());
    EXPECT_EQ("3", pages[0].text("attachment.sheets"));
    for (std::size_t n = 0; n < sheets.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sheets[n].layout().elements.data(), pages[n + 1].layout().elements.data());
        // Pages after the first are the sheets in order, so each sheet number lines up with page n
        // + 1.
        EXPECT_EQ(sheets[n].text("sheet.number"), pages[n + 1].text("sheet.number"));
    }
}

TEST(ReturnPages, CutTextsAreNamedOnTheFrontPageAndOnEachSheet)
{
    ReturnRows rows = Rows(ReturnForm::Pnd53, 7);
    // The message about a cut payee text names the record by this field.
    rows.records[6].payeeName = "บริษัท ตัวอย่าง จำกัด";
    // Page 0 is the front page, and each cut field there yields one message naming the form and
    // the field's meaning.
    EXPECT_EQ((std::vector<std::string>{"ภ.ง.ด.53 หน้าแบบ: ชื่อผู้มีหน้าที่หักภาษียาวเกินช่อง พิมพ์ได้เพียงส่วนต้น",
                                        "ภ.ง.ด.53 หน้าแบบ: ที่อยู่ผู้มีหน้าที่หักภาษียาวเกินช่อง พิมพ์ได้เพียงส่วนต้น"}),
              CutReturnLines(rows, 0, {"payer.name", "payer.street"}));
    // Page 2 is the second ใบแนบ sheet, whose first payee is the seventh.
    EXPECT_EQ((std::vector<std::string>{"1/7 บริษัท ตัวอย่าง จำกัด: ที่อยู่ยาวเกินช่องในใบแนบ พิมพ์ได้เพียงส่วนต้น"}),
              CutReturnLines(rows, 2, {"payee1.address"}));
}

} // namespace
} // namespace mervane
