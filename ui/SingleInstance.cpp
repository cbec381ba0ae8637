#include "ui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ui/ErrorBox.h"

namespace mervane {

namespace {

// A lock whose writer died between making the file and writing its process
// id into it names no one; QLockFile would wait until it is old enough to
// be stale. Empty, unreadable or not starting with a process id, it is stale
// at once, unless someone holds it: QLockFile holds its file's lock from the
// moment it makes it, before writing.
void RemoveUnnamedLock(const QString& lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES)
            QFile::remove(lockPath);
        return;
    }
    char head[32] = {};
    const ssize_t got = ::read(fd, head, sizeof head - 1);
    const bool named = got > 0 && head[0] >= '1' && head[0] <= '9';
    struct stat opened {};
    struct stat now {};
    // Removed only while this program holds it, and only the same file: a
    // start beside this one may have replaced it meanwhile.
    if (!named && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
        && ::stat(name.constData(), &now) == 0 && opened.st_ino == now.st_ino && opened.st_dev == now.st_dev)
        ::unlink(name.constData());
    ::close(fd);
}

} // namespace

ProfileClaim::ProfileClaim() = default;
ProfileClaim::ProfileClaim(ProfileClaim&&) noexcept = default;
ProfileClaim& ProfileClaim::operator=(ProfileClaim&&) noexcept = default;
ProfileClaim::~ProfileClaim() = default;

ProfileClaim ClaimProfile(const std::string& profilePath)
{
    const QString profile = QString::fromStdString(profilePath);
    QDir().mkpath(QFileInfo(profile).absolutePath());

    ProfileClaim claim;
    const QString lockPath = profile + QStringLiteral(".lock");
    RemoveUnnamedLock(lockPath);
    auto lock = std::make_unique<QLockFile>(lockPath);
    // No wait: the clerk has just started the program and wants an answer.
    // QLockFile's own check of the holder's process id finds a stale lock.
    if (lock->tryLock(0)) {
        claim.lock = std::move(lock);
        return claim;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        claim.heldElsewhere = true;
        ShowErrorBox(nullptr, QStringLiteral("Mervane is already open with the company profile \"%1\".").arg(profile));
    }
    return claim;
}

} // namespace mervane
