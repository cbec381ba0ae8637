// mervane-print starts here. Its work, with Qt, the fonts and the register,
// lives in mervane-print-run.so, loaded only when there is work to do: the
// usage alone answers in a millisecond, where loading those libraries takes
// several.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "tools/PrintUsage.h"

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(mervane::kPrintUsage, stdout);
        return 0;
    }
    // Found on the program's run path: beside it in the build tree, in the
    // library folder's mervane/ once installed. Lazily, so that libraries
    // built to bind a function at its first call (libstdc++, X11) do so, as
    // when the program was linked to them.
    void* work = dlopen("mervane-print-run.so", RTLD_LAZY | RTLD_LOCAL);
    void* entry = work ? dlsym(work, "MervanePrintMain") : nullptr;
    if (!entry) {
        std::fprintf(stderr, "mervane-print: the installation is incomplete: %s\n", dlerror());
        return 1;
    }
    return reinterpret_cast<int (*)(int, char**)>(entry)(argc, argv);
}
