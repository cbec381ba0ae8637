#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mervane {

// The profile as far as ApplyProfileFields got through its line: each field
// it reached, unset for those after the one that stopped it. The windows show
// only what was reached, since a field the line never got to must leave them
// as they were, an empty counter included, and a ProfileRecord cannot tell
// that apart from a read one.
struct ProfileReading {
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::optional<std::string> taxNo;
    std::optional<std::string> idNo;
    std::optional<std::int32_t> bookNo;
    std::optional<std::int32_t> runNo;
    // The error of the field that stopped the reading; null when all six were read.
    std::exception_ptr failure;

    // Throws the error that stopped the reading, if one did.
    void rethrowFailure() const;
};

// Reads the profile file and applies its line field by field. Throws when the
// file cannot be read; a line that breaks off part way is not thrown but kept
// in `failure`, so that the window can show the fields before it first.
ProfileReading ReadProfilePartly(const std::string& path);

} // namespace mervane
