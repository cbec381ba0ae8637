#pragma once
// Between the register's columns and the program's values: amounts as exact
// satang text, dates as ISO text, the return form and the payer's condition
// as numbers or NULL for none, statuses as words. Anything else found in a
// column is damage, reported with the register's path.
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <string_view>

#include "register/Register.h"

namespace mervane::registerdb {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QVariant& value) { return value.toString().toStdString(); }
// As S, and a text column read as its bytes ("CAST(x AS BLOB)" on SQLite)
// taken as it is, without a round trip through UTF-16. Bytes that are not
// UTF-8 throw NotUtf8Text: the reading is made again with the column as
// text, where the database's own conversion decides what they become.
std::string Text(const QVariant& value);
struct NotUtf8Text {};

// "1234.50", "-0.05": whole satang as exact decimal text.
std::string SatangText(Satang s);

// An amount as the page prints it: rounded to the satang.
Amount RoundAmount(const Amount& amount);

// "2026-01-31", or NULL for no date.
QVariant DateValueText(const DateValue& date);

// PayerNumberText in SQL, over a certificate's PayerTaxNo and PayerIdNo.
extern const char* const kPayerNumberColumn;

// The columns ReadRow reads, in its order.
extern const char* const kRowColumns;
RegisterRow ReadRow(const QSqlQuery& q, const std::string& path);

// Selects one version's certificate by id; ReadIssued reads its row.
extern const char* const kSelectIssued;
// The columns ReadIssued reads, first in a query of many certificates.
extern const char* const kIssuedColumns;
// Those of kIssuedColumns that hold numbers; the others are text.
bool IsNumberColumn(std::string_view column);
IssuedCertificate ReadIssued(const QSqlQuery& q, const std::string& path);

// Selects the lines of one version by id; ReadSlot puts each in its slot.
extern const char* const kSelectSlots;
// The columns ReadSlot reads, from column `first` on.
extern const char* const kSlotColumns;
void ReadSlot(const QSqlQuery& q, Certificate& certificate, const std::string& path, int first = 0);

// Inserts an issued version, printed now; BindIssued binds its values.
extern const char* const kInsertIssued;
void BindIssued(QSqlQuery& q, const IssuedCertificate& issued, int version);

// Inserts one line of a version; BindSlot binds its values.
extern const char* const kInsertSlot;
void BindSlot(QSqlQuery& q, std::int64_t id, int number, const IncomeSlot& slot);

} // namespace mervane::registerdb
