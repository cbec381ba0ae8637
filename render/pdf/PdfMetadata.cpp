/*
 * Builds what the file says about itself: the Info dictionary body, an XMP packet repeating its
 * title, tools and dates with the PDF/A-2b identification, and a grey ICC profile assembled byte
 * by byte. Both date forms come from the same QDateTime through `offset`, which differs only in
 * separator and closing. The profile is laid out as a 128-byte header, a tag table, then the tag
 * data, all big-endian through `put32` and `put16`.
 */
#include "render/pdf/PdfMetadata.h"

#include <cstdlib>
#include <iterator>
#include <utility>

#include "render/pdf/PdfFile.h"

namespace mervane::pdf {

namespace {

// "+07'00'" for a PDF date, "+07:00" for XMP; "Z" at UTC in both.
QString offset(const QDateTime& time, const QString& separator, const QString& closing)
{
    // Whole minutes only: the sign is taken apart and the absolute seconds divided, so -16200 s
    // gives 270 minutes, written "-04'30'" for PDF and "-04:30" for XMP; leftover seconds are
    // dropped.
    const int seconds = time.offsetFromUtc();
    if (seconds == 0)
        return QStringLiteral("Z");
    const int minutes = std::abs(seconds) / 60;
    return QString(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0')) + separator
           + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) + closing;
}

std::string pdfDate(const QDateTime& time)
{
    return "(D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString()
           + offset(time, QStringLiteral("'"), QStringLiteral("'")).toStdString() + ")";
}

std::string xmpDate(const QDateTime& time)
{
    return (time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset(time, QStringLiteral(":"), QString()))
        .toStdString();
}

// toHtmlEscaped turns &, <, > and " into entities, so a title cannot break the XMP's XML.
std::string xmlText(const QString& text) { return text.toHtmlEscaped().toStdString(); }

// Most significant byte first, as ICC profiles require.
void put32(std::string& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

void put16(std::string& out, quint16 value)
{
    out += char(value >> 8);
    out += char(value & 0xFF);
}

void padTo4(std::string& out)
{
    while (out.size() % 4 != 0)
        out += '\0';
}

} // namespace

std::string InfoDictionary(const DocumentInfo& info)
{
    std::string out = "<</Title";
    AppendUtf16Hex(out, info.title, true);
    out += std::string("/Creator(") + kCreator + ")/Producer(" + kProducer + ")";
    // ModDate repeats the creation time, matching the XMP's ModifyDate, so the two descriptions
    // agree.
    out += "/CreationDate" + pdfDate(info.created) + "/ModDate" + pdfDate(info.created) + ">>";
    return out;
}

std::string XmpPacket(const DocumentInfo& info)
{
    const std::string date = xmpDate(info.created);
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
           " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
           "<dc:format>application/pdf</dc:format>\n"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
           + xmlText(info.title)
           + "</rdf:li></rdf:Alt></dc:title>\n"
             "<xmp:CreatorTool>"
           + kCreator + "</xmp:CreatorTool>\n<xmp:CreateDate>" + date + "</xmp:CreateDate>\n<xmp:ModifyDate>" + date
           + "</xmp:ModifyDate>\n<xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n<pdf:Producer>" + kProducer
           + "</pdf:Producer>\n<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
             "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string GreyIccProfile()
{
    // D50 in s15Fixed16, the profile connection space's white.
    constexpr quint32 kD50[3] = {0xF6D6, 0x10000, 0xD32D};
    const auto xyz = [&](std::string& out) {
        out += "XYZ ";
        put32(out, 0);
        for (const quint32 v : kD50)
            put32(out, v);
    };
    const std::string description = "Mervane grey, gamma 2.2";
    std::string desc = "desc";
    put32(desc, 0);
    // The ASCII count includes the terminating NUL appended below.
    put32(desc, quint32(description.size() + 1));
    desc += description;
    desc += '\0';
    put32(desc, 0); // no Unicode description
    put32(desc, 0);
    put16(desc, 0); // no ScriptCode description
    desc += '\0';
    // After the ScriptCode code and its count byte, the textDescription type keeps a fixed 67-byte
    // ScriptCode field.
    desc += std::string(67, '\0');
    std::string cprt = "text";
    put32(cprt, 0);
    cprt += "No copyright, use freely";
    cprt += '\0';
    std::string wtpt;
    xyz(wtpt);
    std::string kTrc = "curv";
    put32(kTrc, 0);
    // A curve of one entry is a plain gamma in u8Fixed8: 0x0233 is 2 + 51/256, about 2.199.
    put32(kTrc, 1);
    put16(kTrc, 0x0233); // 2.2 in u8Fixed8

    const std::pair<const char*, const std::string*> tags[] = {
        {"desc", &desc}, {"cprt", &cprt}, {"wtpt", &wtpt}, {"kTRC", &kTrc}};
    std::string data;
    std::string table;
    put32(table, quint32(std::size(tags)));
    // Tag data starts after the 128-byte header, the 4-byte count and 12 bytes (signature, offset,
    // size) per tag: with four tags, 128 + 4 + 48 = 180.
    const quint32 dataStart = 128 + 4 + 12 * quint32(std::size(tags));
    for (const auto& [signature, bytes] : tags) {
        table += signature;
        put32(table, dataStart + quint32(data.size()));
        put32(table, quint32(bytes->size()));
        data += *bytes;
        // The recorded size excludes this padding, which keeps each next tag's offset a multiple
        // of 4.
        padTo4(data);
    }

    std::string header;
    // The profile's total size, counting the last tag's padding.
    put32(header, 128 + quint32(table.size() + data.size()));
    put32(header, 0);          // no preferred colour management module
    put32(header, 0x02100000); // version 2.1
    header += "mntrGRAYXYZ ";
    // Six 16-bit fields: year, month, day, hour, minute, second of the profile's creation.
    for (const quint16 part : {2026, 1, 1, 0, 0, 0})
        put16(header, part);
    header += "acsp";
    // The header holds 40 bytes here; zeros fill bytes 40 to 63, and the rendering intent and
    // illuminant follow at 64.
    header += std::string(64 - header.size(), '\0'); // platform, flags, device, attributes: none
    put32(header, 0);                                // perceptual
    for (const quint32 v : kD50)
        put32(header, v);
    header += std::string(128 - header.size(), '\0');
    return header + table + data;
}

} // namespace mervane::pdf
