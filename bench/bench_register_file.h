#pragma once
// A register of many certificates for a benchmark: built once in the temp
// folder, under the schema's version, and kept for later runs, since making
// it takes far longer than what is measured on it.
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "register/Register.h"

namespace mervane::bench {

// The register `name` of `count` certificates, the n-th made by make(n),
// opened once for the whole run.
template <typename Make>
CertificateRegister& BenchRegister(const char* name, int count, Make make)
{
    static std::unique_ptr<CertificateRegister> opened;
    if (opened)
        return *opened;
    const QString folder = QDir::temp().filePath(QStringLiteral("mervane-bench-%1-%2")
                                                     .arg(QLatin1String(name))
                                                     .arg(CertificateRegister::currentSchemaVersion()));
    const std::string path = QDir(folder).filePath(QStringLiteral("register-%1.sqlite").arg(count)).toStdString();
    const bool fresh = !QFileInfo::exists(QString::fromStdString(path));
    opened = std::make_unique<CertificateRegister>(path);
    if (fresh) {
        std::fprintf(stderr, "building %s ...\n", path.c_str());
        std::vector<IssuedCertificate> batch;
        batch.reserve(static_cast<std::size_t>(count));
        for (int n = 0; n < count; ++n)
            batch.push_back(make(n));
        opened->recordAll(batch);
    }
    return *opened;
}

} // namespace mervane::bench
