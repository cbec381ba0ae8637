/*
 * Checks the company profile format and the code that reads and saves it: joining and splitting
 * the comma-wrapped line, parsing integer fields, loading the first line of a code page 874 file
 * into a record as UTF-8, and replacing the file on save. Reading tests plant raw bytes with
 * WriteBytes and compare what the loaders return or the message ErrorText catches; writing tests
 * call WriteProfileFile and compare the bytes left behind. TempDir gives each test object its own
 * folder, and its listing proves that no temporary file or new folder survives. ProfileWriteFault
 * makes a save fail at a chosen stage, and tests that need another user run in a forked child or
 * skip without root.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "model/CompanyProfileFile.h"
#include "model/Cp874.h"
#include "model/Error.h"
#include "test_support.h"

namespace mervane {
namespace {

using testing::ErrorText;

namespace fs = std::filesystem;
using namespace std::string_literals;

// An invented payer with Thai name and address, as UTF-8.
const std::string kExampleLine = ",บริษัท ตัวอย่าง จำกัด, ,12 หมู่ 3, ,1234567890, ,1234567890123, ,5, ,27,";
const std::string kExampleName = "บริษัท ตัวอย่าง จำกัด";
const std::string kExampleAddress = "12 หมู่ 3";
// A record of empty texts and zero counters gives this line: every value sits between two commas
// and neighbouring values are parted by one space.
const std::string kEmptyLine = ",, ,, ,, ,, ,0, ,0,";

const ProfileFields kExampleFields{kExampleName, kExampleAddress, "1234567890", "1234567890123", "5", "27"};

// The loaded form of kExampleFields: the four texts, then the two counters as the integers 5 and
// 27.
ProfileRecord ExampleRecord() { return {{kExampleName, kExampleAddress, "1234567890", "1234567890123"}, 5, 27}; }

// Owns a fresh, uniquely named folder per object and removes it with everything inside when the
// object dies; copying is deleted so two objects never remove the same folder.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "mervane-profile-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

    // Names of everything in the folder, so a stray temporary file shows.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        // Sorted so comparisons with expected lists do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// Truncates, so each case starts from exactly these bytes; the string is written at its full size,
// embedded NUL bytes included.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file yields an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- the line ----

TEST(ProfileLine, JoinWritesTheExactLine)
{
    struct Case {
        const char* name;
        ProfileFields fields;
        std::string line;
    };
    // In "commas doubled" each comma inside a value is written twice before the value is wrapped:
    // "A, B" becomes ",A,, B,", a lone "," becomes ",,,," and "x," becomes ",x,,,".
    const Case cases[] = {
        {"worked example", kExampleFields, kExampleLine},
        {"all empty, counters zero", {"", "", "", "", "0", "0"}, kEmptyLine},
        {"negative counters", {"A", "B", "1", "2", "-5", "-2147483648"}, ",A, ,B, ,1, ,2, ,-5, ,-2147483648,"},
        {"spaces kept", {" A ", "  ", "", "", "0", "0"}, ", A , ,  , ,, ,, ,0, ,0,"},
        {"commas doubled", {"A, B", ",", "x,", "", "0", "0"}, ",A,, B, ,,,, ,x,,, ,, ,0, ,0,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, JoinProfileLine(c.fields));
    }
}

TEST(ProfileLine, SplitFollowsTheReadingRules)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string line;
        V fields;
    };
    // Splitting works on raw bytes, so the worked example is fed in code page 874 and its Thai
    // fields are expected as encoded bytes, not UTF-8.
    const std::string nameBytes = Utf8ToCp874(kExampleName);
    const std::string addressBytes = Utf8ToCp874(kExampleAddress);
    // As these cases expect, a value opened by a comma runs to the next unpaired comma and one
    // without runs to the next blank; spaces and control codes between values are skipped while
    // DEL and high bytes start a value; without a closing comma the last byte is lost, so ",abc"
    // gives "ab" and "," an empty value.
    const Case cases[] = {
        {"worked example in code page 874", Utf8ToCp874(kExampleLine),
         V{nameBytes, addressBytes, "1234567890", "1234567890123", "5", "27"}},
        {"empty example", kEmptyLine, V{"", "", "", "", "0", "0"}},
        {"empty line", "", V{}},
        {"blanks only", " \t \x01", V{}},
        {"leading and trailing spaces in values", ",  A  , , B,", V{"  A  ", " B"}},
        {"more than six fields", ",a, ,b, ,c, ,d, ,1, ,2, ,extra, more",
         V{"a", "b", "c", "d", "1", "2", "extra", "more"}},
        {"paired commas are one comma", ",a,,b, ,,,, ,c,,,", V{"a,b", ",", "c,"}},
        {"unquoted fields end at blanks", "abc  def\tg,h ,x,", V{"abc", "def", "g,h", "x"}},
        {"unquoted then quoted", ",a,b, c", V{"a", "b,", "c"}},
        {"control codes between fields skipped", "\x01\x1f ,a,\t\r\n\x02,b, ", V{"a", "b"}},
        {"control codes inside a value kept", ",a\tb\x01,", V{"a\tb\x01"}},
        {"DEL is not blank", "\x7f ,a,", V{"\x7f", "a"}},
        {"high bytes are not blank", "\xA1\xA0\xFF ,a,", V{"\xA1\xA0\xFF", "a"}},
        {"missing closing comma drops the last character", ",abc", V{"ab"}},
        {"missing closing comma after fields", ",a, ,b, ,xyz", V{"a", "b", "xy"}},
        {"missing closing comma after a pair", ",a,,b", V{"a,"}},
        {"missing closing comma, value is a pair", ",a,,", V{"a"}},
        {"missing closing comma, one character", ",x", V{""}},
        {"lone comma", ",", V{""}},
        {"NUL ends the line", ",a, ,b\0c, ,d,"s, V{"a", ""}},
        {"NUL first", "\0,a,"s, V{}},
    };
    // The NUL cases use the s suffix so the string keeps the bytes after the NUL; a plain literal
    // would end at it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fields, SplitProfileLine(c.line));
    }
}

// Whatever the writer puts in a value comes back, commas included.
TEST(ProfileLine, JoinedValuesSplitBackUnchanged)
{
    // Rows made mostly of commas check that doubling on join and pairing on split undo each other
    // exactly.
    const ProfileFields cases[] = {
        kExampleFields,
        {"", "", "", "", "0", "0"},
        {" lead", "trail ", "  ", "\tx\t", "-1", "+2"},
        {"A, B, C", ",", ",,", ",start", "end,", "mid,,dle"},
        {",", "", ",", "", ",", ""},
    };
    for (const auto& fields : cases) {
        const std::string line = JoinProfileLine(fields);
        SCOPED_TRACE(line);
        // Converted to a vector because SplitProfileLine returns one.
        EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), SplitProfileLine(line));
    }
}

TEST(ProfileInteger, AcceptsSignedDecimalInRange)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // A sign, leading zeros and the full 32-bit range are accepted; "0002147483647" shows the
    // limit is checked on the value, not the digit count.
    const Case cases[] = {
        {"0", 0},
        {"27", 27},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0002147483647", INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, ProfileInteger(c.text));
    }
}

TEST(ProfileInteger, RefusesEverythingElse)
{
    // Anything else is refused with the text quoted in the message: blanks on either side,
    // separators, hex and exponent forms, values one past either limit and non-ASCII digits.
    const char* cases[] = {
        "",
        "+",
        "-",
        "--1",
        "+-1",
        " 5",
        "5 ",
        "1 000",
        "1,000",
        "1.0",
        "1e3",
        "$1F",
        "0x1F",
        "abc",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "\xE0\xB9\x95", // Thai digit five
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ("'" + std::string(text) + "' is not a valid integer value", ErrorText([&] { ProfileInteger(text); }));
    }
}

TEST(ProfileField, MissingIndexNamesIt)
{
    const std::vector<std::string> fields{"a", "b"};
    EXPECT_EQ("b", ProfileField(fields, 1));
    // A missing index is reported with that index, whether the list is short or empty.
    EXPECT_EQ("List index out of bounds (2)", ErrorText([&] { ProfileField(fields, 2); }));
    EXPECT_EQ("List index out of bounds (0)", ErrorText([&] { ProfileField({}, 0); }));
}

// ---- reading the file ----

class ProfileFileTest : public ::testing::Test {
protected:
    // Declared before path, so it is built first: path's initializer asks dir for a file name, and
    // reversing the two would use an unbuilt TempDir.
    TempDir dir;
    std::string path = dir.file("COMP.TXT");
};

TEST_F(ProfileFileTest, ReadsTheFirstLineWhateverItsEnd)
{
    const std::string line = Utf8ToCp874(kExampleLine);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Only the first line counts: it ends at CR, LF or a NUL byte, and anything after it, or extra
    // fields on it, leaves the record unchanged.
    const Case cases[] = {
        {"CR LF", line + "\r\n"},
        {"LF alone", line + "\n"},
        {"CR alone", line + "\r"},
        {"no line end", line},
        {"further lines", line + "\r\n,Other, ,x, ,y, ,z, ,1, ,2,\r\nmore\r\n"},
        {"further lines after CR", line + "\r,Other, ,x, ,y, ,z, ,1, ,2,"},
        {"NUL ends the text", line + "\0,tail,"s},
        {"more than six fields", line + " ,seventh, ,eighth,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ExampleRecord(), LoadProfileRecord(path));
    }
}

TEST_F(ProfileFileTest, FieldsComeBackAsUtf8)
{
    WriteBytes(path, Utf8ToCp874(kExampleLine) + "\r\n");
    const std::vector<std::string> fields = ReadProfileFields(path);
    EXPECT_EQ(std::vector<std::string>(kExampleFields.begin(), kExampleFields.end()), fields);

    WriteBytes(path, kEmptyLine + "\r\n");
    // The empty line loads as a record of empty texts and zero counters.
    EXPECT_EQ((ProfileRecord{{}, 0, 0}), LoadProfileRecord(path));
}

// Each failure leaves what the loaders had applied before it: earlier fields set,
// the failing one and everything after it untouched.
TEST_F(ProfileFileTest, FailuresStopAtTheFailingField)
{
    // Every value differs from what any case writes, so the expected record shows exactly which
    // fields a failed load overwrote.
    const ProfileRecord before{{"old name", "old address", "old tax", "old id"}, 111, 222};
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: no file
        std::string message;
        ProfileRecord after;
    };
    // In "five fields" the four texts and the book number 7 are applied and the sixth field is
    // missing, so the error names index 5 and the running number keeps 222; the Thai case shows a
    // refused value is quoted as UTF-8 although the file holds code page 874.
    const Case cases[] = {
        {"missing file", std::nullopt, "Cannot open file \"" + path + "\". No such file or directory", before},
        {"empty file", "", "List index out of bounds (0)", before},
        {"empty first line", "\r\n,a, ,b, ,c, ,d, ,1, ,2,\r\n", "List index out of bounds (0)", before},
        {"blank first line", "   \t\r\n", "List index out of bounds (0)", before},
        {"NUL at the start", "\0,a, ,b, ,c, ,d, ,1, ,2,"s, "List index out of bounds (0)", before},
        {"one field", ",N,\r\n", "List index out of bounds (1)", {{"N", "old address", "old tax", "old id"}, 111, 222}},
        {"three fields", ",N, ,A, ,T,\r\n", "List index out of bounds (3)", {{"N", "A", "T", "old id"}, 111, 222}},
        {"five fields", ",N, ,A, ,T, ,I, ,7,\r\n", "List index out of bounds (5)", {{"N", "A", "T", "I"}, 7, 222}},
        {"empty book number",
         ",N, ,A, ,T, ,I, ,, ,2,\r\n",
         "'' is not a valid integer value",
         {{"N", "A", "T", "I"}, 111, 222}},
        {"letters in book number",
         ",N, ,A, ,T, ,I, ,x1, ,2,\r\n",
         "'x1' is not a valid integer value",
         {{"N", "A", "T", "I"}, 111, 222}},
        {"running number too large",
         ",N, ,A, ,T, ,I, ,-9, ,2147483648,\r\n",
         "'2147483648' is not a valid integer value",
         {{"N", "A", "T", "I"}, -9, 222}},
        {"Thai text as running number",
         ",N, ,A, ,T, ,I, ,9, ," + Utf8ToCp874(kExampleAddress) + ",\r\n",
         "'" + kExampleAddress + "' is not a valid integer value",
         {{"N", "A", "T", "I"}, 9, 222}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removing the file first makes the missing-file case really have none; the error_code
        // overload ignores its absence elsewhere.
        fs::remove(path, ec);
        if (c.bytes)
            WriteBytes(path, *c.bytes);
        ProfileRecord record = before;
        // The same failure must come both from applying the fields to a record, which keeps its
        // partial updates, and from LoadProfileRecord as a whole.
        EXPECT_EQ(c.message, ErrorText([&] { ApplyProfileFields(ReadProfileFields(path), record); }));
        EXPECT_EQ(c.after, record);
        EXPECT_EQ(c.message, ErrorText([&] { LoadProfileRecord(path); }));
    }
}

// The count of applied fields tells a window which of its fields the line
// reached, so that it shows those and leaves the others as they were.
TEST(ProfileFields, AppliedCountSaysHowFarTheLineGot)
{
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        int applied;
    };
    // "bad book number" gives 4: the four texts are applied and the fifth field, "x", is refused.
    const Case cases[] = {
        {"no fields", {}, 0},
        {"three fields", {"N", "A", "T"}, 3},
        {"bad book number", {"N", "A", "T", "I", "x", "2"}, 4},
        {"bad running number", {"N", "A", "T", "I", "1", ""}, 5},
        {"all six", {"N", "A", "T", "I", "1", "2"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileRecord record;
        // Starts at -1 so a count never set shows as a mismatch; the refusal itself is caught and
        // ignored, since only the count is checked.
        int applied = -1;
        try {
            ApplyProfileFields(c.fields, record, &applied);
        } catch (const Error&) {
        }
        EXPECT_EQ(applied, c.applied);
    }
}

TEST_F(ProfileFileTest, UnreadablePathsNameTheSystemError)
{
    const std::string noFolder = dir.file("missing/COMP.TXT");
    // The message ends with the system's text for the error, here for a missing folder and for a
    // path that is a folder.
    EXPECT_EQ("Cannot open file \"" + noFolder + "\". No such file or directory",
              ErrorText([&] { ReadProfileFields(noFolder); }));
    const std::string folder = dir.file("folder");
    fs::create_directory(folder);
    EXPECT_EQ("Cannot open file \"" + folder + "\". Is a directory", ErrorText([&] { ReadProfileFields(folder); }));
}

// ---- writing the file ----

TEST_F(ProfileFileTest, WritesTheExampleLinesInCodePage874)
{
    WriteProfileFile(path, kExampleFields);
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(path));
    EXPECT_EQ(ExampleRecord(), LoadProfileRecord(path));

    // A default ProfileRecord holds empty texts and zero counters, so it saves as the empty line;
    // the listing proves no temporary file was left.
    WriteProfileFile(path, ProfileRecordFields(ProfileRecord{}));
    EXPECT_EQ(kEmptyLine + "\r\n", ReadBytes(path));
    EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
}

TEST_F(ProfileFileTest, RecordsRoundTrip)
{
    const ProfileRecord cases[] = {
        ExampleRecord(),
        {{"", "", "", ""}, 0, 0},
        {{"  spaced  ", " ", "0001", "-"}, -5, INT32_MIN},
        {{"Smith, Jones, and Co.", ",lead,,trail,", ",", ",,"}, INT32_MAX, -1},
    };
    for (const auto& record : cases) {
        SCOPED_TRACE(record.profile.Name);
        WriteProfileFile(path, ProfileRecordFields(record));
        EXPECT_EQ(record, LoadProfileRecord(path));
    }
    // Rewrites the third record to check its exact bytes: spaces inside values are kept and "0001"
    // stays text because only the last two fields are integers.
    WriteProfileFile(path, ProfileRecordFields(cases[2]));
    EXPECT_EQ(",  spaced  , , , ,0001, ,-, ,-5, ,-2147483648,\r\n", ReadBytes(path));
}

// A hand-made file in the canonical form, with Thai text, the euro sign and a byte
// the code page leaves undefined, survives a load and an unchanged save exactly.
TEST_F(ProfileFileTest, UnchangedSaveIsByteIdentical)
{
    const std::string canonical = "," + Utf8ToCp874(kExampleName) + " \x80\xDB, ," + Utf8ToCp874(kExampleAddress)
                                  + ", ,1234567890, ,1234567890123, ,-5, ,27,\r\n";
    WriteBytes(path, canonical);
    const std::vector<std::string> read = ReadProfileFields(path);
    // Stops before indexing read[5] if the file split into fewer than six fields.
    ASSERT_EQ(6u, read.size());
    const ProfileFields fields{read[0], read[1], read[2], read[3], read[4], read[5]};
    // The first save goes straight from the fields read, the second through a loaded record; both
    // must reproduce the canonical bytes.
    WriteProfileFile(path, fields);
    EXPECT_EQ(canonical, ReadBytes(path));

    WriteProfileFile(path, ProfileRecordFields(LoadProfileRecord(path)));
    EXPECT_EQ(canonical, ReadBytes(path));
}

TEST_F(ProfileFileTest, SaveAfterFurtherLinesLeavesOneLine)
{
    WriteBytes(path, Utf8ToCp874(kExampleLine) + "\r\nsecond line\r\nthird\n");
    // Load and save rewrite only the first line, so the further lines disappear.
    WriteProfileFile(path, ProfileRecordFields(LoadProfileRecord(path)));
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(path));
}

TEST_F(ProfileFileTest, RefusedTextLeavesTheOldFile)
{
    WriteBytes(path, Utf8ToCp874(kExampleLine) + "\r\n");
    const std::string old = ReadBytes(path);
    struct Case {
        const char* name;
        ProfileFields fields;
        const char* message;
    };
    // Each message names what was refused: a character with no code page 874 byte, a malformed
    // UTF-8 byte with its offset, or a CR, LF or NUL, which the profile cannot hold.
    const Case cases[] = {
        {"character outside the code page",
         {"caf\xC3\xA9", "", "", "", "0", "0"},
         "The character \"\xC3\xA9\" (U+00E9) cannot be stored in code page 874"},
        {"invalid UTF-8", {"", "", "", "", "0", "\xFF"}, "The text is not valid UTF-8 (byte 0xFF at offset 0)"},
        {"line feed", {"a\nb", "", "", "", "0", "0"}, "The character U+000A cannot be stored in the company profile"},
        {"carriage return",
         {"", "", "", "x\r", "0", "0"},
         "The character U+000D cannot be stored in the company profile"},
        {"NUL", {"", "\0"s, "", "", "0", "0"}, "The character U+0000 cannot be stored in the company profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, ErrorText([&] { WriteProfileFile(path, c.fields); }));
        EXPECT_EQ(old, ReadBytes(path));
        EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
    }
}

// A device failing at any point of the save leaves the old file byte for byte as
// it was and no temporary file behind; without an old file, none appears.
TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFile)
{
    using Stage = ProfileWriteFault::Stage;
    const std::string old = Utf8ToCp874(kExampleLine) + "\r\n";
    struct Case {
        const char* name;
        ProfileWriteFault fault;
    };
    // As the case names show, the middle number is how many bytes are written before the fault:
    // the line for other is 29 bytes plus CR LF, 31 in all, so 30 stops one byte short.
    const Case cases[] = {
        {"nothing written", {Stage::Write, 0, ENOSPC}},
        {"part of the line written", {Stage::Write, 10, ENOSPC}},
        {"all but the last byte written", {Stage::Write, 30, EIO}},
        {"sync fails", {Stage::Sync, 0, EIO}},
        {"rename fails", {Stage::Rename, 0, EROFS}},
    };
    const ProfileFields other{"New", "Other", "1", "2", "3", "4"};
    // Without an old file, a failed save must leave the folder empty rather than a partial
    // profile.
    for (const bool oldFileExists : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oldFileExists ? ", old file" : ", no old file"));
            std::error_code ec;
            fs::remove(path, ec);
            if (oldFileExists)
                WriteBytes(path, old);
            // The message carries the system text for the injected error number.
            EXPECT_EQ("Cannot create file \"" + path + "\". " + std::strerror(c.fault.error),
                      ErrorText([&] { WriteProfileFile(path, other, &c.fault); }));
            if (oldFileExists) {
                EXPECT_EQ(old, ReadBytes(path));
                EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
            } else {
                EXPECT_EQ(std::vector<std::string>{}, dir.listing());
            }
        }
    }
}

TEST_F(ProfileFileTest, CreatesMissingFolders)
{
    const std::string nested = dir.file("config/mervane/COMP.TXT");
    WriteProfileFile(nested, kExampleFields);
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(nested));
    EXPECT_TRUE(fs::is_directory(dir.file("config/mervane")));
}

TEST_F(ProfileFileTest, UncreatablePathsNameTheSystemError)
{
    // A plain file where a folder is needed gives "Not a directory"; a path that is itself a
    // folder gives "Is a directory", and its contents stay.
    WriteBytes(dir.file("plain"), "x");
    const std::string underFile = dir.file("plain/mervane/COMP.TXT");
    EXPECT_EQ("Cannot create file \"" + underFile + "\". Not a directory",
              ErrorText([&] { WriteProfileFile(underFile, kExampleFields); }));

    const std::string folder = dir.file("folder");
    fs::create_directories(folder + "/inside");
    EXPECT_EQ("Cannot create file \"" + folder + "\". Is a directory",
              ErrorText([&] { WriteProfileFile(folder, kExampleFields); }));
    EXPECT_TRUE(fs::is_directory(folder + "/inside"));
    EXPECT_EQ((std::vector<std::string>{"folder", "plain"}), dir.listing());
}

TEST_F(ProfileFileTest, KeepsPermissionsOfTheOldFile)
{
    // Keeps permission and special bits; a failed stat leaves the zeroed struct, so the mode reads
    // 0.
    const auto modeOf = [](const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    WriteProfileFile(path, kExampleFields);
    // A new file is expected to get 0644; after chmod 0600 the next save must keep 0600, so the
    // mode follows the old file.
    EXPECT_EQ(0644u, modeOf(path));
    ::chmod(path.c_str(), 0600);
    WriteProfileFile(path, kExampleFields);
    EXPECT_EQ(0600u, modeOf(path));
}

TEST_F(ProfileFileTest, SaveThroughALinkUpdatesItsTarget)
{
    const std::string target = dir.file("real.txt");
    WriteBytes(target, "old\r\n");
    fs::create_symlink(target, path);
    WriteProfileFile(path, kExampleFields);
    // The link must remain a link while the new bytes land in its target.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(target));
}

// Zero-initialised, so InfoOf returns all zeros when lstat fails.
struct FileInfo {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

FileInfo InfoOf(const std::string& p)
{
    struct stat st {};
    // lstat describes a link itself, not its target.
    if (::lstat(p.c_str(), &st) != 0)
        return {};
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

constexpr uid_t kNobody = 65534;

// Runs `f` in a child that has given up root for the user nobody and returns what
// it returned, so a test sees what the kernel lets an ordinary clerk do; nullopt
// when the tests do not run as root and so cannot switch.
std::optional<std::string> AsNobody(const std::function<std::string()>& f)
{
    if (::geteuid() != 0)
        return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // If any switch fails this text is returned instead, and the caller's comparison fails on
        // it.
        std::string result = "(could not become nobody)";
        // Supplementary groups and the group go before the user: once setuid drops root, the child
        // could no longer change them.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            result = f();
        (void)!::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closes its write end so the read loop sees end of file once the child exits; the
    // result arrives whole however many reads it takes.
    std::string result;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // Reaps the child so none is left behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

// Root passes every permission check, so the saver goes by the mode bits there:
// a profile that nobody may write is not replaced, whoever saves it.
TEST_F(ProfileFileTest, ReadOnlyProfileIsLeftAlone)
{
    const std::string old = Utf8ToCp874(kExampleLine) + "\r\n";
    const ProfileFields other{"New", "Other", "1", "2", "3", "4"};
    // Restoring 0644 at the end lets the next round's WriteBytes open the file even when the tests
    // do not run as root.
    for (const mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, old);
        ::chmod(path.c_str(), mode);
        EXPECT_EQ("Cannot create file \"" + path + "\". Permission denied",
                  ErrorText([&] { WriteProfileFile(path, other); }));
        EXPECT_EQ(old, ReadBytes(path));
        // The refused save must not change the mode either.
        EXPECT_EQ(mode, InfoOf(path).mode);
        EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
        ::chmod(path.c_str(), 0644);
    }
}

// In a folder everyone may write to, the rename alone would let anyone replace
// the profile; what counts is whether the saver may write the file itself.
TEST_F(ProfileFileTest, OtherUsersProfileFollowsItsPermissions)
{
    const std::string old = Utf8ToCp874(kExampleLine) + "\r\n";
    ::chmod(dir.path().c_str(), 0777);
    WriteBytes(path, old);
    ::chmod(path.c_str(), 0644);
    const auto refused = AsNobody([&] { return ErrorText([&] { WriteProfileFile(path, kExampleFields); }); });
    // nullopt means the tests lack root, so the test skips rather than fail.
    if (!refused)
        GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ("Cannot create file \"" + path + "\". Permission denied", *refused);
    EXPECT_EQ(old, ReadBytes(path));

    // Writable for all: nobody may save it, but may not give the new file to
    // root, so it becomes nobody's, as with any editor.
    ::chmod(path.c_str(), 0666);
    // ErrorText is expected to give "(no error)" when the save succeeds.
    EXPECT_EQ("(no error)", AsNobody([&] {
                  return ErrorText([&] { WriteProfileFile(path, {"Nobody", "", "", "", "1", "2"}); });
              }));
    EXPECT_EQ(",Nobody, ,, ,, ,, ,1, ,2,\r\n", ReadBytes(path));
    // The new file belongs to nobody yet keeps the old 0666 mode.
    EXPECT_EQ(kNobody, InfoOf(path).uid);
    EXPECT_EQ(0666u, InfoOf(path).mode);
    EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
}

// Saving as root must not take a clerk's profile away from the clerk.
TEST_F(ProfileFileTest, KeepsOwnerAndGroupOfTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    WriteBytes(path, "old\r\n");
    // With the file given to nobody, the root-run save must carry the old owner and group over to
    // the new file.
    ASSERT_EQ(0, ::chown(path.c_str(), kNobody, kNobody));
    WriteProfileFile(path, kExampleFields);
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(path));
    EXPECT_EQ(kNobody, InfoOf(path).uid);
    EXPECT_EQ(kNobody, InfoOf(path).gid);
}

// A link that leads nowhere says the profile is not where it was meant to be;
// putting a plain file in its place would hide that.
TEST_F(ProfileFileTest, BrokenLinkIsRefusedAndKept)
{
    struct Case {
        const char* name;
        std::string target;
        const char* error;
    };
    const Case cases[] = {
        {"dangling", dir.file("gone/COMP.TXT"), "No such file or directory"},
        {"looping to itself", path, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.target, path);
        EXPECT_EQ("Cannot create file \"" + path + "\". " + c.error,
                  ErrorText([&] { WriteProfileFile(path, kExampleFields); }));
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(c.target, fs::read_symlink(path).string());
        EXPECT_EQ(std::vector<std::string>{"COMP.TXT"}, dir.listing());
        // The link is removed so the next case can create its own at the same path.
        fs::remove(path);
    }
}

// A save killed half-way leaves its temporary file; the next save clears such
// files away, but nothing else and none that a running save still holds.
TEST_F(ProfileFileTest, NextSaveRemovesStaleTemporaryFiles)
{
    struct Case {
        const char* name;
        std::string file;
        bool removed;
    };
    // Only ".COMP.TXT." plus exactly six letters or digits counts as stale; other lengths, a '-',
    // a missing dot, another base name and the lock file are all kept.
    const Case cases[] = {
        {"stale, lower case", ".COMP.TXT.abc123", true},
        {"stale, mixed case and digits", ".COMP.TXT.Zz09yY", true},
        {"five characters", ".COMP.TXT.abc12", false},
        {"seven characters", ".COMP.TXT.abc1234", false},
        {"character mkstemp never uses", ".COMP.TXT.abc-12", false},
        {"no leading dot", "COMP.TXT.abc123", false},
        {"another file's", ".OTHER.TXT.abc123", false},
        {"the program's lock", "COMP.TXT.lock", false},
    };
    for (const auto& c : cases)
        WriteBytes(dir.file(c.file), "partial");
    // These two have the stale shape but are a folder and a link, and must survive.
    fs::create_directory(dir.file(".COMP.TXT.dir123"));
    fs::create_symlink(dir.file("COMP.TXT.lock"), dir.file(".COMP.TXT.lnk123"));
    // This one has the stale shape too; only the lock this test holds keeps it.
    const std::string live = dir.file(".COMP.TXT.live12");
    WriteBytes(live, "being written");
    // flock needs no write access, so a read-only descriptor can hold the exclusive lock; closing
    // it after the save releases the lock.
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(0, ::flock(liveFd, LOCK_EX | LOCK_NB));

    WriteProfileFile(path, kExampleFields);
    ::close(liveFd);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status checks the entry itself, so a link is not followed.
        EXPECT_EQ(!c.removed, fs::exists(fs::symlink_status(dir.file(c.file))));
    }
    EXPECT_TRUE(fs::is_directory(dir.file(".COMP.TXT.dir123")));
    EXPECT_TRUE(fs::is_symlink(dir.file(".COMP.TXT.lnk123")));
    EXPECT_EQ("being written", ReadBytes(live));
    EXPECT_EQ(Utf8ToCp874(kExampleLine) + "\r\n", ReadBytes(path));
}

// The first save creates the folders it needs; when it fails, it takes back the
// ones it made and only those.
TEST_F(ProfileFileTest, FailedFirstSaveLeavesNoNewFolder)
{
    using Stage = ProfileWriteFault::Stage;
    const ProfileWriteFault faults[] = {{Stage::Write, 5, ENOSPC}, {Stage::Sync, 0, EIO}, {Stage::Rename, 0, EROFS}};
    fs::create_directory(dir.file("kept"));
    for (const auto& fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault.stage));
        // One path has all its folders new; the other sits under the existing kept folder, which
        // the failed save must leave in place and empty.
        for (const std::string& nested : {dir.file("made/deeper/COMP.TXT"), dir.file("kept/new/COMP.TXT")}) {
            SCOPED_TRACE(nested);
            EXPECT_EQ("Cannot create file \"" + nested + "\". " + std::strerror(fault.error),
                      ErrorText([&] { WriteProfileFile(nested, kExampleFields, &fault); }));
            EXPECT_EQ(std::vector<std::string>{"kept"}, dir.listing());
            EXPECT_TRUE(fs::is_empty(dir.file("kept")));
        }
    }
}

// ---- where the file lies ----

class EnvironmentGuard {
public:
    // Saves the variable's value when built and restores or unsets it when destroyed; it keeps the
    // name pointer, so the name must outlive the guard, as the literals here do.
    explicit EnvironmentGuard(const char* name) : name_(name)
    {
        if (const char* v = std::getenv(name))
            old_ = v;
    }
    ~EnvironmentGuard()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultProfilePath, FollowsTheConfigurationFolder)
{
    // Guards come before any change, and HOME is fixed so the fallback path is predictable; both
    // variables are restored after the test.
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    EnvironmentGuard home("HOME");
    ::setenv("HOME", "/home/clerk", 1);
    struct Case {
        const char* name;
        std::optional<std::string> xdgValue;
        std::string path;
    };
    // Only an absolute XDG_CONFIG_HOME is used; relative, empty or unset values fall back to HOME
    // plus .config, and mervane/COMP.TXT is appended in both cases.
    const Case cases[] = {
        {"absolute XDG_CONFIG_HOME", "/srv/cfg", "/srv/cfg/mervane/COMP.TXT"},
        {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/clerk/.config/mervane/COMP.TXT"},
        {"empty XDG_CONFIG_HOME is ignored", "", "/home/clerk/.config/mervane/COMP.TXT"},
        {"no XDG_CONFIG_HOME", std::nullopt, "/home/clerk/.config/mervane/COMP.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdgValue)
            ::setenv("XDG_CONFIG_HOME", c.xdgValue->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(c.path, DefaultProfilePath());
    }
}

} // namespace
} // namespace mervane
