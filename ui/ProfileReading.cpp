#include "ui/ProfileReading.h"

#include "model/CompanyProfileFile.h"
#include "model/Error.h"

namespace mervane {

namespace {

template <class T>
std::optional<T> reached(const T& one, const T& other)
{
    return one == other ? std::optional<T>(one) : std::nullopt;
}

} // namespace

void ProfileReading::rethrowFailure() const
{
    if (failure)
        std::rethrow_exception(failure);
}

ProfileReading ReadProfilePartly(const std::string& path)
{
    const std::vector<std::string> fields = ReadProfileFields(path);

    // The line goes onto two records that differ in every field. Where the
    // reading gets to, both take the same value; where it stops, both keep
    // their own. So the fields that come out equal are those it reached, and
    // the order and the checks stay in ApplyProfileFields alone.
    ProfileRecord one{{"", "", "", ""}, 0, 0};
    ProfileRecord other{{"-", "-", "-", "-"}, 1, 1};
    ProfileReading reading;
    try {
        ApplyProfileFields(fields, one);
    } catch (const Error&) {
        reading.failure = std::current_exception();
    }
    try {
        ApplyProfileFields(fields, other);
    } catch (const Error&) {
        // The same error as above: the line is the same.
    }

    reading.name = reached(one.profile.Name, other.profile.Name);
    reading.address = reached(one.profile.Address, other.profile.Address);
    reading.taxNo = reached(one.profile.TaxNo, other.profile.TaxNo);
    reading.idNo = reached(one.profile.IdNo, other.profile.IdNo);
    reading.bookNo = reached(one.bookNo, other.bookNo);
    reading.runNo = reached(one.runNo, other.runNo);
    return reading;
}

} // namespace mervane
