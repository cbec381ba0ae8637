// Several companies on one desk: the profiles a clerk chooses from, a new
// company's profile, and the command line that starts on one of them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/Companies.h"
#include "model/CompanyProfileFile.h"
#include "test_support.h"

namespace mervane {
namespace {

namespace fs = std::filesystem;
using testing::ErrorText;

// Each test gets its own fresh folder under /tmp, made in SetUp and removed with everything in it
// in TearDown; path() turns a relative name into a path inside that folder, so no test sees
// another's files.
class CompaniesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a pointer to a literal; the chosen name is then copied into root_.
        char pattern[] = "/tmp/mervane-companies-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& relative) const { return (fs::path(root_) / relative).string(); }

    // Missing parent folders are made first, so a test can name "companies/COMP001.TXT" without
    // preparing "companies". Binary mode keeps the "\r\n" endings byte for byte.
    void write(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the next line runs.
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }

    // Reads the whole file as raw bytes, so a test can compare it exactly with what was written.
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string root_;
};

// The files are written out of name order (002 before 001), so the order checked can only come
// from sorting. Of the folder's entries, only the three ".TXT"/".txt" files appear. The lock file,
// the dot-named temporary and the notes are left out, and so is a folder that carries a profile's
// name.
TEST_F(CompaniesTest, ListsTheDefaultProfileFirstThenTheCompaniesFolderByName)
{
    write("companies/COMP002.TXT", ",B, ,, ,, ,, ,0, ,0,\r\n");
    write("companies/COMP001.TXT", ",A, ,, ,, ,, ,0, ,0,\r\n");
    // An empty file is still listed: the listing goes by name, not by content.
    write("companies/lower.txt", "");
    write("companies/COMP001.TXT.lock", "123\n");
    write("companies/.COMP001.TXT.a1b2c3", "");
    write("companies/notes.md", "");
    fs::create_directories(path("companies/FOLDER.TXT"));

    const std::vector<std::string> expected = {path("COMP.TXT"), path("companies/COMP001.TXT"),
                                               path("companies/COMP002.TXT"), path("companies/lower.txt")};
    EXPECT_EQ(expected, CompanyProfilePaths(path("COMP.TXT"), path("companies")));
}

TEST_F(CompaniesTest, AMissingCompaniesFolderListsTheDefaultAlone)
{
    EXPECT_EQ(std::vector<std::string>{path("COMP.TXT")}, CompanyProfilePaths(path("COMP.TXT"), path("companies")));
}

// COMP001 and COMP003 exist. The first call fills the gap with COMP002. The second finds 001, 002
// and 003 taken and goes on to COMP004.
TEST_F(CompaniesTest, ANewCompanyTakesTheFirstFreeNameAndNeverOverwrites)
{
    const std::string taken = ",Taken, ,, ,0105500000001, ,, ,3, ,9,\r\n";
    write("companies/COMP001.TXT", taken);
    write("companies/COMP003.TXT", taken);

    const std::string second = CreateCompanyProfile(path("companies"));
    EXPECT_EQ(path("companies/COMP002.TXT"), second);
    const std::string fourth = CreateCompanyProfile(path("companies"));
    EXPECT_EQ(path("companies/COMP004.TXT"), fourth);

    EXPECT_EQ(taken, contents(path("companies/COMP001.TXT")));
    EXPECT_EQ(taken, contents(path("companies/COMP003.TXT")));
    // A blank profile the reader takes: four empty texts, counters 0 and 0.
    EXPECT_EQ(",, ,, ,, ,, ,0, ,0,\r\n", contents(second));
    EXPECT_EQ(ProfileRecord{}, LoadProfileRecord(second));
}

// The whole missing chain "new/companies" is made before the profile is written.
TEST_F(CompaniesTest, ANewCompanyMakesTheFolderOrSaysWhyItCannot)
{
    EXPECT_EQ(path("new/companies/COMP001.TXT"), CreateCompanyProfile(path("new/companies")));

    // With a plain file where the folder should be, the error names that path and gives the
    // system's reason.
    write("blocked", "a plain file where the folder would be");
    EXPECT_EQ("Cannot create file \"" + path("blocked") + "\". Not a directory",
              ErrorText([&] { CreateCompanyProfile(path("blocked")); }));

    // Root ignores permission bits, so the read-only case can only be checked for other users.
    if (::geteuid() != 0) {
        // With mode 0555 the folder can be listed but not written to. Its mode is set back to 0755
        // once the check is done.
        fs::create_directories(path("readonly"));
        ::chmod(path("readonly").c_str(), 0555);
        EXPECT_EQ("Cannot create file \"" + path("readonly/COMP001.TXT") + "\". Permission denied",
                  ErrorText([&] { CreateCompanyProfile(path("readonly")); }));
        ::chmod(path("readonly").c_str(), 0755);
    }
}

TEST(CompaniesFolder, LiesBesideTheDefaultProfile)
{
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // getenv's pointer can be invalidated by the setenv that follows, so the old value is copied
    // before being overwritten. It is then restored, or the variable unset if it had none, so
    // later tests see the environment as it was.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
    EXPECT_EQ("/srv/cfg/mervane/companies", CompaniesFolder());
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(StartArguments, TakeOneProfileAndLeaveTheRestToTheToolkit)
{
    using Action = StartArguments::Action;
    // A relative profile is resolved against the working directory and cleaned up by path:
    // "x/../B.TXT" becomes here + "/B.TXT".
    const std::string here = fs::current_path().string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Action action;
        std::string profile;
        std::string error;
    };
    // In these cases "--help" is honoured only as the sole argument: with "more" after it the
    // program just runs. Options of the toolkit such as "-platform offscreen" are passed over.
    const Case cases[] = {
        {"nothing: the default profile", {}, Action::Run, "", ""},
        {"help", {"--help"}, Action::Help, "", ""},
        {"short help", {"-h"}, Action::Help, "", ""},
        {"version", {"--version"}, Action::Version, "", ""},
        {"an absolute profile", {"--profile", "/srv/a/COMP.TXT"}, Action::Run, "/srv/a/COMP.TXT", ""},
        {"with an equals sign", {"--profile=/srv/a/B.TXT"}, Action::Run, "/srv/a/B.TXT", ""},
        {"a relative profile is made absolute", {"--profile", "x/../B.TXT"}, Action::Run, here + "/B.TXT", ""},
        {"beside the toolkit's options",
         {"-platform", "offscreen", "--profile", "/srv/B.TXT"},
         Action::Run,
         "/srv/B.TXT",
         ""},
        {"other arguments are ignored as before", {"--help", "more"}, Action::Run, "", ""},
        {"no file", {"--profile"}, Action::Refuse, "", "--profile needs the profile file"},
        {"an empty file", {"--profile="}, Action::Refuse, "", "--profile needs the profile file"},
        {"twice", {"--profile", "/a.TXT", "--profile", "/b.TXT"}, Action::Refuse, "", "--profile is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartArguments start = ParseStartArguments(c.arguments);
        EXPECT_EQ(c.action, start.action);
        // The profile is compared only when the parse was not refused, so a refusal may leave any
        // text in it.
        EXPECT_EQ(c.profile, start.action == Action::Refuse ? std::string() : start.profile);
        EXPECT_EQ(c.error, start.error);
    }
}

} // namespace
} // namespace mervane
