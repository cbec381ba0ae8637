// One Mervane per company profile: the lock beside the profile, the message a
// second start shows, and a lock left by a program that died.
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "model/CompanyProfileFile.h"
#include "ui/ErrorBox.h"
#include "ui/SingleInstance.h"

namespace mervane {
namespace {

// Fixture for every claim test: profiles live in a fresh temporary folder, and messages that would
// go to the error box are gathered in errors_ so a test can compare them exactly.
class ProfileClaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The hook captures this, so TearDown must clear it; otherwise a later message would be
        // pushed into the vector of a fixture that no longer exists.
        SetErrorBoxHook([this](const QString& message) { errors_.push_back(message.toStdString()); });
    }
    void TearDown() override { SetErrorBoxHook({}); }

    // Only builds the path; nothing is created on disk, so the profile's folder need not exist.
    std::string path(const char* relative) const { return dir_.filePath(QString::fromUtf8(relative)).toStdString(); }

    QTemporaryDir dir_;
    std::vector<std::string> errors_;
};

// The exact message a refused claim must raise, word for word, with the full profile path quoted.
std::string alreadyOpen(const std::string& profile)
{
    return "Mervane is already open with the company profile \"" + profile + "\".";
}

TEST_F(ProfileClaimTest, ASecondClaimOnTheSameProfileIsRefusedWithAMessageUntilTheFirstEnds)
{
    // The folder "mervane" does not exist yet; the lock file check below shows that the claim
    // makes it.
    const std::string profile = path("mervane/COMP.TXT");
    {
        // Kept in an inner scope: the lock is held until first is destroyed, and the claim after
        // the scope relies on that release.
        ProfileClaim first = ClaimProfile(profile);
        ASSERT_NE(first.lock, nullptr);
        EXPECT_FALSE(first.heldElsewhere);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(profile + ".lock")));

        // Even within one process the second claim is refused, with heldElsewhere set, no lock and
        // exactly one message.
        ProfileClaim second = ClaimProfile(profile);
        EXPECT_TRUE(second.heldElsewhere);
        EXPECT_EQ(second.lock, nullptr);
        EXPECT_EQ(errors_, std::vector<std::string>{alreadyOpen(profile)});
        EXPECT_TRUE(first.lock->isLocked());
    }
    // Cleared so the final expectation sees only messages from the claim after release.
    errors_.clear();
    ProfileClaim afterwards = ClaimProfile(profile);
    EXPECT_NE(afterwards.lock, nullptr);
    EXPECT_FALSE(afterwards.heldElsewhere);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(ProfileClaimTest, ALockLeftByAProgramThatDiedIsTakenOver)
{
    const std::string profile = path("mervane/COMP.TXT");
    const QString lockPath = QString::fromStdString(profile + ".lock");

    // A real lock's contents with the process id of a process that has ended.
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // The contents come from a real QLockFile, so everything after the first line has the format
    // the claim expects; only the process id is replaced below.
    QByteArray contents;
    {
        QLockFile real(lockPath);
        ASSERT_TRUE(real.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QProcess ended;
    // The process exits at once; once waitForFinished returns, its id names a process that has
    // ended.
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // Keeps the text from the first newline on and puts the ended process's id in place of the
    // first line.
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // The claim succeeds without a message, so the stale lock was taken over rather than reported
    // as held.
    ProfileClaim claim = ClaimProfile(profile);
    EXPECT_NE(claim.lock, nullptr);
    EXPECT_FALSE(claim.heldElsewhere);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// A program that died between making its lock and writing its process id
// into it left a lock that names no one: it is taken over at once, however
// new it is.
TEST_F(ProfileClaimTest, ALockThatNamesNoOneIsTakenOverAtOnce)
{
    const std::string profile = path("mervane/COMP.TXT");
    const QString lockPath = QString::fromStdString(profile + ".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    struct Case {
        const char* name;
        QByteArray contents;
    };
    // Each case is a lock whose first line gives no live process id: no bytes, blank lines only,
    // or a lone "0".
    const Case cases[] = {
        {"empty", {}},
        {"not a process id", "\n\n\n"},
        {"cut short", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        {
            QFile file(lockPath);
            // Truncate, so nothing from an earlier case or from the previous claim's lock file is
            // left behind the new contents.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.contents);
        }
        ProfileClaim claim = ClaimProfile(profile);
        EXPECT_NE(claim.lock, nullptr);
        EXPECT_FALSE(claim.heldElsewhere);
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

// Held by a program that is still writing its process id: not stale.
TEST_F(ProfileClaimTest, AnEmptyLockThatIsHeldIsNotTakenOver)
{
    const std::string profile = path("mervane/COMP.TXT");
    const QString lockPath = QString::fromStdString(profile + ".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // O_EXCL makes the file fresh and empty, and the exclusive flock below holds it the way a
    // starting program would before it writes its id.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    ProfileClaim claim = ClaimProfile(profile);
    EXPECT_EQ(claim.lock, nullptr);
    // The claim must neither take over nor delete a held empty lock; the descriptor is closed only
    // after the checks.
    EXPECT_TRUE(QFile::exists(lockPath));
    ::close(fd);
}

TEST_F(ProfileClaimTest, OtherProfilesAreIndependentAndTheirFoldersAreMade)
{
    const std::string held = path("mervane/COMP.TXT");
    // first stays alive through the loop, so each other profile is claimed while this one is held;
    // each claim in the loop is released at the end of its pass.
    ProfileClaim first = ClaimProfile(held);
    ASSERT_NE(first.lock, nullptr);

    const char* const others[] = {"mervane/OTHER.TXT", "elsewhere/COMP.TXT", "new/deeper/COMP.TXT"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        ProfileClaim claim = ClaimProfile(path(other));
        EXPECT_NE(claim.lock, nullptr);
        EXPECT_FALSE(claim.heldElsewhere);
    }
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(ProfileClaimTest, AFolderWhereNoLockCanBeMadeDoesNotStopTheProgram)
{
    // The profile's folder is a plain file: neither the lock nor the profile
    // can be made there, and the program's own errors will say so.
    QFile blocker(dir_.filePath(QStringLiteral("mervane")));
    // A plain file named "mervane" makes creating the profile's folder fail, so no lock can be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ProfileClaim claim = ClaimProfile(path("mervane/COMP.TXT"));
    // No lock and not held elsewhere: the program goes on, and no message is raised for it.
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_FALSE(claim.heldElsewhere);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// The program itself, started with --profile: each start locks the profile
// it was given, so two companies run at once, and the default profile is
// left alone.
class ProfileStartTest : public ProfileClaimTest {
protected:
    // The started programs are killed and waited for before the base TearDown clears the hook and
    // before the temporary folder goes away with the fixture.
    void TearDown() override
    {
        for (QProcess* process : running_) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        ProfileClaimTest::TearDown();
    }

    // Starts the program with its config and data folders inside the temporary folder, so the
    // default profile is config/mervane/COMP.TXT there; running_ owns each process until TearDown.
    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        running_.push_back(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(MERVANE_EXE), arguments);
        // EXPECT, not ASSERT: a gtest ASSERT cannot return from a function that returns a value.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Until the program has claimed the profile: its lock names it.
    static bool waitForLockOf(const QProcess* process, const std::string& profile)
    {
        // Polls every 50 ms for up to 30 s, about 600 tries, until the lock's first line holds the
        // process's id.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QFile lock(QString::fromStdString(profile + ".lock"));
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == process->processId())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Writes a profile file at the given place, making its folders, so the program has a profile
    // to start with.
    std::string profile(const char* relative)
    {
        const std::string file = path(relative);
        QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
        WriteProfileFile(file, {relative, "", "0105500000001", "", "1", "1"});
        return file;
    }

    std::vector<QProcess*> running_;
};

TEST_F(ProfileStartTest, TwoCompaniesRunAtOnceEachHoldingItsOwnProfile)
{
    const std::string first = profile("companies/A.TXT");
    const std::string second = profile("elsewhere/B.TXT");
    // The two starts use both option forms, "--profile FILE" and "--profile=FILE", in different
    // orders; offscreen lets them run without a display.
    QProcess* a = start({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--profile"),
                         QString::fromStdString(first)});
    QProcess* b = start({QStringLiteral("--profile=") + QString::fromStdString(second), QStringLiteral("-platform"),
                         QStringLiteral("offscreen")});
    ASSERT_TRUE(waitForLockOf(a, first));
    ASSERT_TRUE(waitForLockOf(b, second));
    EXPECT_EQ(QProcess::Running, a->state());
    EXPECT_EQ(QProcess::Running, b->state());

    // Each profile is refused to a further start, as the one profile always was.
    for (const std::string& held : {first, second}) {
        SCOPED_TRACE(held);
        errors_.clear();
        // Claimed from the test process while each child holds its lock, so both must be refused
        // with the message.
        ProfileClaim again = ClaimProfile(held);
        EXPECT_TRUE(again.heldElsewhere);
        EXPECT_EQ(errors_, std::vector<std::string>{alreadyOpen(held)});
    }
    // The default profile is no one's.
    const std::string byDefault = path("config/mervane/COMP.TXT");
    // Neither child locked the default profile, and claiming it from here is not refused.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(byDefault + ".lock")));
    errors_.clear();
    ProfileClaim free = ClaimProfile(byDefault);
    EXPECT_FALSE(free.heldElsewhere);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(ProfileStartTest, AProfileOptionWithoutAFileIsRefusedWithTheUsage)
{
    struct Case {
        const char* name;
        QStringList arguments;
        const char* error;
    };
    // Each case is a misuse of --profile: usage errors end with exit code 2 and the usage on
    // standard error, and nothing is written to standard output.
    const Case cases[] = {
        {"no file", {QStringLiteral("--profile")}, "mervane: --profile needs the profile file\n"},
        {"twice",
         {QStringLiteral("--profile=/a.TXT"), QStringLiteral("--profile=/b.TXT")},
         "mervane: --profile is given twice\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* process = start(c.arguments);
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(2, process->exitCode());
        const QByteArray error = process->readAllStandardError();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_TRUE(error.contains("usage: mervane [--profile FILE]")) << error.toStdString();
        EXPECT_EQ("", process->readAllStandardOutput().toStdString());
    }
    // --help is not an error: exit code 0, with the option list on standard output.
    QProcess* help = start({QStringLiteral("--help")});
    ASSERT_TRUE(help->waitForFinished(30000));
    EXPECT_EQ(0, help->exitCode());
    EXPECT_TRUE(help->readAllStandardOutput().contains("  --profile FILE  "));
}

} // namespace
} // namespace mervane
