#pragma once
#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct libdeflate_compressor;

namespace mervane::pdf {

// Appends a number the way a content stream wants it: at most `decimals` (up to 9)
// places, no trailing zeros, no exponent, "-0" never.
void AppendNumber(std::string& out, double value, int decimals = 3);
// Appends text as a hexadecimal string of UTF-16BE units, with the byte order
// mark when `bom` (text strings) and without (ToUnicode targets).
void AppendUtf16Hex(std::string& out, const QString& text, bool bom);

// Deflates a stream's data exactly as PdfFile::writeStream() does, apart
// from any file: each thread that compresses has one of its own.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // The data deflated; false when it could not be (no memory for the
    // compressor).
    bool deflate(std::string_view data, std::string& out);
    bool ready() const { return compressor_ != nullptr; }

private:
    libdeflate_compressor* compressor_ = nullptr;
};

// The file's object layer: numbers objects, writes them one after another
// into the temporary file beside the target and keeps only their offsets,
// then closes the file with the cross-reference table and the trailer. The
// few object kinds the writer needs are written here directly: that is most
// of the speed (see the object-layer benchmark in bench/).
class PdfFile {
public:
    // Throws mervane::Error "Cannot create file "<path>". <reason>".
    explicit PdfFile(const QString& path);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // A number for an object written later (objects may refer to it now).
    int reserve();
    // Writes object `id` (reserved, not yet written) with `dictionary` as its body.
    void writeObject(int id, std::string_view body);
    // How a stream's data is stored.
    enum class Packing {
        Deflated, // pages, fonts and forms
        Plain,    // metadata that archives read as it stands
    };
    // Writes a stream object: `dictionary` holds the entries other than
    // /Length and /Filter, without the brackets.
    void writeStream(int id, std::string_view dictionary, std::string_view data, Packing packing = Packing::Deflated);
    // A stream whose data a Deflater deflated already.
    void writeDeflated(int id, std::string_view dictionary, std::string_view deflated);
    // The cross-reference table and trailer, then the file moved into place.
    // The trailer's /ID is a digest of everything written before it, so that
    // readers that know files by it (pdf.js's view history) tell ours apart.
    void finish(int catalogId, int infoId);
    // Throws mervane::Error "Cannot create file "<path>". <reason>".
    [[noreturn]] void fail(const QString& reason) const;

private:
    void write(std::string_view bytes);
    void writeStreamObject(int id, std::string_view dictionary, std::string_view body, std::string_view filter);

    QString path_;
    QSaveFile file_;
    qint64 written_ = 0;
    QCryptographicHash digest_{QCryptographicHash::Md5};
    std::vector<qint64> offsets_; // by object number - 1; -1 while unwritten
    Deflater deflater_;
    std::string buffer_;     // the object being written
    std::string compressed_; // its stream, deflated
};

} // namespace mervane::pdf
