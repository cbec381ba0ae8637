#include "ui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "ui/ErrorBox.h"

namespace mervane {

ProfileClaim::ProfileClaim() = default;
ProfileClaim::ProfileClaim(ProfileClaim&&) noexcept = default;
ProfileClaim& ProfileClaim::operator=(ProfileClaim&&) noexcept = default;
ProfileClaim::~ProfileClaim() = default;

ProfileClaim ClaimProfile(const std::string& profilePath)
{
    const QString profile = QString::fromStdString(profilePath);
    QDir().mkpath(QFileInfo(profile).absolutePath());

    ProfileClaim claim;
    auto lock = std::make_unique<QLockFile>(profile + QStringLiteral(".lock"));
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
