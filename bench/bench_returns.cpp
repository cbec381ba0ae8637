// The monthly return on a register that holds a month of 5,000 ภ.ง.ด.53
// certificates of one payer (834 sheets of ใบแนบ):
//   WholeReturn          read from the register, the rows, their checks, the
//                        text file and the ใบแนบ PDF written
//   ...Parts             the same road a step at a time, to see where it goes
//   OpenReturnWindow     the return window made, filled on that month, on
//                        screen and painted once
// The register is built once in $TMPDIR/mervane-bench-returns-<schema>/ and
// reused by later runs. Run offscreen (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_register_file.h"
#include "register/Register.h"
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#include "returns/ReturnAttachment.h"
#include "returns/ReturnFile.h"
#include "ui/ReturnWindow.h"
#include "workflow/MonthlyReturn.h"

namespace {

using namespace mervane;

constexpr int kCertificates = 5000;
constexpr std::chrono::year_month kMonth = std::chrono::year{2026} / std::chrono::month{9};
// The payer of every certificate and of the return; the same profile is passed to LoadReturnSource
// and used for the signature.
const CompanyProfile kPayer{"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม แขวงสีลม เขตบางรัก กรุงเทพมหานคร 10500", "0105561000003", ""};

std::chrono::year_month_day ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// A 13-digit number whose last digit checks, from its first twelve.
std::string checked(long long twelve)
{
    std::string digits = std::to_string(twelve);
    // Pads to twelve digits with leading zeros; `twelve` must have at most twelve digits.
    digits.insert(0, 12 - digits.size(), '0');
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[static_cast<std::size_t>(i)] - '0') * (13 - i);
    // For 10553800000, padded to 010553800000, the sum is 12+50+45+24+56 = 187, and 187 % 11 = 0,
    // so the check digit is (11 - 0) % 10 = 1.
    return digits + std::to_string((11 - sum % 11) % 10);
}

// A payee of its own per certificate, its name and address to split, two
// income lines paid on days over the month.
IssuedCertificate certificate(int n)
{
    IssuedCertificate issued;
    Certificate& c = issued.certificate;
    // n = 0 gives book 1, run 1; n = 999 gives book 1, run 1000; n = 1000 gives book 2, run 1. The
    // 5,000 certificates span books 1 to 5.
    c.BookNo = 1 + n / 1000;
    c.RunNo = 1 + n % 1000;
    c.PayeeName = "บริษัท ตัวอย่างขนส่ง " + std::to_string(n) + " จำกัด";
    c.PayeeAddress = std::to_string(1 + n % 999) + " ซอยสุขุมวิท " + std::to_string(1 + n % 71)
                     + " ถนนพระราม 9 แขวงห้วยขวาง เขตห้วยขวาง กรุงเทพมหานคร 10310";
    // Each n below 5,000 adds at most four digits to the base, so the argument keeps to twelve
    // digits and every payee gets a tax number of its own.
    c.PayeeTaxNo = checked(10553800000LL + n);
    // Days run from 1 to 30, which September has in full.
    const unsigned day = 1 + static_cast<unsigned>(n % 30);
    c.DateOut = ymd(2026, 9, day);
    c.TaxType = 7;
    // Alternates between conditions 1 and 2.
    c.PayerCondition = 1 + n % 2;
    // The tax is (n % 1000) / 100.0 added to 250. For n = 1234 the amount is 25234 and the tax
    // 252.34.
    c.slot(14) = {c.DateOut, 25000.0 + n % 1000, 250.0 + n % 1000 / 100.0, "ค่าขนส่ง"};
    // The second line falls seven days after the first, wrapped within 1 to 30: day 23 gives day
    // 1, and day 30 gives day 8.
    c.slot(15) = {ymd(2026, 9, 1 + (day + 7) % 30), 10000.0, 500.0, "ค่าเช่าอาคาร"};
    issued.payer = kPayer;
    issued.taxInWords = "-";
    return issued;
}

CertificateRegister& benchRegister() { return mervane::bench::BenchRegister("returns", kCertificates, certificate); }

ReturnFiling filing()
{
    ReturnFiling f;
    f.form = ReturnForm::Pnd53;
    f.month = kMonth;
    return f;
}

