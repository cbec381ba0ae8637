#include "render/pdf/PdfFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/Error.h"

namespace mervane::pdf {

namespace {

// Level 3 is the last of zlib's fast levels: a month of pages costs about
// half of what level 6 costs, for a tenth more bytes. Levels 1 and 2 save
// little more time and cost more bytes.
constexpr int kFastLevel = 3;
constexpr int kSmallLevel = Z_DEFAULT_COMPRESSION;

} // namespace

void AppendNumber(std::string& out, double value, int decimals)
{
    static constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scale = kScales[decimals];
    const long long scaled = std::llround(value * scale);
    if (scaled == 0) {
        out += '0';
        return;
    }
    char digits[32];
    long long whole = scaled / (long long)scale;
    long long fraction = std::llabs(scaled % (long long)scale);
    if (scaled < 0)
        out += '-';
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::llabs(whole));
    out.append(digits, end);
    if (fraction == 0)
        return;
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    char tail[16];
    tail[0] = '.';
    for (int i = places; i > 0; --i, fraction /= 10)
        tail[i] = char('0' + fraction % 10);
    out.append(tail, std::size_t(places) + 1);
}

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

PdfFile::PdfFile(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::WriteOnly))
        fail(file_.errorString());
    // A smaller hash than zlib's default: the streams are a few kilobytes, and
    // the hash table is cleared for each of them.
    constexpr int kMemLevel = 5;
    zipLevel_ = kSmallLevel;
    if (deflateInit2(&zip_, zipLevel_, Z_DEFLATED, MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("The compressor could not start."));
    // A binary comment line tells transfer programs that the file is not text.
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

PdfFile::~PdfFile()
{
    deflateEnd(&zip_);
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
    digest_.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    written_ += qint64(bytes.size());
}

int PdfFile::reserve()
{
    offsets_.push_back(-1);
    return int(offsets_.size());
}

void PdfFile::writeObject(int id, std::string_view body)
{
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
        deflateReset(&zip_);
        if (const int level = packing == Packing::Fast ? kFastLevel : kSmallLevel; level != zipLevel_) {
            if (deflateParams(&zip_, level, Z_DEFAULT_STRATEGY) != Z_OK)
                fail(QStringLiteral("The compressor could not start."));
            zipLevel_ = level;
        }
        compressed_.resize(deflateBound(&zip_, uLong(data.size())));
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zip_.avail_in = uInt(data.size());
        zip_.next_out = reinterpret_cast<Bytef*>(compressed_.data());
        zip_.avail_out = uInt(compressed_.size());
        if (deflate(&zip_, Z_FINISH) != Z_STREAM_END)
            fail(QStringLiteral("A stream could not be compressed."));
        compressed_.resize(zip_.total_out);
        body = compressed_;
        filter = "/Filter/FlateDecode";
    }

    offsets_[std::size_t(id - 1)] = written_;
    buffer_.clear();
    buffer_ += std::to_string(id);
    buffer_ += " 0 obj\n<<";
    buffer_ += dictionary;
    buffer_ += "/Length ";
    buffer_ += std::to_string(body.size());
    buffer_ += filter;
    buffer_ += ">>\nstream\n";
    write(buffer_);
    write(body);
    write("\nendstream\nendobj\n");
}

void PdfFile::finish(int catalogId, int infoId)
{
    const qint64 xref = written_;
    buffer_.clear();
    buffer_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const qint64 offset : offsets_) {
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
    if (!file_.commit())
        fail(file_.errorString());
}

} // namespace mervane::pdf
