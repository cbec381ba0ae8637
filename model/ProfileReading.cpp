/*
 * Reads the profile file, applies its fields, and keeps the values of the fields the application
 * reached together with the error that stopped it.
 */
#include "model/ProfileReading.h"

#include "model/CompanyProfileFile.h"
#include "model/Error.h"

namespace mervane {

void ProfileReading::rethrowFailure() const
{
    if (failure)
        std::rethrow_exception(failure);
}

ProfileReading ReadProfilePartly(const std::string& path)
{
    const std::vector<std::string> fields = ReadProfileFields(path);
    ProfileRecord record;
    int applied = 0;
    ProfileReading reading;
    // Only mervane::Error is kept; a failure of ReadProfileFields above, or any other exception,
    // still propagates.
    try {
        ApplyProfileFields(fields, record, &applied);
    } catch (const Error&) {
        reading.failure = std::current_exception();
    }
    // A field counts as reached when its index is below applied: with applied 3, name, address and
    // taxNo are set and the other three stay nullopt.
    const auto reached = [applied](int field, const auto& value) {
        return field < applied ? std::optional(value) : std::nullopt;
    };
    reading.name = reached(0, record.profile.Name);
    reading.address = reached(1, record.profile.Address);
    reading.taxNo = reached(2, record.profile.TaxNo);
    reading.idNo = reached(3, record.profile.IdNo);
    reading.bookNo = reached(4, record.bookNo);
    reading.runNo = reached(5, record.runNo);
    return reading;
}

} // namespace mervane
