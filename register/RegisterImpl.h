#pragma once
// An open register, as the files of register/ that carry out
// CertificateRegister's work share it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "register/Register.h"
#include "register/RegisterBackend.h"

namespace mervane {

struct CertificateRegister::Impl {
    std::string path;
    std::unique_ptr<RegisterBackend> backend;
    // A handle: opening it again after a dropped connection changes no
    // register the const operations see.
    mutable QSqlDatabase db;
    bool inTransaction = false;

    ~Impl();

    [[noreturn]] void fail(const QSqlError& error, bool writing) const { backend->fail(db, path, error, writing); }

    // A connection that a server dropped is opened again before the next
    // reading or transaction, never inside one: what the transaction did
    // before is gone with it.
    void ensureOpen(bool writing) const
    {
        if (!inTransaction && !backend->reconnect(db))
            fail(db.lastError(), writing);
    }

    QSqlQuery prepare(const QString& sql, bool writing) const
    {
        ensureOpen(writing);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError(), writing);
        return q;
    }

    void exec(QSqlQuery& q, bool writing) const
    {
        if (!q.exec())
            fail(q.lastError(), writing);
    }

    void execSql(const QString& sql, bool writing) const
    {
        ensureOpen(writing);
        QSqlQuery q(db);
        if (!q.exec(sql))
            fail(q.lastError(), writing);
    }

    // One write transaction; taken at its start, so that two writers queue on
    // the busy timeout instead of failing half-way.
    template <typename F>
    auto write(F&& body)
    {
        const QStringList begin = backend->beginWrite();
        execSql(begin.front(), true);
        inTransaction = true;
        try {
            for (qsizetype i = 1; i < begin.size(); ++i)
                execSql(begin[i], true);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                execSql("COMMIT", true);
                inTransaction = false;
            } else {
                auto result = body();
                execSql("COMMIT", true);
                inTransaction = false;
                return result;
            }
        } catch (...) {
            inTransaction = false;
            if (db.isOpen())
                QSqlQuery(db).exec("ROLLBACK");
            throw;
        }
    }

    // The search's text condition over the certificates table (" AND ..."),
    // for readings that take every row it finds, such as summaries.
    struct TextFilter {
        QString condition;
        QVariantList values;
    };
    TextFilter textFilter(const std::string& text) const;

    std::optional<RegisterRow> latestVersion(const std::string& payerKey, std::int32_t bookNo, std::int32_t runNo,
                                             bool writing) const;
    // The first running number above every one the payer's book holds.
    std::int64_t aboveHeld(const std::string& payerKey, std::int32_t bookNo, bool writing) const;
    IssuedCertificate loadIssued(std::int64_t id, bool writing) const;
    // CertificateRegister::returnCertificates; SQLite's text columns read as
    // their bytes where `textAsBytes`.
    std::vector<IssuedCertificate> returnCertificates(const std::string& payerNumber, int taxType,
                                                      std::chrono::year_month month, bool textAsBytes) const;
    RecordResult recordOne(const IssuedCertificate& given, NumberReuse reuse);

    // Connects through the back end, and brings the schema up to date.
    void open(std::chrono::milliseconds busyTimeout);
    int schemaVersion(bool writing) const;
    void refuseNewerSchema() const;
    void migrate();
    // A register whose tables are gone is damaged, not merely unreadable.
    void requireTables() const;
};

} // namespace mervane
