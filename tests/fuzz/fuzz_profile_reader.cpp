// Any bytes as the content of a profile file: reading and applying them either
// works or stops with mervane::Error. A record that was read is then written
// back the way a save writes it, and reading that line gives the same record.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "model/CompanyProfileFile.h"
#include "model/Cp874.h"
#include "model/Error.h"

using namespace mervane;

namespace {

// The reader takes a path, so each input goes through one file of this process.
const std::string& TempPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && dir[0] ? dir : "/tmp") + "/mervane-fuzz-profile-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        FUZZ_CHECK(fd >= 0);
        ::close(fd);
        static const std::string removeAtExit = pattern;
        std::atexit([] { std::remove(removeAtExit.c_str()); });
        return pattern;
    }();
    return path;
}

void WriteBytes(const std::string& bytes)
{
    std::FILE* f = std::fopen(TempPath().c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}

ProfileRecord ReadAndApply()
{
    ProfileRecord record;
    ApplyProfileFields(ReadProfileFields(TempPath()), record);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteBytes(std::string(reinterpret_cast<const char*>(data), size));
    ProfileRecord record;
    try {
        record = ReadAndApply();
    } catch (const Error&) {
        return 0;
    }

    // Texts decoded from the code page always encode back, and a read line
    // never holds the line ends or NUL that a save refuses.
    ProfileFields encoded = ProfileRecordFields(record);
    for (auto& field : encoded) {
        FUZZ_CHECK(field.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        field = Utf8ToCp874(field);
    }
    WriteBytes(JoinProfileLine(encoded) + "\r\n");
    FUZZ_CHECK(ReadAndApply() == record);
    return 0;
}
