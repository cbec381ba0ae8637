// Kills a process that keeps recording certificates at random moments, many
// times over, and checks that the register stays whole and holds every
// certificate the process saw committed; and one that keeps saving drafts,
// whose last draft must stay whole.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "register/Register.h"
#include "register_certificates.h"

namespace mervane {
namespace {

int KillCount()
{
    if (const char* v = std::getenv("MERVANE_REGISTER_KILLS"))
        return std::max(1, std::atoi(v));
    return 150;
}

// One run of register_recorder from running number `first`, killed after
// `delay`: the numbers it reported committed, in order.
std::vector<int> RecordUntilKilled(const std::string& path, int first, bool drafts, std::chrono::microseconds delay,
                                   unsigned seed)
{
    int pipeFds[2];
    EXPECT_EQ(0, ::pipe2(pipeFds, O_CLOEXEC));
    const pid_t pid = ::fork();
    EXPECT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeFds[1], 3);
        const std::string from = std::to_string(first);
        ::execl(REGISTER_RECORDER, REGISTER_RECORDER, path.c_str(), from.c_str(), drafts ? "draft" : nullptr,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char tick;
    const bool ready = ::read(pipeFds[0], &tick, 1) == 1;
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(ready) << "the recorder did not start";
    EXPECT_TRUE(WIFSIGNALED(status)) << "the recorder stopped by itself, status " << status << ", seed " << seed;
    std::string reported;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        reported.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    std::vector<int> numbers;
    std::istringstream lines(reported);
    // A number cut off mid-line was never fully reported.
    for (std::string line; std::getline(lines, line);)
        if (!lines.eof())
            numbers.push_back(std::stoi(line));
    return numbers;
}

TEST(RegisterKill, KilledRecordingLosesNothingCommitted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/register.sqlite").toStdString();

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // A start with its checks takes some milliseconds and a record about
    // one; kills land in the opening, the schema's creation and the records.
    std::uniform_int_distribution<int> delayMicros(0, 40000);

    std::set<int> committed;
    int next = 1, killedBeforeAnyRecord = 0;
    const int kills = KillCount();
    for (int round = 0; round < kills; ++round) {
        const std::vector<int> reported =
            RecordUntilKilled(path, next, false, std::chrono::microseconds(delayMicros(random)), seed);
        ASSERT_FALSE(::testing::Test::HasFailure());
        killedBeforeAnyRecord += reported.empty();
        committed.insert(reported.begin(), reported.end());
        if (!committed.empty())
            next = *committed.rbegin() + 1;
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kill-check");
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery check(db);
        ASSERT_TRUE(check.exec("PRAGMA integrity_check"));
        ASSERT_TRUE(check.next());
        EXPECT_EQ("ok", check.value(0).toString().toStdString()) << "seed " << seed;
        check.finish();
        QSqlQuery searchIndex(db);
        EXPECT_TRUE(searchIndex.exec("INSERT INTO certificate_search (certificate_search) VALUES ('integrity-check')"))
            << "the search index is out of step: " << searchIndex.lastError().text().toStdString();
        QSqlQuery runs(db);
        ASSERT_TRUE(runs.exec("SELECT RunNo FROM certificates WHERE status = 'issued'"));
        std::set<int> found;
        while (runs.next())
            found.insert(runs.value(0).toInt());
        for (int run : committed)
            EXPECT_TRUE(found.count(run)) << "certificate " << run << " was reported committed; seed " << seed;
        QSqlQuery lines(db);
        ASSERT_TRUE(lines.exec("SELECT count(*) FROM certificates c WHERE (SELECT count(*) FROM certificate_lines l "
                               "WHERE l.certificate_id = c.id) <> 14"));
        ASSERT_TRUE(lines.next());
        EXPECT_EQ(0, lines.value(0).toInt()) << "a certificate without all its lines";
        db.close();
    }
    QSqlDatabase::removeDatabase("kill-check");
    CertificateRegister reg(path);
    std::printf("kills %d: certificates reported committed %zu, killed before any record %d; seed %u\n", kills,
                committed.size(), killedBeforeAnyRecord, seed);
    EXPECT_GT(committed.size(), 0u);
}

// The main window saves the clerk's draft a moment after each change; a kill
// during a save leaves the draft before it or the new one, whole, never a
// part of either.
TEST(RegisterKill, KilledDraftSavingLeavesAWholeDraft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/register.sqlite").toStdString();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 40000);

    int lastReported = 0, saved = 0;
    const int kills = std::max(1, KillCount() / 5);
    for (int round = 0; round < kills; ++round) {
        const std::vector<int> reported =
            RecordUntilKilled(path, lastReported + 1, true, std::chrono::microseconds(delayMicros(random)), seed);
        ASSERT_FALSE(::testing::Test::HasFailure());
        if (!reported.empty())
            lastReported = reported.back();
        saved += static_cast<int>(reported.size());
        if (lastReported == 0)
            continue;
        // The one being saved at the kill may have reached the disk unreported.
        const std::optional<Certificate> draft = CertificateRegister(path).draft(testing::kKillDraftOwner);
        ASSERT_TRUE(draft.has_value()) << "seed " << seed;
        EXPECT_TRUE(draft->RunNo == lastReported || draft->RunNo == lastReported + 1)
            << draft->RunNo << " after " << lastReported << " reported; seed " << seed;
        Certificate whole = testing::FullIssued().certificate;
        whole.BookNo = 1;
        whole.RunNo = draft->RunNo;
        EXPECT_EQ(whole, *draft) << "seed " << seed;
        lastReported = draft->RunNo;
    }
    std::printf("kills %d: drafts reported saved %d; seed %u\n", kills, saved, seed);
    EXPECT_GT(saved, 0);
}

} // namespace
} // namespace mervane
