#include "model/CompanyProfileFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "model/Cp874.h"
#include "model/Error.h"
#include "model/IntegerEntry.h"
#include "model/UserFolders.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mervane {
namespace {

bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, int err)
{
    throw Error("Cannot open file \"" + path + "\". " + std::strerror(err));
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, int err)
{
    throw Error("Cannot create file \"" + path + "\". " + std::strerror(err));
}

[[noreturn]] void ThrowNotInteger(const std::string& text)
{
    throw Error("'" + text + "' is not a valid integer value");
}

// The bytes of the first line, with its end (CR, LF or NUL) not included. The
// rest of the file never matters, so reading stops there.
std::string ReadFirstLine(const std::string& path)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    errno = 0;
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        ThrowCannotOpen(path, errno != 0 ? errno : ENOENT);
    std::string line;
    char buf[4096];
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(buf, 1, sizeof buf, file.get());
        for (std::size_t k = 0; k < n; ++k) {
            const char c = buf[k];
            if (c == '\r' || c == '\n' || c == '\0')
                return line;
            line += c;
        }
        if (n < sizeof buf) {
            if (std::ferror(file.get()))
                ThrowCannotOpen(path, errno != 0 ? errno : EIO);
            return line;
        }
    }
}

#ifndef _WIN32

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closing can report a deferred write error, so the writer checks it.
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// mkdir -p: 0 on success, else the errno of the step that failed. The folders
// it made, outermost first, go to `made`, so that a failed save can take them
// back.
int MakeDirectories(const std::string& dir, std::vector<std::string>& made)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) == 0) {
            made.push_back(prefix);
            continue;
        }
        const int err = errno;
        if (err != EEXIST)
            return err;
        if (::stat(prefix.c_str(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    return 0;
}

// Only what mkstemp makes from our template: "." + base + "." and six of
// its characters.
bool IsOurTemporaryName(std::string_view name, std::string_view base)
{
    constexpr std::size_t kRandom = 6;
    if (name.size() != base.size() + 2 + kRandom || name[0] != '.' || name.substr(1, base.size()) != base
        || name[base.size() + 1] != '.')
        return false;
    for (const char c : name.substr(base.size() + 2)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// A save holds an exclusive flock on its temporary file from creation to rename,
// and the kernel drops it when the saver dies, so an unlocked one is left over
// from a killed save. Timestamps would not tell a slow save from a dead one.
// Best effort: whatever cannot be cleared now is tried again next time.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base)
{
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return;
    const int listFd = ::dup(dirFd.get());
    if (listFd < 0)
        return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        if (!IsOurTemporaryName(entry->d_name, base))
            continue;
        // O_NOFOLLOW and the type check keep links and folders of that name alone.
        int fd = ::openat(dirFd.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dirFd.get(), entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        Fd file(fd);
        struct stat st {};
        struct stat now {};
        if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name may have been renamed into place or reused since it was opened.
        if (::fstatat(dirFd.get(), entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev
            && now.st_ino == st.st_ino)
            ::unlinkat(dirFd.get(), entry->d_name, 0);
    }
    ::closedir(list);
}

// A temporary file in `dir`, created and locked. A cleaner may remove the file
// in the moment between creation and lock; then it has no name left and
// another is made.
int CreateLockedTemporary(std::string& tmp, const std::string& pattern)
{
    for (;;) {
        tmp = pattern;
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = err;
            return -1;
        }
        if (st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
}

void ReplaceFile(const std::string& path, const std::string& content, const ProfileWriteFault* fault)
{
    // A profile reached through a symbolic link is updated where it really lies,
    // so the link survives the rename. A link that leads nowhere is refused
    // rather than replaced by a plain file.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            ThrowCannotCreate(path, errno);
        target = real;
        std::free(real);
    }

    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::vector<std::string> madeDirs;
    const auto takeBackDirs = [&] {
        for (auto it = madeDirs.rbegin(); it != madeDirs.rend(); ++it)
            if (::rmdir(it->c_str()) != 0)
                break;
    };
    if (const int err = MakeDirectories(dir, madeDirs)) {
        takeBackDirs();
        ThrowCannotCreate(path, err);
    }

    mode_t mode = 0644;
    std::optional<struct stat> old;
    if (::stat(target.c_str(), &st) == 0) {
        old = st;
        mode = st.st_mode & 07777;
        // The rename needs only the folder's permission, so the file's own is
        // checked here. access() lets root write anything; a file without a single
        // write bit is still read-only on purpose, and root is no exception.
        if (S_ISREG(st.st_mode)) {
            if (::access(target.c_str(), W_OK) != 0)
                ThrowCannotCreate(path, errno);
            if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                ThrowCannotCreate(path, EACCES);
        }
    }

    RemoveStaleTemporaries(dir, base);

    std::string tmp;
    Fd fd(CreateLockedTemporary(tmp, (dir == "/" ? std::string() : dir) + "/." + base + ".XXXXXX"));
    if (fd.get() < 0) {
        const int err = errno;
        takeBackDirs();
        ThrowCannotCreate(path, err);
    }

    const auto fail = [&](int err) {
        if (fd.get() >= 0)
            fd.close();
        ::unlink(tmp.c_str());
        takeBackDirs();
        ThrowCannotCreate(path, err);
    };
    const auto faultAt = [&](ProfileWriteFault::Stage stage) { return fault && fault->stage == stage; };

    // Saving as root must not take the profile away from its owner. Anyone else
    // may only give a file to themselves, so EPERM just means the saver's own
    // ownership, as any editor's save would give. fchown comes first because it
    // may clear the set-id bits that fchmod then restores.
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
        && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0 && errno != EPERM)
        fail(errno);
    if (::fchmod(fd.get(), mode) != 0)
        fail(errno);

    std::size_t limit = content.size();
    if (faultAt(ProfileWriteFault::Stage::Write) && fault->bytesBeforeFailure < limit)
        limit = fault->bytesBeforeFailure;
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd.get(), content.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (done < content.size())
        fail(fault->error);

    if (faultAt(ProfileWriteFault::Stage::Sync))
        fail(fault->error);
    if (::fsync(fd.get()) != 0)
        fail(errno);

    // The descriptor, and with it the lock, stays open through the rename, or a
    // cleaner could take the finished file away just before it.
    if (faultAt(ProfileWriteFault::Stage::Rename))
        fail(fault->error);
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        fail(errno);
    // Everything was synced before, so a late close error loses nothing.
    fd.close();

    // Makes the rename itself durable. The new file is already in place, so a
    // failure here is not worth an error: the save did happen.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
}

#endif // !_WIN32

} // namespace

std::vector<std::string> SplitProfileLine(std::string_view line)
{
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);

    std::vector<std::string> fields;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && IsBlank(line[i]))
        ++i;
    while (i < n) {
        if (line[i] == ',') {
            ++i;
            std::string value;
            bool closed = false;
            while (i < n) {
                const std::size_t comma = line.find(',', i);
                if (comma == std::string_view::npos) {
                    value.append(line.substr(i));
                    i = n;
                    break;
                }
                value.append(line.substr(i, comma - i));
                if (comma + 1 < n && line[comma + 1] == ',') {
                    value += ',';
                    i = comma + 2;
                    continue;
                }
                i = comma + 1;
                closed = true;
                break;
            }
            // A hand-edited line that lost its closing comma: the last character
            // is taken for the missing comma.
            if (!closed && !value.empty())
                value.pop_back();
            fields.push_back(std::move(value));
        } else {
            const std::size_t start = i;
            while (i<n&& static_cast<unsigned char>(line[i])> 32)
                ++i;
            fields.emplace_back(line.substr(start, i - start));
        }
        while (i < n && IsBlank(line[i]))
            ++i;
    }
    return fields;
}

std::string JoinProfileLine(const ProfileFields& fields)
{
    std::string line;
    std::size_t size = 0;
    for (const auto& f : fields)
        size += f.size() + 3;
    line.reserve(size + 8);
    for (int k = 0; k < kProfileFieldCount; ++k) {
        line += ',';
        for (const char c : fields[static_cast<std::size_t>(k)]) {
            if (c == ',')
                line += ',';
            line += c;
        }
        line += k + 1 < kProfileFieldCount ? ", " : ",";
    }
    return line;
}

std::vector<std::string> ReadProfileFields(const std::string& path)
{
    // Split before decoding: the reading rules count single-byte characters.
    std::vector<std::string> fields = SplitProfileLine(ReadFirstLine(path));
    for (auto& f : fields)
        f = Cp874ToUtf8(f);
    return fields;
}

std::string ProfileField(const std::vector<std::string>& fields, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= fields.size())
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return fields[static_cast<std::size_t>(index)];
}