ReturnSource source()
{
    // Reads the register on every call, so benchmarks that call source() inside their loop also
    // time the load.
    ReturnSource s = LoadReturnSource(benchRegister(), kPayer, filing());
    s.settings.userId = "REG0001";
    return s;
}

// Signed by the payer in the month after the return's month.
AttachmentSignature signature() { return {kPayer.Name, "กรรมการผู้จัดการ", ymd(2026, 10, 7)}; }

void WholeReturn(benchmark::State& state)
{
    // Makes sure the register exists before the loop, so that building it is never timed.
    benchRegister();
    // Each iteration overwrites the same two files, and the folder is removed when the function
    // returns.
    QTemporaryDir out;
    const std::string text = out.filePath(QStringLiteral("return.txt")).toStdString();
    const QString pdf = out.filePath(QStringLiteral("return.pdf"));
    std::size_t sheets = 0;
    for (auto _ : state) {
        const ReturnRows rows = BuildReturnRows(source());
        // A month that fails its checks ends the run, so rows that are not valid are never timed
        // as written.
        if (!CheckReturn(rows).empty()) {
            state.SkipWithError("the month fails its checks");
            return;
        }
        SaveReturnText(text, rows);
        std::vector<Page> pages = AttachmentSheets(rows, signature());
        SaveSheetsPdf(pdf, pages, QString::fromStdString(AttachmentTitle(filing())));
        // The sheet count from the last iteration is the one reported.
        sheets = pages.size();
    }
    state.counters["sheets"] = static_cast<double>(sheets);
}
BENCHMARK(WholeReturn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void LoadFromRegister(benchmark::State& state)
{
    benchRegister();
    for (auto _ : state)
        benchmark::DoNotOptimize(source());
}
BENCHMARK(LoadFromRegister)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void RowsAndChecks(benchmark::State& state)
{
    // The source is loaded once, outside the loop, so only building the rows and checking them is
    // timed.
    const ReturnSource s = source();
    for (auto _ : state) {
        const ReturnRows rows = BuildReturnRows(s);
        benchmark::DoNotOptimize(CheckReturn(rows));
    }
}
BENCHMARK(RowsAndChecks)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void TextFile(benchmark::State& state)
{
    // The rows are built before the loop, so only writing the text file is timed.
    const ReturnRows rows = BuildReturnRows(source());
    QTemporaryDir out;
    const std::string text = out.filePath(QStringLiteral("return.txt")).toStdString();
    for (auto _ : state)
        SaveReturnText(text, rows);
}
BENCHMARK(TextFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void AttachmentFill(benchmark::State& state)
{
    const ReturnRows rows = BuildReturnRows(source());
    for (auto _ : state)
        benchmark::DoNotOptimize(AttachmentSheets(rows, signature()));
}
BENCHMARK(AttachmentFill)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void AttachmentPdf(benchmark::State& state)
{
    // The pages are filled before the loop; only writing the PDF is timed.
    const std::vector<Page> pages = AttachmentSheets(BuildReturnRows(source()), signature());
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("return.pdf"));
    for (auto _ : state)
        SaveSheetsPdf(pdf, pages, QStringLiteral("ใบแนบ ภ.ง.ด.53"));
}
BENCHMARK(AttachmentPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void OpenReturnWindow(benchmark::State& state)
{
    CertificateRegister& reg = benchRegister();
    for (auto _ : state) {
        // A new window per iteration, so every pass times a first opening.
        ReturnWindow window(nullptr, reg, [] { return kPayer; });
        window.choose(ReturnForm::Pnd53, kMonth);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window never came on screen");
        // Handles pending events so that the table filled by choose() is laid out before the
        // paint.
        QApplication::processEvents();
        if (auto* table = window.findChild<QTableView*>(QStringLiteral("returnRows")))
            table->viewport()->repaint();
        // Reading the row count keeps the filled rows observable to the benchmark.
        benchmark::DoNotOptimize(window.rows().records.size());
        state.PauseTiming();
        // The window's going is not part of its opening.
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenReturnWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is only a default; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fonts are loaded once, before any benchmark runs, so loading them is not timed.
    LoadPageFonts();
    // QApplication takes the arguments first and removes the ones it handles, so the benchmark
    // library sees only its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
