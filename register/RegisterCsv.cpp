#include <QFile>
#include <QSaveFile>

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
            c.PayeeName,
            c.PayeeAddress,
            c.PayeeTaxNo,
            c.PayeeIdNo,
            c.TaxType == 0 ? std::string() : std::to_string(c.TaxType),
            TotalText(e.issued.amountTotal),
            TotalText(e.issued.taxTotal),
            e.issued.taxInWords,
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
