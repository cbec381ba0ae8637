#pragma once
// Helpers every test may use; plain C++, so the core's tests link no Qt.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "model/Error.h"

namespace mervane::testing {

// The message of the mervane::Error that `f` throws, or "(no error)", so that
// an expectation on the message prints both sides whichever way it fails.
inline std::string ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// The n-th label of the page's design by its layout name, for tests that look
// at a fixed text of the design rather than one the fill writes. The names
// live as long as the test program, as the layout's own names do.
inline const char* Label(int n)
{
    static std::map<int, std::string> names;
    return names.try_emplace(n, "ppLabel" + std::to_string(n)).first->second.c_str();
}

} // namespace mervane::testing
