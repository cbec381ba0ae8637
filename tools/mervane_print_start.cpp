// mervane-print starts here. Its work, with Qt, the fonts and the register,
// lives in modules loaded only when there is work to do: the usage alone
// answers in a millisecond, where loading those libraries takes several.
// mervane-print-pdf.so does everything but images without Qt Gui, whose
// libraries take longer to load than the rest of a one-certificate run;
// mervane-print-run.so, with Qt Gui, does the rest.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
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

using Entry = int (*)(int, char**);

int incomplete(const std::string& folder, const char* module, const std::string& failures)
{
    std::fprintf(stderr, "mervane-print: the installation is incomplete: no %s in %s or %s%s\n", module, folder.c_str(),
                 (folder + MERVANE_PRINT_MODULE_DIR).c_str(), failures.c_str());
    return 1;
}

// The module's entry point, beside the program in the build tree, in the
// library folder's mervane/ once installed; null, with what went wrong added
// to `failures`, when neither loads. Lazily, so that libraries built to bind a
// function at its first call (libstdc++, X11) do so, as when the program was
// linked to them.
Entry loadModule(const std::string& folder, const char* name, std::string& failures)
{
    const std::string candidates[] = {folder + name, folder + MERVANE_PRINT_MODULE_DIR "/" + name};
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0)
            continue;
        void* work = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (void* entry = work ? dlsym(work, "MervanePrintMain") : nullptr)
            return reinterpret_cast<Entry>(entry);
        const char* why = dlerror();
        failures += std::string("; ") + (why ? why : candidate + ": no MervanePrintMain");
    }
    return nullptr;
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
    // Images and Qt's own options go to the module with Qt Gui at once;
    // anything else to the PDF module first, which hands back what it leaves
    // to the other.
    const bool gui = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::strcmp(a, "--png") == 0 || (a[0] == '-' && a[1] != '-');
    });
    const std::string folder = programFolder();
    std::string failures;
    int status = mervane::kPrintNeedsGui;
    if (!gui) {
        const Entry pdf = loadModule(folder, "mervane-print-pdf.so", failures);
        if (!pdf)
            return incomplete(folder, "mervane-print-pdf.so", failures);
        status = pdf(argc, argv);
    }
    if (status == mervane::kPrintNeedsGui) {
        const Entry full = loadModule(folder, "mervane-print-run.so", failures);
        if (!full)
            return incomplete(folder, "mervane-print-run.so", failures);
        status = full(argc, argv);
    }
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
