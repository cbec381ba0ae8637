#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QIODevice;

#include "model/Certificate.h"
#include "model/CompanyProfileFile.h"

namespace mervane {

// A certificate as the input gives it. An absent BookNo or RunNo takes the
// profile's; a batch numbers a certificate without a RunNo of its own from
// there on, so it must know which did not give one.
struct InputCertificate {
    Certificate certificate;
    bool hasRunNo = false;
    bool operator==(const InputCertificate&) const = default;
};

// Reads one certificate object, or {"certificates": [ ... ]}. Keys are the
// field names of Certificate. Throws mervane::Error with one line naming the
// file, the certificate (from 1) and the field, or the line and column of
// malformed JSON.
std::vector<InputCertificate> ParseCertificatesJson(const QByteArray& json, const std::string& fileName,
                                                    const ProfileRecord& profile);

// One pass over a batch {"certificates": [ ... ]}, reading one certificate at
// a time, so that a batch of any length is never held whole: calls `each` with
// every certificate (numbered from 1) in order. Returns false when the input
// is anything else (a single certificate, malformed JSON, a repeated key, an
// empty list): `each` may then have seen some certificates, and
// ParseCertificatesJson over the whole input must decide, naming the fault as
// it always does. A certificate with a bad field throws that function's
// message; so does `each`, passed on.
bool StreamCertificatesJson(QIODevice& input, const std::string& fileName, const ProfileRecord& profile,
                            const std::function<void(std::size_t number, const InputCertificate&)>& each);

// The text with line breaks and control characters written as escapes (\n,
// \t, \x1b, \u2028), so that echoing input keeps a message on one line and
// keeps the terminal's own sequences out.
std::string PrintableText(const QString& text);

// "Slots.NN.TaxAmount: " for the first counted line, in evaluation order, whose
// tax amount is empty (the line that makes the tax total empty); "" otherwise.
std::string CountedLineWithoutTax(const Certificate& certificate);

} // namespace mervane
