// Kills a process that keeps saving the profile at random moments and checks
// after every kill that the file is one whole version, never a cut or mixed one,
// and that the next save leaves no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/CompanyProfileFile.h"
#include "model/Cp874.h"
#include "profile_versions.h"

namespace mervane {
namespace {

namespace fs = std::filesystem;
using testing::kVersionA;
using testing::kVersionB;

// Reads the whole file as raw bytes; a missing or unreadable file yields an empty string, which
// matches neither version and so counts as broken.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the exact bytes a finished save leaves: each field in code page 874, joined into one line
// and ended with CR LF.
std::string FileBytes(const ProfileFields& fields)
{
    ProfileFields encoded;
    for (std::size_t k = 0; k < fields.size(); ++k)
        encoded[k] = Utf8ToCp874(fields[k]);
    return JoinProfileLine(encoded) + "\r\n";
}

// Counts folder entries whose name starts with ".COMP.TXT.", the prefix of the saver's temporary
// files, whatever follows it.
int TemporaryFiles(const fs::path& dir)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(".COMP.TXT."))
            ++n;
    return n;
}

// MERVANE_PROFILE_KILLS overrides the default of 600 rounds; atoi gives 0 for "abc" and keeps "-5"
// negative, and max raises both to one round.
int KillCount()
{
    if (const char* v = std::getenv("MERVANE_PROFILE_KILLS"))
        return std::max(1, std::atoi(v));
    return 600;
}

TEST(ProfileKill, KilledSaveLeavesOneWholeVersion)
{
    std::string dirName = (fs::temp_directory_path() / "mervane-kill-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(dirName.data()));
    const fs::path dir = dirName;
    const std::string path = (dir / "COMP.TXT").string();
    const std::string bytesA = FileBytes(kVersionA);
    const std::string bytesB = FileBytes(kVersionB);
    ASSERT_NE(bytesA, bytesB);

    // The seed goes into every failure message and the summary, so the random delays behind a
    // failure are known.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Up to 3 ms after the saver has started: a save here takes about that
    // long, so kills land in every step of it, from mkstemp to the folder sync.
    std::uniform_int_distribution<int> delayMicros(0, 3000);

    const int kills = KillCount();
    int wholeA = 0, wholeB = 0, broken = 0, leftBehind = 0, survivors = 0, killedBeforeAnySave = 0;
    long savesCompleted = 0;
    const auto started = std::chrono::steady_clock::now();
    WriteProfileFile(path, kVersionA);
    for (int round = 0; round < kills; ++round) {
        int ticks[2];
        // The read end is close-on-exec so the saver never inherits it; dup2 clears that flag on
        // descriptor 3, the saver's only copy of the write end.
        ASSERT_EQ(0, ::pipe2(ticks, O_CLOEXEC));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(ticks[1], 3);
            ::execl(PROFILE_SAVER, PROFILE_SAVER, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ticks[1]);
        char tick;
        // The first byte marks the saver as started; since the parent closed its own write end, a
        // failed execl ends the child, closes the last write end and makes read return 0.
        const bool ready = ::read(ticks[0], &tick, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(ready) << "the saver did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;
        // Each byte left after the start byte counts one completed save; the loop ends at end of
        // file because the dead saver's write end is closed.
        long saves = 0;
        char buf[256];
        for (ssize_t n; (n = ::read(ticks[0], buf, sizeof buf)) > 0;)
            saves += n;
        ::close(ticks[0]);
        savesCompleted += saves;
        killedBeforeAnySave += saves == 0;

        const std::string now = ReadBytes(path);
        if (now == bytesA)
            ++wholeA;
        else if (now == bytesB)
            ++wholeB;
        else
            ++broken;
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ", seed " << seed << ": " << now;
        const int temporaries = TemporaryFiles(dir);
        leftBehind += temporaries > 0;

        // The next normal save must restore version A and clear whatever temporary files the kill
        // left; survivors adds up any that remain.
        WriteProfileFile(path, kVersionA);
        const int remaining = TemporaryFiles(dir);
        survivors += remaining;
        EXPECT_EQ(0, remaining) << "round " << round << ", seed " << seed;
        EXPECT_EQ(bytesA, ReadBytes(path));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("kills %d: whole A %d, whole B %d, broken %d; kills leaving a temporary file %d (%.0f %%), "
                "surviving the next save %d; killed before its first save ended %d; saves completed %ld; "
                "%.1f s; seed %u\n",
                kills, wholeA, wholeB, broken, leftBehind, 100.0 * leftBehind / kills, survivors, killedBeforeAnySave,
                savesCompleted, seconds, seed);
    // Of the summary counts, only broken is checked here; the rest show how the kills fell.
    EXPECT_EQ(0, broken);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace mervane
