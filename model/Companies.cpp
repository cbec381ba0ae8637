/*
 * Lists and creates the per-company profile files, and reads the command line's --profile option.
 * CompanyProfilePaths scans the companies folder with error codes instead of exceptions, so an
 * unreadable or missing folder leaves just the default profile. CreateCompanyProfile claims the
 * first free COMPnnn.TXT with an exclusive open and writes one blank line built by
 * JoinProfileLine. ParseStartArguments turns the arguments into one action, and into an absolute
 * profile path when --profile is given.
 */
#include "model/Companies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "model/UserFolders.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mervane {

namespace fs = std::filesystem;

namespace {

bool IsProfileName(const std::string& name)
{
    // Names under five characters cannot hold anything before ".TXT", so ".TXT" alone is refused
    // while "A.txt" passes; a leading dot also skips a save's temporary file.
    if (name.size() < 5 || name.front() == '.')
        return false;
    std::string extension = name.substr(name.size() - 4);
    // Only ASCII letters are raised, which is all the extension needs: ".txt" and ".Txt" both
    // become ".TXT".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return extension == ".TXT";
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    // When the path cannot be made absolute, the path as given is still normalized, so
    // "./x/../P.TXT" becomes "P.TXT".
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

} // namespace

std::string CompaniesFolder() { return fs::path(DefaultProfilePath()).parent_path().append("companies").string(); }

std::vector<std::string> CompanyProfilePaths(const std::string& defaultProfile, const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // Every step takes an error code, and the first error ends the listing instead of throwing, so
    // a missing folder simply lists nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // The file check has an error code of its own; if the check fails, the entry counts as not
        // a plain file and is left out.
        if (IsProfileName(name) && it->is_regular_file(kind))
            found.push_back(it->path().string());
    }
    // The folder's files are sorted before the default is put in front, so the default stays first
    // whatever its name.
    std::sort(found.begin(), found.end());
    found.insert(found.begin(), defaultProfile);
    return found;
}

std::string CreateCompanyProfile(const std::string& folder)
{
    const auto cannotCreate = [](const std::string& path, int code) {
        throw Error("Cannot create file \"" + path + "\". " + std::strerror(code));
    };
    std::error_code made;
    fs::create_directories(folder, made);
    if (made)
        cannotCreate(folder, made.value());
#ifdef _WIN32
    throw Error("Adding a company is not supported on this system");
#else
    // Four empty texts and the counters "0" and "0", ended with CR LF as a saved profile line is.
    const std::string line = JoinProfileLine(ProfileFields{"", "", "", "", "0", "0"}) + "\r\n";
    // The counter has no upper bound: after COMP999.TXT the name grows to COMP1000.TXT, which
    // still fits in the 32-byte buffer.
    for (int counter = 1;; ++counter) {
        char name[32];
        std::snprintf(name, sizeof name, "COMP%03d.TXT", counter);
        const std::string path = (fs::path(folder) / name).string();
        // O_EXCL: a name another program took meanwhile is never opened.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A name that already exists is taken, so the next number is tried.
            if (errno == EEXIST)
                continue;
            cannotCreate(path, errno);
        }
        const ssize_t written = ::write(fd, line.data(), line.size());
        // errno is kept before fsync and close can overwrite it.
        const int writeError = errno;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        // The half-made file is unlinked so that no partial profile stays behind. A write that
        // returned no error but wrote less than the whole line is reported as ENOSPC.
        if (written != static_cast<ssize_t>(line.size()) || !synced) {
            ::unlink(path.c_str());
            cannotCreate(path, written < 0 || !synced ? writeError : ENOSPC);
        }
        return path;
    }
#endif
}

StartArguments ParseStartArguments(const std::vector<std::string>& arguments)
{
    StartArguments start;
    // Returns a copy of `start` marked Refuse, carrying the reason, so every refusal ends the
    // parse at once.
    const auto refuse = [&start](const std::string& why) {
        start.action = StartArguments::Action::Refuse;
        start.error = why;
        return start;
    };
    // Only a lone --help or -h asks for help; alongside other arguments it falls into the loop
    // below and is skipped.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        start.action = StartArguments::Action::Help;
        return start;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        start.action = StartArguments::Action::Version;
        return start;
    }
    bool given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string file;
        if (argument == "--profile") {
            if (i + 1 == arguments.size())
                return refuse("--profile needs the profile file");
            file = arguments[++i];
        } else if (argument.rfind("--profile=", 0) == 0) {
            file = argument.substr(std::strlen("--profile="));
        } else {
            // Any other argument is passed over here and left for the toolkit.
            continue;
        }
        // A second --profile is refused even when it names the same file.
        if (given)
            return refuse("--profile is given twice");
        // Covers "--profile=" with nothing after it, and also an empty argument after --profile.
        if (file.empty())
            return refuse("--profile needs the profile file");
        given = true;
        // Resolved against the working directory at start, so a relative path stays valid later.
        start.profile = AbsolutePath(file);
    }
    return start;
}

} // namespace mervane
