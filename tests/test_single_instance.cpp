// One Mervane per company profile: the lock beside the profile, the message a
// second start shows, and a lock left by a program that died.
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ui/ErrorBox.h"
#include "ui/SingleInstance.h"

namespace mervane {
namespace {

class ProfileClaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SetErrorBoxHook([this](const QString& message) { errors_.push_back(message.toStdString()); });
    }
    void TearDown() override { SetErrorBoxHook({}); }

    std::string path(const char* relative) const { return dir_.filePath(QString::fromUtf8(relative)).toStdString(); }

    QTemporaryDir dir_;
    std::vector<std::string> errors_;
};

std::string alreadyOpen(const std::string& profile)
{
    return "Mervane is already open with the company profile \"" + profile + "\".";
}

TEST_F(ProfileClaimTest, ASecondClaimOnTheSameProfileIsRefusedWithAMessageUntilTheFirstEnds)
{
    const std::string profile = path("mervane/COMP.TXT");
    {
        ProfileClaim first = ClaimProfile(profile);
        ASSERT_NE(first.lock, nullptr);
        EXPECT_FALSE(first.heldElsewhere);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(profile + ".lock")));

        ProfileClaim second = ClaimProfile(profile);
        EXPECT_TRUE(second.heldElsewhere);
        EXPECT_EQ(second.lock, nullptr);
        EXPECT_EQ(errors_, std::vector<std::string>{alreadyOpen(profile)});
        EXPECT_TRUE(first.lock->isLocked());
    }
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
    QByteArray contents;
    {
        QLockFile real(lockPath);
        ASSERT_TRUE(real.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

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
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    ProfileClaim claim = ClaimProfile(profile);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_TRUE(QFile::exists(lockPath));
    ::close(fd);
}

TEST_F(ProfileClaimTest, OtherProfilesAreIndependentAndTheirFoldersAreMade)
{
    const std::string held = path("mervane/COMP.TXT");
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
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ProfileClaim claim = ClaimProfile(path("mervane/COMP.TXT"));
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_FALSE(claim.heldElsewhere);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

} // namespace
} // namespace mervane
