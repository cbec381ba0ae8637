// Saves the company profile over and over until it is killed, for
// test_profile_kill. Usage: profile_saver <path>
// It alternates two versions of the profile, starting with the second, and
// writes one byte to descriptor 3 when it starts and one after every save, so
// the test knows when saving has begun and how far it got.
#include <unistd.h>

#include <cstdio>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "profile_versions.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: profile_saver <path>\n");
        return 2;
    }
    const char tick = '.';
    if (::write(3, &tick, 1) != 1)
        return 2;
    try {
        for (unsigned n = 0;; ++n) {
            mervane::WriteProfileFile(argv[1], n % 2 == 0 ? mervane::testing::kVersionB : mervane::testing::kVersionA);
            if (::write(3, &tick, 1) != 1)
                return 2;
        }
    } catch (const mervane::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
