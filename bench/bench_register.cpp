// The register with a million certificates in it: opening it and recording
// one more as the print command does, and the searches the register window
// runs as the clerk types. Building the register takes minutes, so it is kept
// under the build tree and reused by the next run.
//
//   build/bench_register --benchmark_repetitions=5 --benchmark_report_aggregates_only
//   MERVANE_BENCH_REGISTER_SIZE=100000 build/bench_register   (a smaller register; 0 runs nothing)
//   MERVANE_BENCH_REGISTER=/tmp/r.sqlite build/bench_register   (the register's file or URL)
//
// bench_register_server runs the same on a PostgreSQL server, by default with
// 100,000 certificates: in the database mervane_bench_<size> of the server
// that MERVANE_TEST_POSTGRES names (scripts/start-postgres.sh), made and
// filled when missing. Without a server it runs nothing.
//
//   eval "$(scripts/start-postgres.sh)"; build/bench_register_server
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#ifdef MERVANE_BENCH_SERVER
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

#include "register/PostgresBackend.h"
#endif

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "register/Register.h"
#include "register_certificates.h"

namespace {

using namespace mervane;

int Certificates()
{
    static const int count = [] {
        const char* size = std::getenv("MERVANE_BENCH_REGISTER_SIZE");
#ifdef MERVANE_BENCH_SERVER
        return size && *size ? std::atoi(size) : 100000;
#else
        return size && *size ? std::atoi(size) : 1000000;
#endif
    }();
    return count;
}

// Payees come back: a few thousand of them over all the certificates.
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

#ifdef MERVANE_BENCH_SERVER
// The server's database for this size, made when it is missing; none without
// a server.
QString ServerRegister()
{
    const std::string server = qEnvironmentVariable("MERVANE_TEST_POSTGRES").toStdString();
    if (server.empty())
        return {};
    PostgresUrl url = ParsePostgresUrl(server);
    const QString name = QString("mervane_bench_%1").arg(Certificates());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
        db.setHostName(QString::fromStdString(url.host));
        db.setPort(url.port);
        db.setUserName(QString::fromStdString(url.user));
        if (url.password)
            db.setPassword(QString::fromStdString(*url.password));
        db.setDatabaseName(QString::fromStdString(url.database));
        if (!db.open()) {
            std::fprintf(stderr, "bench_register_server: %s\n", qPrintable(db.lastError().text()));
            std::exit(1);
        }
        QSqlQuery q(db);
        q.exec(QString("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name));
        if (!q.next())
            q.exec("CREATE DATABASE " + name);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-admin");
    url.database = name.toStdString();
    std::string text = url.shown();
    if (url.password)
        text.insert(text.find('@'), ":" + *url.password);
    return QString::fromStdString(text);
}
#endif

// The register's file, one for each size: built when it is empty, reused
// as it is otherwise, with what earlier runs recorded in it.
QString RegisterPath()
{
    const QString kept = qEnvironmentVariable("MERVANE_BENCH_REGISTER");
    if (!kept.isEmpty())
        return kept;
#ifdef MERVANE_BENCH_SERVER
    static const QString server = ServerRegister();
    return server;
#else
    return QString(MERVANE_BENCH_CACHE_DIR "/bench-register-%1.sqlite").arg(Certificates());
#endif
}

struct Fixture {
    std::unique_ptr<CertificateRegister> reg;
    // Past every number that earlier runs recorded, so that each recording
    // is a new certificate and never a reprint.
    std::int64_t next = 0;
    Fixture()
    {
        const QString path = RegisterPath();
        reg = std::make_unique<CertificateRegister>(path.toStdString());
        RegisterFilter newest;
        newest.limit = 1;
        if (reg->search(newest).empty())
            fill();
        const auto rows = reg->search(newest);
        next = rows.empty() ? 0 : rows.front().id;
    }
    void fill()
    {
        std::vector<IssuedCertificate> batch;
        for (int n = 0; n < Certificates(); ++n) {
            batch.push_back(Sample(n));
            if (batch.size() == 5000) {
                reg->recordAll(batch);
                batch.clear();
            }
        }
        if (!batch.empty())
            reg->recordAll(batch);
    }
    // A certificate in a book of its own, after all the others.
    IssuedCertificate nextNew()
    {
        IssuedCertificate i = Sample(static_cast<int>(next % 1000000));
        i.certificate.BookNo = static_cast<std::int32_t>(100000 + next / 10000);
        i.certificate.RunNo = static_cast<std::int32_t>(next % 10000 + 1);
        ++next;
        return i;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(f.reg->record(f.nextNew()));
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
// A name typed on: a few hundred certificates among a million.
BENCHMARK_CAPTURE(Search, payee_name, Text("สยามการค้า 120"))->Unit(benchmark::kMillisecond)->UseRealTime();
// Nothing matches: every row is looked at.
BENCHMARK_CAPTURE(Search, no_match, Text("ไม่มีผู้ใดชื่อนี้"))->Unit(benchmark::kMillisecond)->UseRealTime();
// Two letters are too few for the trigram index: when they match none, the
// newest certificates and every payee are looked at.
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

void BM_Open(benchmark::State& state)
{
    Fixture& f = Register();
    for (auto _ : state)
        CertificateRegister reg(f.reg->path());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `mervane-print --record` does with one certificate: the register is
// opened, written and closed again.
void BM_OpenAndRecordOne(benchmark::State& state)
{
    Fixture& f = Register();
    for (auto _ : state) {
        CertificateRegister reg(f.reg->path());
        benchmark::DoNotOptimize(reg.record(f.nextNew()));
    }
}
BENCHMARK(BM_OpenAndRecordOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Certificates() <= 0)
        return 0;
#ifdef MERVANE_BENCH_SERVER
    if (RegisterPath().isEmpty()) {
        std::fputs("bench_register_server: no PostgreSQL server (set MERVANE_TEST_POSTGRES, see "
                   "scripts/start-postgres.sh); nothing is run\n",
                   stderr);
        return 0;
    }
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
