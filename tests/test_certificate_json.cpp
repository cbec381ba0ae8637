// mervane-print reads a batch one certificate at a time, and a file that is
// no plain batch (or holds a fault) whole. Both readings must give the same
// certificates, and the one-at-a-time reading must refuse what the whole one
// refuses, so that the clerk always sees the same message.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <string>
#include <vector>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "tools/CertificateJson.h"
#include "trickle_device.h"

using namespace mervane;
using mervane::testing::Trickle;

namespace {

// The profile's book and running numbers, 3 and 41, are what a certificate without BookNo or RunNo
// takes, as the test of written numbers checks.
ProfileRecord profile()
{
    ProfileRecord p;
    p.profile = {"บริษัท ตัวอย่าง จำกัด", "1 ถนนสีลม", "0105556012345", ""};
    p.bookNo = 3;
    p.runNo = 41;
    return p;
}

// Holds the result of one streamed reading. taken is what StreamCertificatesJson returned, seen
// holds each certificate given to the callback in order, and error holds the message of any Error
// it threw.
struct Streamed {
    bool taken = false;
    std::vector<InputCertificate> seen;
    std::optional<std::string> error;
};

// The callback's number counts from 1. Checking it against seen.size() + 1 before the push fails
// if a certificate is skipped, repeated or numbered from 0. Only Error is caught, so any other
// exception leaves the test.
Streamed stream(QIODevice& input)
{
    Streamed out;
    try {
        out.taken =
            StreamCertificatesJson(input, "batch.json", profile(), [&](std::size_t number, const InputCertificate& c) {
                EXPECT_EQ(number, out.seen.size() + 1);
                out.seen.push_back(c);
            });
    } catch (const Error& e) {
        out.error = e.what();
    }
    return out;
}

Streamed streamWhole(const QByteArray& json)
{
    // The reader gets a QBuffer opened read-only over the whole JSON, so every byte is at hand
    // from the start.
    QBuffer buffer;
    buffer.setData(json);
    buffer.open(QIODevice::ReadOnly);
    return stream(buffer);
}

Streamed streamTrickled(const QByteArray& json)
{
    // The same bytes go through a Trickle device instead, so every case is checked on a second
    // kind of device as well as a buffer.
    Trickle trickle(json);
    return stream(trickle);
}

// A batch of the certificate, between two plain ones.
QByteArray batchAround(const std::string& certificate)
{
    // The plain certificate writes RunNo 1 and one slot. A case's own certificate therefore always
    // sits at index 1 of three, and index 0 is one that sets RunNo.
    const std::string plain = R"({"PayeeName": "นาย ก", "RunNo": 1, "Slots": {"01": {"Amount": 100, "TaxAmount": 3}}})";
    return QByteArray::fromStdString("{\"certificates\": [" + plain + ",\n " + certificate + ",\n " + plain + "]}");
}

// name goes to SCOPED_TRACE, so a failure names the case, and certificate is the JSON of a single
// certificate object.
struct Case {
    const char* name;
    std::string certificate;
};

// At 32767 characters this is the longest text kRead expects to pass. kRefused adds one character
// to it and expects a refusal.
const std::string kLongest(32767, 'a');

// Every way a plain certificate is written that a reader has to resolve.
const Case kRead[] = {
    {"a month's certificate",
     R"({"PayeeName": "นางสาวธีรศักดิ์ ธนากร", "PayeeAddress": "22/29 หมู่ 7 ถนนสุขุมวิท ตำบลปู่เจ้าสมิงพราย 10130",
         "PayeeTaxNo": "7702068660", "PayeeIdNo": "7307991563903", "DateOut": "2026-12-05", "RunNo": 1,
         "TaxType": 4, "PayerCondition": 2, "Slots": {"02": {"Date": "2026-11-22", "Amount": 220416.92,
         "TaxAmount": 6612.51}, "15": {"Date": "2026-11-28", "Amount": 68542.74, "TaxAmount": 685.43,
         "Desp": "ค่าขนส่ง"}}})"},
    {"no key at all", "{}"},
    {"keys in another order, spaced every way",
     "\t{ \"Slots\" :\r\n{ \"13\" : { \"Desp\" : \"เงินปันผล\" , \"Amount\" : 1 } } ,\n\"TaxType\":7 , "
     "\"BookNo\" : 9 }\n"},
    {"escapes", R"({"PayeeName": "\u0e19\u0E32\u0e22 \"ก\" \/ \\ x", "PayeeAddress": "\u0041\u00a0B"})"},
    {"a key written with an escape", R"({"Payee\u004eame": "ก", "Slots": {"0\u0031": {"Amount": 2}}})"},
    {"the code page beyond Thai", R"({"PayeeName": "€…‘’“”•–— ฿๑๙", "ConditionText": "~!@#$%^&*()_+`{}|[]:;'<>?,."})"},
    {"nulls", R"({"DateOut": null, "TaxType": null, "PayerCondition": null,
                  "Slots": {"03": {"Date": null, "Amount": null, "TaxAmount": null}}})"},
    {"numbers written with fractions and exponents",
     R"({"BookNo": 1e1, "RunNo": 5.0, "TaxType": 2E0, "PayerCondition": 40e-1,
         "Slots": {"01": {"Amount": 1E2, "TaxAmount": 0.5e1}, "02": {"Amount": 12.50, "TaxAmount": -0.25}}})"},
    {"negative zero", R"({"Slots": {"01": {"Amount": -0, "TaxAmount": -0.0}, "02": {"Amount": -0e3}}})"},
    {"the largest amounts", R"({"Slots": {"04": {"Amount": 9999999999999.99, "TaxAmount": -9999999999999.99}}})"},
    {"the whole range of the counters", R"({"BookNo": -2147483648, "RunNo": 2147483647})"},
    {"the longest text the windows take", R"({"PayeeName": ")" + kLongest + R"("})"},
    {"a date on the last day of February", R"({"DateOut": "2028-02-29", "Slots": {"14": {"Date": "1000-01-01",
         "Amount": 1, "Desp": ""}}})"},
};

