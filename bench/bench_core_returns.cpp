/*
 * Times turning one month's return source of 5,000 certificates into return file text. The source
 * is built once, outside the timed loop. Each iteration then runs BuildReturnRows and
 * ReturnFileText, so both steps are measured together.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "returns/ReturnFile.h"
#include "returns/ReturnRows.h"

namespace {

using namespace mervane;

// A month of 5,000 ภ.ง.ด.53 certificates of one payer, two lines each, with
// the split of every payee's name and address to do.
ReturnSource MonthOfCertificates()
{
    ReturnSource source;
    source.filing.form = ReturnForm::Pnd53;
    source.filing.month = std::chrono::year{2026} / std::chrono::month{9};
    source.payer = {"บริษัท ผู้จ่าย จำกัด", "", "0105561000003", ""};
    source.settings.userId = "REG0001";
    for (int run = 1; run <= 5000; ++run) {
        Certificate c;
        // Book numbers step every thousand runs: runs 1 to 999 go in book 1, run 1000 in book 2,
        // and run 5000 in book 6.
        c.BookNo = 1 + run / 1000;
        c.RunNo = run;
        c.PayeeName = "บริษัท ตัวอย่างขนส่ง " + std::to_string(run) + " จำกัด";
        c.PayeeAddress = "999 ซอยสุขุมวิท 21 ถนนพระราม 9 แขวงห้วยขวาง เขตห้วยขวาง กรุงเทพมหานคร 10310";
        c.PayeeTaxNo = "0105538123455";
        c.DateOut = std::chrono::year{2026} / std::chrono::month{9} / std::chrono::day{15};
        c.TaxType = 7;
        c.PayerCondition = 1;
        c.slot(14) = {c.DateOut, 25000.0, 250.0, "ค่าขนส่ง"};
        c.slot(15) = {c.DateOut, 10000.0, 500.0, "ค่าเช่าอาคาร"};
        source.certificates.push_back(c);
    }
    return source;
}

void BM_ReturnTextOfAMonth(benchmark::State& state)
{
    // Built before the loop, so its 5,000 string builds are not timed.
    const ReturnSource source = MonthOfCertificates();
    for (auto _ : state) {
        std::string text = ReturnFileText(BuildReturnRows(source));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReturnTextOfAMonth)->Unit(benchmark::kMillisecond);

} // namespace
