#pragma once
#include <string>

namespace mervane {

// A base folder of the XDG convention: the variable's value when it is an
// absolute path, else `homeRelative` under the user's home ($HOME, or the
// password database's home when HOME is unset or empty). For example
// XdgFolder("XDG_DATA_HOME", ".local/share").
std::string XdgFolder(const char* variable, const char* homeRelative);

} // namespace mervane
