// The register with 100,000 certificates in it: recording one more as the
// print command does, and the searches the register window runs as the clerk
// types. The register is built once per run in a temporary folder.
//
//   build/bench_register --benchmark_repetitions=5 --benchmark_report_aggregates_only
//   MERVANE_BENCH_REGISTER=/tmp/r.sqlite build/bench_register   (keeps the register)
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "register/Register.h"
#include "register_certificates.h"

namespace {

using namespace mervane;

constexpr int kCertificates = 100000;

// Payees come back: a few thousand of them over the 100,000 certificates.
IssuedCertificate Sample(int n)
{
    static const char* const kKinds[] = {"บริษัท", "ห้างหุ้นส่วนจำกัด", "นาย", "นางสาว", "ร้าน"};
    static const char* const kNames[] = {"สยามการค้า",   "รุ่งเรืองกิจ", "ศรีสุข",  "ทองดี",         "เจริญพาณิชย์",
                                         "มั่นคงวิศวกรรม", "ใจดี",      "สมบูรณ์", "Acme Trading", "Nordic Supply"};
    const int payee = n % 3000;
    IssuedCertificate i = testing::SmallIssued(1 + n / 10000, n % 10000 + 1,
                                               std::string(kKinds[payee % 5]) + " " + kNames[payee / 5 % 10] + " "
                                                   + std::to_string(payee));
    i.certificate.PayeeTaxNo = std::to_string(1000000000000LL + payee * 7919LL);
    i.certificate.DateOut = testing::Ymd(2020 + n / 20000, static_cast<unsigned>(n % 12 + 1), 15);
    i.certificate.TaxType = n % 7 + 1;
    i.certificate.slot(2) = {testing::Ymd(2024, 3, 1), 1000.0 + n % 977, 30.0, {}};
    return i;
}

// MERVANE_BENCH_REGISTER names a register file to keep between runs: built
// when it is missing, reused as it is otherwise.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<CertificateRegister> reg;
    int next = kCertificates;
    Fixture()
    {
        const QString kept = qEnvironmentVariable("MERVANE_BENCH_REGISTER");
        const QString path = kept.isEmpty() ? dir.path() + "/register.sqlite" : kept;
        const bool build = !QFile::exists(path);
        reg = std::make_unique<CertificateRegister>(path.toStdString());
        if (!build)
            return;
        std::vector<IssuedCertificate> batch;
        for (int n = 0; n < kCertificates; ++n) {
            batch.push_back(Sample(n));
            if (batch.size() == 5000) {
                reg->recordAll(batch);
                batch.clear();
            }
        }
    }
};

Fixture& Register()
{
    static Fixture fixture;
    return fixture;
}

void BM_RecordOne(benchmark::State& state)
{
    Fixture& f = Register();
    for (auto _ : state) {
        IssuedCertificate i = Sample(f.next);
        i.certificate.BookNo = 900 + f.next / 10000;
        ++f.next;
        benchmark::DoNotOptimize(f.reg->record(i));
    }
}
BENCHMARK(BM_RecordOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordSameAgain(benchmark::State& state)
{
    Fixture& f = Register();
    const IssuedCertificate i = Sample(4242);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.reg->record(i));
}
BENCHMARK(BM_RecordSameAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void Search(benchmark::State& state, const RegisterFilter& filter)
{
    Fixture& f = Register();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto found = f.reg->search(filter);
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

RegisterFilter Text(const std::string& text)
{
    RegisterFilter f;
    f.text = text;
    return f;
}

// The first keystroke matches thousands: the list fills from the newest.
BENCHMARK_CAPTURE(Search, first_keystroke, Text("ส"))->Unit(benchmark::kMillisecond)->UseRealTime();
// A word that a fifth of the payees' names hold.
BENCHMARK_CAPTURE(Search, common_word, Text("บริษัท"))->Unit(benchmark::kMillisecond)->UseRealTime();
// A name typed on: a few dozen certificates among 100,000.
BENCHMARK_CAPTURE(Search, payee_name, Text("สยามการค้า 120"))->Unit(benchmark::kMillisecond)->UseRealTime();
// Nothing matches: every row is looked at.
BENCHMARK_CAPTURE(Search, no_match, Text("ไม่มีผู้ใดชื่อนี้"))->Unit(benchmark::kMillisecond)->UseRealTime();
// Two letters are too few for the trigram index: the worst case reads every
// certificate when they match none.
BENCHMARK_CAPTURE(Search, two_letters_no_match, Text("Qz"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Search, tax_number, Text("100000791"))->Unit(benchmark::kMillisecond)->UseRealTime();

RegisterFilter MonthAndForm()
{
    RegisterFilter f;
    f.month = std::chrono::year{2022} / std::chrono::March;
    f.taxType = 3;
    f.statuses = {RegisterStatus::Issued};
    return f;
}
BENCHMARK_CAPTURE(Search, month_form_status, MonthAndForm())->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Payees(benchmark::State& state)
{
    Fixture& f = Register();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.reg->payees("สยาม", 50));
}
BENCHMARK(BM_Payees)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening checks the whole file (quick_check) before anything else.
void BM_Open(benchmark::State& state)
{
    Fixture& f = Register();
    for (auto _ : state)
        CertificateRegister reg(f.reg->path());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
