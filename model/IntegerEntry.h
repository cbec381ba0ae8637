#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/EntryState.h"

namespace mervane {

// A signed 32-bit number written as an optional '+' or '-' followed by one or
// more ASCII digits; leading zeros are fine. Anything else, a number outside
// the 32-bit range included, is nullopt. The spin edit and the company profile
// share it, so whatever the field takes the profile reads back.
std::optional<std::int32_t> ParseInt32(std::string_view text);

struct Int32Entry {
    EntryState state = EntryState::Invalid;
    std::optional<std::int32_t> value; // only when Acceptable
};

// The same grammar key by key, for a field that may stay empty: the empty
// text is Acceptable without a number and a sign alone is Intermediate.
Int32Entry ScanInt32Entry(std::string_view text);

} // namespace mervane
