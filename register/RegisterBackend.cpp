#include "register/RegisterBackend.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "model/Error.h"

namespace mervane {

namespace {

std::string Detail(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    return text.toStdString();
}

std::string Folder(const std::string& path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path.c_str())).absolutePath()).toStdString();
}

// Less room than the database needs for its smallest step (the shared-memory
// index of the write-ahead log is 32 KiB): whatever the database called the
// failure, the disk is full. Root may use the blocks kept back for it.
bool NoRoomLeft(const std::string& path)
{
    struct statvfs fs {};
    if (::statvfs(Folder(path).c_str(), &fs) != 0)
        return false;
    const unsigned long long blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return blocks * fs.f_frsize < 64 * 1024;
}

// The file itself refuses writing: no write bit at all (read-only on
// purpose, root included), or none for this user.
bool FileRefusesWriting(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

// The folder refuses the files beside the register (its log, a new
// register): its permissions, or a file system mounted read-only.
bool FolderRefusesWriting(const std::string& path) { return ::access(Folder(path).c_str(), W_OK) != 0; }

} // namespace

void RegisterBackend::fail(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const
{
    raise(db, path, error, writing);
    // Every back end's raise throws; one that did not still fails here.
    throw Error("Cannot use the register " + Quoted(path) + ".");
}

void RegisterBackend::raise(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const
{
    const std::string what = writing ? "Cannot write to the register " : "Cannot read the register ";
    Failure kind = failure(error);
    if (kind == Failure::FileSystem) {
        if (NoRoomLeft(path))
            kind = Failure::DiskFull;
        else if (FileRefusesWriting(path) || FolderRefusesWriting(path))
            kind = Failure::ReadOnly;
        else
            kind = Failure::Other;
    }
    switch (kind) {
    case Failure::DiskFull:
        throw Error(what + Quoted(path) + ". The disk is full.");
    case Failure::Locked:
        throw Error(what + Quoted(path) + ". Another program holds it locked; try again in a moment.");
    case Failure::ReadOnly:
        if (!FileRefusesWriting(path) && FolderRefusesWriting(path))
            throw Error(what + Quoted(path) + ". The folder is read-only.");
        throw Error(what + Quoted(path) + ". The file is read-only.");
    case Failure::Damaged: {
        const std::string problems = db.isOpen() ? integrityProblems(db) : std::string();
        ThrowDamaged(path, problems.empty() ? Detail(error) : problems);
    }
    case Failure::FileSystem:
    case Failure::Other:
        break;
    }
    throw Error(what + Quoted(path) + ". " + Detail(error) + ".");
}

bool RegisterBackend::reconnect(QSqlDatabase& db) const { return db.isOpen(); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void ThrowDamaged(const std::string& path, const std::string& detail)
{
    throw Error("The register " + Quoted(path) + " is damaged (" + detail
                + "). It is left as it is; move it aside to start a new register.");
}

} // namespace mervane
