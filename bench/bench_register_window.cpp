// The register window on a register of 100,000 certificates:
//   OpenRegisterWindow   the window made, listed and on screen, painted once
//   SearchKeystroke/...  one key in the search box until the list shows the
//                        new result, painted: a key that still matches every
//                        certificate, one that narrows to a tenth, and one
//                        that narrows to a single payee's hundred
// The register is built once in $TMPDIR/mervane-bench-register-<schema>/ and
// reused by later runs. Run offscreen (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_register_file.h"
#include "register/Register.h"
#include "ui/RegisterWindow.h"
#include "ui/WindowBuilder.h"

namespace {

using namespace mervane;

constexpr int kCertificates = 100000;

std::chrono::year_month_day ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// Names and numbers of their own per payee, a thousand payees, two or three
// lines a certificate, dates over two years.
IssuedCertificate certificate(int n)
{
    IssuedCertificate issued;
    Certificate& c = issued.certificate;
    c.BookNo = 1 + n / 1000;
    c.RunNo = 1 + n % 1000;
    const int payee = n % 1000;
    c.PayeeName = "บริษัท ลูกค้า " + std::to_string(payee) + " จำกัด";
    c.PayeeAddress = std::to_string(payee) + " ถนนสุขุมวิท กรุงเทพมหานคร";
    c.PayeeTaxNo = "0105" + std::to_string(500000000 + payee);
    c.DateOut = ymd(2025 + n % 2, 1 + static_cast<unsigned>(n % 12), 1 + static_cast<unsigned>(n % 28));
    c.TaxType = 1 + n % 7;
    c.PayerCondition = 1;
    c.slot(1) = {c.DateOut, 15000.0 + n % 100, 450.0, {}};
    c.slot(2) = {c.DateOut, 2000.0, 60.0, {}};
    if (n % 3 == 0)
        c.slot(15) = {c.DateOut, 500.0, 15.0, "ค่าบริการ"};
    issued.payer = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", ""};
    const std::int64_t amount = (15000 + n % 100 + 2000 + (n % 3 == 0 ? 500 : 0)) * 100;
    const std::int64_t tax = (450 + 60 + (n % 3 == 0 ? 15 : 0)) * 100;
    issued.amountTotal = Satang{amount};
    issued.taxTotal = Satang{tax};
    issued.taxInWords = "ห้าร้อยบาทถ้วน";
    return issued;
}

// The window as the main window makes it: the current payer's certificates,
// which are all of them here.
std::string currentPayer() { return "0105500000001"; }

CertificateRegister& benchRegister() { return mervane::bench::BenchRegister("register", kCertificates, certificate); }

// Until everything posted has run and the list has painted.
void settle(QWidget* window)
{
    QApplication::processEvents();
    if (auto* list = window->findChild<QTableView*>(QStringLiteral("registerList")))
        list->viewport()->repaint();
}

void OpenRegisterWindow(benchmark::State& state)
{
    CertificateRegister& reg = benchRegister();
    for (auto _ : state) {
        RegisterWindow window(nullptr, reg, currentPayer);
        window.showAndRefresh();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window never came on screen");
        settle(&window);
        benchmark::DoNotOptimize(window.model().rowCount());
        state.PauseTiming();
        // The window's going is not part of its opening.
        window.hide();
        state.ResumeTiming();
    }
}

// One key in the search box, alternately typed and taken back; `start` is
// what the box holds before it.
void SearchKeystroke(benchmark::State& state, const char* start, Qt::Key key)
{
    CertificateRegister& reg = benchRegister();
    RegisterWindow window(nullptr, reg, currentPayer);
    window.showAndRefresh();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window never came on screen");
        return;
    }
    auto* search = Child<QLineEdit>(&window, "registerSearch");
    search->setText(QString::fromUtf8(start));
    search->setFocus();
    settle(&window);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(search, typed ? Qt::Key_Backspace : key);
        settle(&window);
        typed = !typed;
        benchmark::DoNotOptimize(window.model().rowCount());
    }
    state.counters["rows"] = window.model().rowCount();
}

BENCHMARK(OpenRegisterWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK_CAPTURE(SearchKeystroke, every_row_still_matches, "", Qt::Key_0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK_CAPTURE(SearchKeystroke, narrowed_to_a_tenth, "0105500000", Qt::Key_7)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
// Fewer rows than a page: the search reads the whole register to find them.
BENCHMARK_CAPTURE(SearchKeystroke, narrowed_to_one_payee, "010550000099", Qt::Key_9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
