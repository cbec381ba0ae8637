#pragma once
// The monthly return as the return window and mervane-print make it: the
// register's certificates of the payer's month, with the clerk's corrections
// and the payer's filing settings, and the text file put in place in one piece.
#include <chrono>
#include <string>

#include "register/Register.h"
#include "returns/ReturnRows.h"

namespace mervane {

// The payer's 13 digits as the register and the files carry them: the tax
// number, or the citizen number where the profile has no tax number.
std::string PayerNumberOf(const CompanyProfile& payer);

// "ภ.ง.ด.3" or "ภ.ง.ด.53".
std::string ReturnFormTitle(ReturnForm form);

// "09/2569": the month as the clerk names it, the year Buddhist.
std::string ReturnMonthText(std::chrono::year_month month);

// Everything the register holds for the filing: the payer's certificates of
// the form and month, every payee's correction, and the payer's settings
// (the defaults before the first are kept). Throws mervane::Error.
ReturnSource LoadReturnSource(const CertificateRegister& reg, const CompanyProfile& payer, const ReturnFiling& filing);

// The text file at `path`, replaced atomically: the old file (or none) stays
// on any failure. Throws mervane::Error, with the failed checks one a line
// while there are any, or "Cannot create file ..." with the reason.
void SaveReturnText(const std::string& path, const ReturnRows& rows);

} // namespace mervane
