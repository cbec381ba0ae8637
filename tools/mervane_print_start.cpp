// mervane-print starts here. Its work, with Qt, the fonts and the register,
// lives in mervane-print-run.so, loaded only when there is work to do: the
// usage alone answers in a millisecond, where loading those libraries takes
// several.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/PrintUsage.h"

namespace {

// The folder this program was started from, with its final slash; empty when
// the system does not say.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(mervane::kPrintUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("mervane-print " MERVANE_VERSION);
        return 0;
    }
    // Beside the program in the build tree, in the library folder's mervane/
    // once installed. Lazily, so that libraries built to bind a function at
    // its first call (libstdc++, X11) do so, as when the program was linked to
    // them.
    const std::string folder = programFolder();
    const std::string candidates[] = {folder + "mervane-print-run.so",
                                      folder + MERVANE_PRINT_MODULE_DIR "/mervane-print-run.so"};
    std::string failures;
    void* entry = nullptr;
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0)
            continue;
        void* work = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        entry = work ? dlsym(work, "MervanePrintMain") : nullptr;
        if (entry)
            break;
        const char* why = dlerror();
        failures += std::string("; ") + (why ? why : candidate + ": no MervanePrintMain");
    }
    if (!entry) {
        std::fprintf(stderr, "mervane-print: the installation is incomplete: no mervane-print-run.so in %s or %s%s\n",
                     folder.c_str(), (folder + MERVANE_PRINT_MODULE_DIR).c_str(), failures.c_str());
        return 1;
    }
    const int status = reinterpret_cast<int (*)(int, char**)>(entry)(argc, argv);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's checks (leaks above all) run at the normal exit.
    return status;
#else
    // The work is done: every file is committed or removed, the register
    // closed, the application gone. What the libraries' own teardown would
    // still do (Qt's and fontconfig's caches, the platform plugin unloaded)
    // frees memory the process gives back whole, and took a fortieth of a
    // one-certificate run.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
