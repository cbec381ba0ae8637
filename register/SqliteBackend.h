#pragma once
// The register as an SQLite file beside the clerk's other files: one writer
// at a time, readers beside it (the write-ahead log), and an FTS5 trigram
// index for finding payees.
#include "register/RegisterBackend.h"

namespace mervane {

class SqliteBackend final : public RegisterBackend {
public:
    Dialect dialect() const override;
    void connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                 std::chrono::milliseconds busyTimeout) const override;
    void setUp(QSqlDatabase& db, const std::string& path) const override;
    Failure failure(const QSqlError& error) const override;
    std::string integrityProblems(const QSqlDatabase& db) const override;

    QString schemaVersionQuery(const QSqlDatabase& db) const override;
    QString schemaVersionUpdate(int version) const override;
    QStringList beginWrite() const override;
    QString beginSnapshot() const override;
    QString insertedIdQuery() const override;
    QStringList afterIdsCopied() const override;

    bool isServer() const override;
    std::vector<const char*> schemaStepStart(int version) const override;
    std::vector<const char*> textIndexStatements(int version) const override;
    TextIndexReading textIndexReading(const std::string& key) const override;
    QString payeeIndexHint() const override;
    QString orderedJoin() const override;
    QString like() const override;
};

} // namespace mervane
