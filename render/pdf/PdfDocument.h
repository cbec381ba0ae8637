#pragma once
#include <QString>

#include <functional>
#include <memory>

#include "render/PageScene.h"

namespace mervane {

// A PDF file written page by page from placed scenes, with every glyph's
// text exact (copying, searching and extraction give back what was typed),
// fonts subset and embedded once, and the fixed items of a page kept once for
// the whole document. The file is replaced atomically by commit(): until then
// (and after any failure) the old file, or none, stays where it was. The file
// is PDF/A-2b: its metadata also as XMP, and a grey output intent.
class PdfDocument {
public:
    // Opens the temporary file beside path; throws mervane::Error
    // "Cannot create file "<path>". <reason>".
    explicit PdfDocument(const QString& path);
    ~PdfDocument(); // without commit(): the temporary file is removed
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // One page the size of scene.paper at scene.dpiX/dpiY: A4 portrait for the
    // certificate, A4 landscape for the return's sheets.
    // The page is written on a thread of the document's own while the caller
    // goes on: a failure to write it is thrown by a later addPage() or by
    // commit().
    void addPage(const PageScene& scene);
    void addPage(PageScene&& scene);
    // For PageRenderer::place while it places the next page, which it reports
    // the scene so far after each element: the runs of fixed items that are
    // complete are handed to the writing thread at once, so that writing the
    // page overlaps placing it. The page is then added by addPage() as ever.
    // A new one for each page.
    std::function<void(const PageScene&)> placing();

    // The title readers show for the file; the document knows nothing of
    // what its pages are, so its caller names them. Without one, the
    // certificate's form name.
    void setTitle(const QString& title);

    // Writes the shared objects, the cross-reference table and the trailer,
    // then moves the file into place. Throws mervane::Error as above; a
    // document without pages is refused so ("There are no pages to write."),
    // since readers show no such file, and the old file stays.
    void commit();

private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

} // namespace mervane