std::int32_t ProfileInteger(const std::string& text)
{
    const std::optional<std::int32_t> value = ParseInt32(text);
    if (!value)
        ThrowNotInteger(text);
    return *value;
}

void ApplyProfileFields(const std::vector<std::string>& fields, ProfileRecord& record, int* applied)
{
    int count = 0;
    const auto reached = [&] {
        if (applied)
            *applied = ++count;
    };
    if (applied)
        *applied = 0;
    record.profile.Name = ProfileField(fields, 0);
    reached();
    record.profile.Address = ProfileField(fields, 1);
    reached();
    record.profile.TaxNo = ProfileField(fields, 2);
    reached();
    record.profile.IdNo = ProfileField(fields, 3);
    reached();
    record.bookNo = ProfileInteger(ProfileField(fields, 4));
    reached();
    record.runNo = ProfileInteger(ProfileField(fields, 5));
    reached();
}

ProfileRecord LoadProfileRecord(const std::string& path)
{
    ProfileRecord record;
    ApplyProfileFields(ReadProfileFields(path), record);
    return record;
}

ProfileFields ProfileRecordFields(const ProfileRecord& record)
{
    return {record.profile.Name, record.profile.Address,        record.profile.TaxNo,
            record.profile.IdNo, std::to_string(record.bookNo), std::to_string(record.runNo)};
}

void WriteProfileFile(const std::string& path, const ProfileFields& utf8Fields, const ProfileWriteFault* fault)
{
    ProfileFields encoded;
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        encoded[k] = Utf8ToCp874(utf8Fields[k]);
        for (const char c : encoded[k]) {
            if (c == '\r' || c == '\n' || c == '\0') {
                char code[8];
                std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
                throw Error(std::string("The character U+") + code + " cannot be stored in the company profile");
            }
        }
    }
#ifdef _WIN32
    (void)path;
    (void)fault;
    throw Error("Writing the company profile is not supported on this system");
#else
    ReplaceFile(path, JoinProfileLine(encoded) + "\r\n", fault);
#endif
}

std::string DefaultProfilePath()
{
#ifdef _WIN32
    return "C:\\Program Files\\mervane\\COMP.TXT";
#else
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mervane/COMP.TXT";
#endif
}

} // namespace mervane
