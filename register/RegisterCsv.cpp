#include <QFile>
#include <QSaveFile>

#include <string_view>

#include "model/Error.h"
#include "register/RegisterBackend.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

QByteArray CsvField(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    QByteArray quoted = bytes;
    quoted.replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

std::string TotalText(const SatangTotal& total) { return total ? SatangText(*total) : std::string(); }

// A spreadsheet opening the file reads each field as if it were typed into a
// cell: "=1+1", "+1", "-1+1" and "@SUM(A1)" become live formulas, and the
// digits of a tax number become a number without its leading zero. A leading
// apostrophe is the mark for "this cell is text" that Gnumeric drops (as
// when typed) and that Excel and LibreOffice at worst leave in view, the cell
// being text either way; a leading tab, the other usual guard, Gnumeric keeps
// in the cell and still reads the digits after it as a number. ="0105..."
// would keep the zero, but as a formula of our own: the very thing guarded
// against, and one that every other program would have to take apart. So a
// reader has one rule: an apostrophe that begins a text field is not part of
// it (a text that itself begins with one gets a second).
std::string GuardedText(const std::string& text)
{
    if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

// A number kept as text: always marked, since any of its digits may be lost.
std::string NumberAsText(const std::string& text) { return text.empty() ? text : "'" + text; }

} // namespace

void CertificateRegister::exportCsv(const std::vector<std::int64_t>& ids, const std::string& file) const
{
    QByteArray csv = "\xEF\xBB\xBF";
    csv += "BookNo,RunNo,version,DateOut,PayeeName,PayeeAddress,PayeeTaxNo,PayeeIdNo,TaxType,AmountTotal,TaxTotal,"
           "TaxInWords,status,printed_at\r\n";
    for (std::int64_t id : ids) {
        const RegisterEntry e = load(id);
        const Certificate& c = e.issued.certificate;
        const std::vector<std::string> fields{
            std::to_string(c.BookNo),
            std::to_string(c.RunNo),
            std::to_string(e.row.version),
            DateValueText(c.DateOut).toString().toStdString(),
            GuardedText(c.PayeeName),
            GuardedText(c.PayeeAddress),
            NumberAsText(c.PayeeTaxNo),
            NumberAsText(c.PayeeIdNo),
            c.TaxType == 0 ? std::string() : std::to_string(c.TaxType),
            TotalText(e.issued.amountTotal),
            TotalText(e.issued.taxTotal),
            GuardedText(e.issued.taxInWords),
            StatusName(e.row.status),
            e.row.printedAt,
        };
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += CsvField(fields[i]);
        }
        csv += "\r\n";
    }
    QSaveFile out(QFile::decodeName(file.c_str()));
    if (!out.open(QIODevice::WriteOnly))
        throw Error("Cannot create file " + Quoted(file) + ". " + out.errorString().toStdString());
    if (out.write(csv) != csv.size() || !out.commit())
        throw Error("Cannot create file " + Quoted(file) + ". " + out.errorString().toStdString());
}

} // namespace mervane
