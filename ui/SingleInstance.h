#pragma once
#include <memory>
#include <string>

class QLockFile;

namespace mervane {

// What claiming the company profile for this run came to.
struct ProfileClaim {
    // Held until the claim is destroyed; null when no lock could be made.
    std::unique_ptr<QLockFile> lock;
    // Another running Mervane works with the same profile; the clerk has been
    // told, and this run must end.
    bool heldElsewhere = false;

    ProfileClaim();
    ProfileClaim(ProfileClaim&&) noexcept;
    ProfileClaim& operator=(ProfileClaim&&) noexcept;
    ~ProfileClaim();
};

// Two programs on one profile would both save their counters, the last save
// winning, and could hand out one running number twice; so only one may run
// on it. Locks "<profile>.lock" beside the profile, making its folder when
// needed. A lock left behind by a program that is no longer running is taken
// over. A folder where no lock can be made (read-only, say) does not stop the
// program: the profile could not be saved there either.
ProfileClaim ClaimProfile(const std::string& profilePath);

} // namespace mervane
