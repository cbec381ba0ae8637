// Any bytes read both ways mervane-print reads a certificate file: one
// certificate at a time (StreamCertificatesJson) and whole
// (ParseCertificatesJson). The two must agree on what the file holds:
//  - a batch the streaming reader takes to its end, the whole parse takes too,
//    with the same certificates in the same order;
//  - a certificate the streaming reader refuses, the whole parse refuses.
//    Only the refusal is compared, not its words: the whole parse names a
//    fault further on (malformed JSON, a repeated key, a key beside
//    "certificates") before any certificate's, and mervane-print shows the
//    whole parse's message whenever the streaming reader throws;
//  - input the streaming reader leaves to the whole parse may already have
//    given it some certificates; if the whole parse takes the input, they are
//    its first ones, or the first reading would have checked certificates the
//    file does not hold.
// The bytes are streamed twice, handed over whole and one at a time, so that
// the reader's buffer is refilled at every place in the input; both must end
// the same.

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../trickle_device.h"
#include "FuzzCheck.h"
#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "tools/CertificateJson.h"

using namespace mervane;
using mervane::testing::Trickle;

namespace {

enum class End { Taken, LeftToWholeParse, Refused };

struct Streamed {
    std::vector<InputCertificate> seen;
    End end = End::Refused;
    std::string message;
};

Streamed stream(QIODevice& input, const ProfileRecord& profile)
{
    Streamed out;
    try {
        const bool taken =
            StreamCertificatesJson(input, "fuzz.json", profile, [&](std::size_t number, const InputCertificate& c) {
                FUZZ_CHECK(number == out.seen.size() + 1);
                out.seen.push_back(c);
            });
        out.end = taken ? End::Taken : End::LeftToWholeParse;
    } catch (const Error& e) {
        out.message = e.what();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ProfileRecord profile;
    profile.profile = {"บริษัท ตัวอย่าง จำกัด", "1 ถนนสีลม", "0105556012345", ""};
    profile.bookNo = 1;
    profile.runNo = 7;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QBuffer buffer;
    buffer.setData(json);
    buffer.open(QIODevice::ReadOnly);
    const Streamed streamed = stream(buffer, profile);
    Trickle trickle(json);
    const Streamed trickled = stream(trickle, profile);
    FUZZ_CHECK(trickled.end == streamed.end);
    FUZZ_CHECK(trickled.seen == streamed.seen);
    FUZZ_CHECK(trickled.message == streamed.message);

    std::optional<std::vector<InputCertificate>> whole;
    try {
        whole = ParseCertificatesJson(json, "fuzz.json", profile);
    } catch (const Error&) {
    }

    switch (streamed.end) {
    case End::Taken:
        FUZZ_CHECK(whole.has_value());
        FUZZ_CHECK(*whole == streamed.seen);
        break;
    case End::Refused:
        FUZZ_CHECK(!whole.has_value());
        break;
    case End::LeftToWholeParse:
        FUZZ_CHECK(!whole
                   || (whole->size() >= streamed.seen.size()
                       && std::equal(streamed.seen.begin(), streamed.seen.end(), whole->begin())));
        break;
    }
    return 0;
}
