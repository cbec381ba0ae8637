/*
 * Resolves an XDG base folder from the environment, falling back to the user's home.
 */
#include "model/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace mervane {

std::string XdgFolder(const char* variable, const char* homeRelative)
{
    // A relative value is ignored; with no home found at all, the result is "/" followed by
    // homeRelative.
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home + "/" + homeRelative;
}

} // namespace mervane
