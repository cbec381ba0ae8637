/*
 * Helpers for a monthly return: the payer's number, the form's title and the month as MM/yyyy in
 * the Buddhist era. LoadReturnSource gathers from the register, under the payer's number, the
 * saved return settings, the certificates of the filing's tax type and month, and the payee
 * corrections. SaveReturnText writes finished rows as a text file.
 */
#include "workflow/MonthlyReturn.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "model/Dates.h"
#include "model/Error.h"
#include "returns/ReturnFile.h"

namespace mervane {

std::string PayerNumberOf(const CompanyProfile& payer) { return PayerNumberText(payer.TaxNo, payer.IdNo); }

std::string ReturnFormTitle(ReturnForm form) { return form == ReturnForm::Pnd3 ? "ภ.ง.ด.3" : "ภ.ง.ด.53"; }

std::string ReturnMonthText(std::chrono::year_month month)
{
    char text[16];
    // The month as two digits, the year moved by kBuddhistEraOffset.
    std::snprintf(text, sizeof text, "%02u/%d", static_cast<unsigned>(month.month()),
                  static_cast<int>(month.year()) + kBuddhistEraOffset);
    return text;
}

ReturnSource LoadReturnSource(const CertificateRegister& reg, const CompanyProfile& payer, const ReturnFiling& filing)
{
    ReturnSource source;
    source.filing = filing;
    source.payer = payer;
    const std::string number = PayerNumberOf(payer);
    // With nothing saved for this payer the source keeps ReturnSettings' defaults.
    if (const std::optional<ReturnSettings> saved = reg.returnSettings(number))
        source.settings = *saved;
    std::vector<IssuedCertificate> issued = reg.returnCertificates(number, TaxTypeOf(filing.form), filing.month);
    source.certificates.reserve(issued.size());
    // Only each record's certificate is kept, moved out; the rest of the record is dropped with
    // issued.
    for (IssuedCertificate& i : issued)
        source.certificates.push_back(std::move(i.certificate));
    source.corrections = reg.payeeCorrections();
    return source;
}

void SaveReturnText(const std::string& path, const ReturnRows& rows)
{
    // Made whole, and checked, before the file is touched.
    const std::string text = ReturnFileText(rows);
    const QString name = QFile::decodeName(path.c_str());
    // QSaveFile writes to a temporary file and puts it in place only on commit, so any failure
    // leaves an existing file as it was.
    QSaveFile file(name);
    const auto fail = [&](const QString& reason) {
        throw Error("Cannot create file \"" + path + "\". " + reason.toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // A short write counts as a failure too.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

} // namespace mervane
