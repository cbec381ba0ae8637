// Splitting arbitrary bytes never fails, and six fields joined into a line
// split back into the same six fields.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "model/CompanyProfileFile.h"

using namespace mervane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    (void)SplitProfileLine(raw);

    FuzzedDataProvider provider(data, size);
    ProfileFields fields;
    for (int k = 0; k < kProfileFieldCount; ++k) {
        auto& field = fields[static_cast<std::size_t>(k)];
        field = k + 1 < kProfileFieldCount ? provider.ConsumeRandomLengthString()
                                           : provider.ConsumeRemainingBytesAsString();
        // A NUL ends the line for the reader, so a value can never hold one;
        // every other byte, blanks and control codes included, must survive.
        std::erase(field, '\0');
    }

    const std::vector<std::string> split = SplitProfileLine(JoinProfileLine(fields));
    FUZZ_CHECK(split.size() == fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k)
        FUZZ_CHECK(split[k] == fields[k]);
    return 0;
}
