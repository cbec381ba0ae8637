// The PDF writer's object layer against libqpdf's: a thousand pages' worth of
// the objects the writer makes (a compressed content stream and a page
// dictionary each, a shared form, the page tree), written to a file each way.
// Built only where libqpdf is installed; it chose the object layer.
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

#include "render/pdf/PdfFile.h"

namespace {

// A page's content as the writer makes it: about as long as a certificate's
// variable values, with numbers that differ from page to page.
std::string pageContent(int page)
{
    // The content starts with a y-flipping scale and draws the shared form named X3. Every page
    // dictionary maps X3 to the form object.
    std::string content = "0.06 0 0 -0.06 0 841.889764 cm\n/X3 Do\n0 g\n";
    for (int line = 0; line < 60; ++line) {
        content += "BT\n/F0 200 Tf\n0.94 0 0 -1 " + std::to_string(1000 + line * 7) + ' '
                   + std::to_string(1500 + line * 180) + " Tm\n[";
        for (int glyph = 0; glyph < 12; ++glyph)
            content +=
                "<00" + std::to_string(10 + (glyph * 7 + page + line) % 90) + ">" + std::to_string(glyph % 5 - 2);
        content += "]TJ\nET\n";
    }
    return content;
}

constexpr int kPages = 1000;

void BM_ObjectsOwn(benchmark::State& state)
{
    // The same file is overwritten each iteration and removed when the directory goes.
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        mervane::pdf::PdfFile file(dir.filePath(QStringLiteral("own.pdf")));
        // The page dictionaries and the catalog write the page tree as "2 0 R" rather than from
        // `pages`. These reservations must stay in this order for that to match.
        const int catalog = file.reserve();
        const int pages = file.reserve();
        const int form = file.reserve();
        // The form is written first so that every page dictionary can name its number.
        file.writeStream(form, "/Type/XObject/Subtype/Form/BBox[0 0 9921 14031]", pageContent(-1));
        std::string kids;
        for (int i = 0; i < kPages; ++i) {
            // The content's number is reserved before the page's, so the page can refer to it.
            const int content = file.reserve();
            file.writeStream(content, "", pageContent(i));
            const int page = file.reserve();
            file.writeObject(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595.276 841.89]/Resources<</XObject<</X3 "
                                       + std::to_string(form) + " 0 R>>>>/Contents " + std::to_string(content)
                                       + " 0 R>>");
            kids += std::to_string(page) + " 0 R ";
        }
        // The tree is written only after all pages, once `kids` holds every page reference. Its
        // number was reserved at the start.
        file.writeObject(pages, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages) + ">>");
        file.writeObject(catalog, "<</Type/Catalog/Pages 2 0 R>>");
        const int info = file.reserve();
        file.writeObject(info, "<</Creator(Mervane)>>");
        file.finish(catalog, info);
        bytes = QFileInfo(dir.filePath(QStringLiteral("own.pdf"))).size();
    }
    // The rate is pages per millisecond, inverted. For example, 1000 pages in 500 ms gives 2 per
    // ms, shown as 0.5 ms per page.
    state.counters["ms_per_page"] = benchmark::Counter(
        double(kPages) / 1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The size of the last iteration's file, to compare the two writers' output.
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ObjectsOwn)->Unit(benchmark::kMillisecond);

void BM_ObjectsQpdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("qpdf.pdf")).toStdString();
    qint64 bytes = 0;
    for (auto _ : state) {
        QPDF pdf;
        // emptyPDF gives a catalog and an empty page tree, which addPage fills.
        pdf.emptyPDF();
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, pageContent(-1));
        form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 9921 14031]"));
        // Made indirect so every page refers to one shared form rather than a copy in each page.
        form = pdf.makeIndirectObject(form);
        for (int i = 0; i < kPages; ++i) {
            QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, pageContent(i));
            QPDFObjectHandle page = QPDFObjectHandle::parse("<</Type/Page/MediaBox[0 0 595.276 841.89]>>");
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/X3", form);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", content);
            // The false appends each page at the end of the tree.
            pdf.addPage(pdf.makeIndirectObject(page), false);
        }
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse("<</Creator(Mervane)>>")));
        QPDFWriter writer(pdf, path.c_str());
        // Streams are compressed and object streams are off, so each object is written on its own.
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        bytes = QFileInfo(QString::fromStdString(path)).size();
    }
    state.counters["ms_per_page"] = benchmark::Counter(
        double(kPages) / 1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ObjectsQpdf)->Unit(benchmark::kMillisecond);

} // namespace