TEST(CertificateJson, OneAtATimeReadsWhatTheWholeParseReads)
{
    for (const Case& c : kRead) {
        SCOPED_TRACE(c.name);
        const QByteArray json = batchAround(c.certificate);
        // The whole parse is the reference. Asserting three certificates stops the case before any
        // comparison if the whole parse itself lost or added one.
        const std::vector<InputCertificate> whole = ParseCertificatesJson(json, "batch.json", profile());
        ASSERT_EQ(whole.size(), 3u);
        // Both readings must raise nothing and report the batch taken. They must also hand over
        // exactly the certificates, in order, that the whole parse returned.
        for (const Streamed& s : {streamWhole(json), streamTrickled(json)}) {
            EXPECT_EQ(s.error, std::nullopt);
            EXPECT_TRUE(s.taken);
            EXPECT_EQ(s.seen, whole);
        }
    }
}

// Each read as the windows would have it typed, not merely as the whole
// parse reads it.
TEST(CertificateJson, WhatAWrittenNumberBecomes)
{
    // kRead[7] is the case of fractions and exponents, read from index 1. 1e1 gives BookNo 10,
    // 40e-1 gives PayerCondition 4, 1E2 gives Amount 100, and 0.5e1 gives TaxAmount 5.
    const QByteArray json = batchAround(kRead[7].certificate);
    const Certificate c = streamWhole(json).seen.at(1).certificate;
    EXPECT_EQ(c.BookNo, 10);
    EXPECT_EQ(c.RunNo, 5);
    EXPECT_EQ(c.TaxType, 2);
    EXPECT_EQ(c.PayerCondition, 4);
    EXPECT_EQ(c.slot(1).Amount, Amount(100.0));
    EXPECT_EQ(c.slot(1).TaxAmount, Amount(5.0));
    EXPECT_EQ(c.slot(2).TaxAmount, Amount(-0.25));

    // kRead[1] is the empty object, so BookNo and RunNo fall back to the profile's 3 and 41 and
    // hasRunNo stays false. The plain certificate before it writes RunNo and has hasRunNo true.
    const Streamed absent = streamWhole(batchAround(kRead[1].certificate));
    EXPECT_EQ(absent.seen.at(1).certificate.BookNo, 3);
    EXPECT_EQ(absent.seen.at(1).certificate.RunNo, 41);
    EXPECT_FALSE(absent.seen.at(1).hasRunNo);
    EXPECT_TRUE(absent.seen.at(0).hasRunNo);
}

