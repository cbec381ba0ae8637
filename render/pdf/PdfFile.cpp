/*
 * Writes a PDF's object layer into a QSaveFile, so the target appears only when finish() commits
 * it. Every byte goes through write(), which advances the running offset and feeds an MD5 digest.
 * reserve() hands out object numbers that later objects may refer to before they exist.
 * writeObject() and writeStream() record each object's offset, then write it. finish() comes last:
 * it needs every reserved number written, lays down the cross-reference table and a trailer whose
 * /ID is that digest, then commits. Streams are deflated by libdeflate in zlib format at level 1.
 */
#include "render/pdf/PdfFile.h"

#include <cmath>
#include <cstdio>

#include <libdeflate.h>

#include "model/Error.h"

namespace mervane::pdf {

namespace {

// libdeflate's fastest level deflates a month's pages in about half of
// zlib's level 3 instructions and a few percent smaller; the slower levels
// would make a one-certificate file (its fonts, mostly) 4 % smaller for a
// twelfth of a cold run's instructions.
constexpr int kLevel = 1;

} // namespace

// Rounds to `decimals` places as an integer, then splits it into whole and fraction parts. For
// -1.2504 at 3 places: scaled -1250, whole 1, fraction 250, trimmed to 25 over 2 places, giving
// "-1.25". `decimals` indexes kScales, so it must be 0 to 9.
void AppendNumber(std::string& out, double value, int decimals)
{
    static constexpr long long kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const long long scale = kScales[decimals];
    const long long scaled = std::llround(value * double(scale));
    // Anything that rounds to zero prints "0", which is why "-0" never appears.
    if (scaled == 0) {
        out += '0';
        return;
    }
    // Written backwards into a buffer and appended at once: a page has a
    // few thousand numbers.
    char text[32];
    char* const end = text + sizeof text;
    char* at = end;
    // Negated in unsigned arithmetic, so even the most negative long long has a magnitude.
    const unsigned long long magnitude = scaled < 0 ? 0ULL - (unsigned long long)scaled : (unsigned long long)scaled;
    unsigned long long whole = magnitude / (unsigned long long)scale;
    unsigned long long fraction = magnitude % (unsigned long long)scale;
    if (fraction != 0) {
        int places = decimals;
        // This ends because fraction is nonzero; trailing zeros are dropped and the remaining
        // places shrink with them.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        for (; places > 0; --places, fraction /= 10)
            *--at = char('0' + fraction % 10);
        *--at = '.';
    }
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (scaled < 0)
        *--at = '-';
    out.append(at, std::size_t(end - at));
}

// Four hex digits per UTF-16 unit, high nibble first (big-endian). Characters beyond the BMP come
// out as their surrogate pair.
void AppendUtf16Hex(std::string& out, const QString& text, bool bom)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '<';
    if (bom)
        out += "FEFF";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        out += kHex[unit >> 12];
        out += kHex[(unit >> 8) & 15];
        out += kHex[(unit >> 4) & 15];
        out += kHex[unit & 15];
    }
    out += '>';
}

Deflater::Deflater() : compressor_(libdeflate_alloc_compressor(kLevel)) {}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

bool Deflater::deflate(std::string_view data, std::string& out)
{
    if (!ready())
        return false;
    // Sized to libdeflate's bound, so compression cannot run out of room. It returns 0 on failure,
    // which yields false.
    out.resize(libdeflate_zlib_compress_bound(compressor_, data.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor_, data.data(), data.size(), out.data(), out.size());
    out.resize(size);
    return size != 0;
}

PdfFile::PdfFile(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::WriteOnly))
        fail(file_.errorString());
    if (!deflater_.ready())
        fail(QStringLiteral("The compressor could not start."));
    // A binary comment line tells transfer programs that the file is not text.
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

PdfFile::~PdfFile()
{
    // Unless finish() committed it, the temporary file goes with file_.
}

void PdfFile::fail(const QString& reason) const
{
    throw Error("Cannot create file \"" + path_.toStdString() + "\". " + reason.toStdString());
}

void PdfFile::write(std::string_view bytes)
{
    if (file_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        fail(file_.errorString());
    // The digest sees every byte in order, so the trailer's /ID depends on all the content before
    // it.
    digest_.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    written_ += qint64(bytes.size());
}

int PdfFile::reserve()
{
    // An object's number is its index plus one; number 0 is the cross-reference table's free head
    // entry.
    offsets_.push_back(-1);
    return int(offsets_.size());
}

void PdfFile::writeObject(int id, std::string_view body)
{
    // The offset is taken before writing, since it must point at "id 0 obj". `id` must come from
    // reserve(), or the index is out of range.
    offsets_[std::size_t(id - 1)] = written_;
    buffer_.clear();
    buffer_ += std::to_string(id);
    buffer_ += " 0 obj\n";
    buffer_ += body;
    buffer_ += "\nendobj\n";
    write(buffer_);
}

void PdfFile::writeStream(int id, std::string_view dictionary, std::string_view data, Packing packing)
{
    std::string_view body = data;
    std::string_view filter;
    if (packing != Packing::Plain) {
        if (!deflater_.deflate(data, compressed_))
            fail(QStringLiteral("A stream could not be compressed."));
        body = compressed_;
        filter = "/Filter/FlateDecode";
    }
    writeStreamObject(id, dictionary, body, filter);
}

void PdfFile::writeDeflated(int id, std::string_view dictionary, std::string_view deflated)
{
    writeStreamObject(id, dictionary, deflated, "/Filter/FlateDecode");
}

void PdfFile::writeStreamObject(int id, std::string_view dictionary, std::string_view body, std::string_view filter)
{
    offsets_[std::size_t(id - 1)] = written_;
    buffer_.clear();
    buffer_ += std::to_string(id);
    buffer_ += " 0 obj\n<<";
    buffer_ += dictionary;
    buffer_ += "/Length ";
    // /Length is the size of the stored bytes, i.e. the compressed size when deflated.
    buffer_ += std::to_string(body.size());
    buffer_ += filter;
    buffer_ += ">>\nstream\n";
    write(buffer_);
    write(body);
    write("\nendstream\nendobj\n");
}

void PdfFile::finish(int catalogId, int infoId)
{
    // startxref must point at the "xref" keyword written next.
    const qint64 xref = written_;
    buffer_.clear();
    // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation and a type flag. The
    // count is the number of objects plus object 0.
    buffer_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const qint64 offset : offsets_) {
        // Throws before commit, so a reserved number that was never written leaves the old file in
        // place.
        if (offset < 0)
            fail(QStringLiteral("An object was never written."));
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", (long long)offset);
        buffer_ += entry;
    }
    // A new file: both halves of the identifier are the same.
    const std::string id = "<" + digest_.result().toHex().toUpper().toStdString() + ">";
    buffer_ += "trailer\n<</Size " + std::to_string(offsets_.size() + 1) + "/Root " + std::to_string(catalogId)
               + " 0 R/Info " + std::to_string(infoId) + " 0 R/ID[" + id + id + "]>>\nstartxref\n"
               + std::to_string(xref) + "\n%%EOF\n";
    write(buffer_);
    // commit() moves the temporary file over the target; after a throw, the uncommitted QSaveFile
    // discards it.
    if (!file_.commit())
        fail(file_.errorString());
}

} // namespace mervane::pdf
