// Kills a process that keeps recording certificates at random moments, many
// times over, and checks that the register stays whole and holds every
// certificate the process saw committed.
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

#include "register/Register.h"

namespace mervane {
namespace {

int KillCount()
{
    if (const char* v = std::getenv("MERVANE_REGISTER_KILLS"))
        return std::max(1, std::atoi(v));
    return 150;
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
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe2(pipeFds, O_CLOEXEC));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(pipeFds[1], 3);
            const std::string first = std::to_string(next);
            ::execl(REGISTER_RECORDER, REGISTER_RECORDER, path.c_str(), first.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char tick;
        const bool ready = ::read(pipeFds[0], &tick, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(ready) << "the recorder did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the recorder stopped by itself, status " << status << ", seed " << seed;
        std::string reported;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
            reported.append(buf, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        std::istringstream lines(reported);
        int before = static_cast<int>(committed.size());
        // A number cut off mid-line was never fully reported.
        for (std::string line; std::getline(lines, line);)
            if (!lines.eof())
                committed.insert(std::stoi(line));
        killedBeforeAnyRecord += static_cast<int>(committed.size()) == before;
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

} // namespace
} // namespace mervane