// Faults of the second certificate, and what is only nearly plain.
const Case kRefused[] = {
    {"a text one longer than the windows take", R"({"PayeeName": "a)" + kLongest + R"("})"},
    {"a character outside the code page", R"({"PayeeName": "café"})"},
    {"a character outside the code page, escaped", R"({"PayeeName": "caf\u00e9"})"},
    {"a character outside the Basic Multilingual Plane", R"({"PayeeName": "\ud83d\ude00"})"},
    {"half a surrogate pair", R"({"PayeeName": "\ud800"})"},
    {"half a surrogate pair, the low one", R"({"PayeeName": "a\udc00"})"},
    {"an escaped line break", R"({"PayeeAddress": "1 ถนนสีลม\nบางรัก"})"},
    {"an escaped control character", R"({"PayeeAddress": "\u0001"})"},
    {"a tab written as itself", "{\"PayeeAddress\": \"a\tb\"}"},
    {"a byte that is not UTF-8", "{\"PayeeName\": \"\xe0\xb8\"}"},
    {"an overlong form", "{\"PayeeName\": \"\xc1\x81\"}"},
    {"a repeated key", R"({"PayeeName": "ก", "PayeeName": "ข"})"},
    {"a repeated slot", R"({"Slots": {"01": {"Amount": 1}, "01": {"Amount": 2}}})"},
    {"a repeated key in a slot", R"({"Slots": {"01": {"Amount": 1, "Amount": 2}}})"},
    {"three decimals", R"({"Slots": {"01": {"Amount": 1.005}}})"},
    {"fourteen digits before the point", R"({"Slots": {"01": {"TaxAmount": 10000000000000}}})"},
    {"a number too large for a double", R"({"Slots": {"01": {"Amount": 1e400}}})"},
    {"an amount written as text", R"({"Slots": {"01": {"Amount": "12"}}})"},
    {"an amount of true", R"({"Slots": {"01": {"Amount": true}}})"},
    {"a number with a leading zero", R"({"RunNo": 01})"},
    {"a number with a plus sign", R"({"RunNo": +1})"},
    {"a running number with a fraction", R"({"RunNo": 1.5})"},
    {"a running number beyond 32 bits", R"({"RunNo": 2147483648})"},
    {"a tax type beyond seven", R"({"TaxType": 8})"},
    {"a tax type of zero", R"({"TaxType": 0})"},
    {"a condition given as text", R"({"PayerCondition": "1"})"},
    {"a day that does not exist", R"({"DateOut": "2026-02-29"})"},
    {"a date of another form", R"({"DateOut": "5/12/2026"})"},
    {"a year before 1000", R"({"DateOut": "0999-12-31"})"},
    {"a description on a line without one", R"({"Slots": {"01": {"Desp": "x"}}})"},
    {"an unknown key", R"({"Payee": "ก"})"},
    {"an unknown key in a slot", R"({"Slots": {"01": {"Tax": 1}}})"},
    {"slot 16", R"({"Slots": {"16": {"Amount": 1}}})"},
    {"slot 1 in one digit", R"({"Slots": {"1": {"Amount": 1}}})"},
    {"a text of null", R"({"PayeeName": null})"},
    {"slots as a list", R"({"Slots": []})"},
    {"a certificate that is a list", R"([])"},
    {"a missing comma", R"({"PayeeName": "ก" "RunNo": 2})"},
    {"a trailing comma", R"({"PayeeName": "ก",})"},
    {"an unquoted key", R"({PayeeName: "ก"})"},
};

// The clerk sees the whole parse's message whichever reading found the
// fault, so the reading one at a time must not take what it refuses, and
// where it names a fault itself it names it alike.
TEST(CertificateJson, OneAtATimeRefusesWhatTheWholeParseRefuses)
{
    // For each case the whole parse must throw an Error, and its message is the one both streamed
    // readings are held to.
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.name);
        const QByteArray json = batchAround(c.certificate);
        std::string message;
        try {
            ParseCertificatesJson(json, "batch.json", profile());
            // ADD_FAILURE records the failure but lets the case go on, so the streamed readings
            // are still checked.
            ADD_FAILURE() << "the whole parse took it";
        } catch (const Error& e) {
            message = e.what();
        }
        // The fault is in the second certificate, so a streamed reading may have handed over at
        // most the first before stopping, and it must not report the batch taken. It may stop
        // without an Error, leaving the message to the whole parse. If it throws one, that message
        // must equal the whole parse's.
        for (const Streamed& s : {streamWhole(json), streamTrickled(json)}) {
            EXPECT_FALSE(s.taken);
            EXPECT_LE(s.seen.size(), 1u);
            if (s.error) {
                EXPECT_EQ(*s.error, message);
            }
        }
    }
}

} // namespace
