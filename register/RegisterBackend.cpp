#include "register/RegisterBackend.h"

#include "model/Error.h"

namespace mervane {

namespace {

std::string Detail(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    return text.toStdString();
}

} // namespace

void RegisterBackend::fail(const std::string& path, const QSqlError& error, bool writing) const
{
    const std::string what = writing ? "Cannot write to the register " : "Cannot read the register ";
    switch (failure(error)) {
    case Failure::DiskFull:
        throw Error(what + Quoted(path) + ". The disk is full.");
    case Failure::Locked:
        throw Error(what + Quoted(path) + ". Another program holds it locked; try again in a moment.");
    case Failure::ReadOnly:
        throw Error(what + Quoted(path) + ". The file is read-only.");
    case Failure::Damaged:
        ThrowDamaged(path, Detail(error));
    case Failure::Other:
        break;
    }
    throw Error(what + Quoted(path) + ". " + Detail(error) + ".");
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void ThrowDamaged(const std::string& path, const std::string& detail)
{
    throw Error("The register " + Quoted(path) + " is damaged (" + detail
                + "). It is left as it is; move it aside to start a new register.");
}

} // namespace mervane
