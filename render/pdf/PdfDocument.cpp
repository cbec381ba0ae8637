#include "render/pdf/PdfDocument.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "render/pdf/PdfContent.h"
#include "render/pdf/PdfFile.h"
#include "render/pdf/PdfFonts.h"
#include "render/pdf/PdfMetadata.h"
#include "render/pdf/PdfTextPlan.h"

namespace mervane {

using pdf::AppendNumber;

namespace {

void appendResources(std::string& out, const std::set<int>& faces, const std::set<int>& forms,
                     const pdf::PdfFonts& fonts)
{
    out += "/Resources<<";
    if (!faces.empty()) {
        out += "/Font<<";
        for (const int face : faces)
            out += "/F" + std::to_string(face) + ' ' + std::to_string(fonts.objectId(face)) + " 0 R";
        out += ">>";
    }
    if (!forms.empty()) {
        out += "/XObject<<";
        for (const int form : forms)
            out += "/X" + std::to_string(form) + ' ' + std::to_string(form) + " 0 R";
        out += ">>";
    }
    out += ">>";
}

} // namespace

struct PdfDocument::Writer {
    explicit Writer(const QString& path) : file(path), fonts(file)
    {
        catalogId = file.reserve();
        pagesId = file.reserve();
    }

    // A run of fixed items drawn once as a form; the pages that show the
    // same run draw that form.
    int form(const PageScene& scene, std::size_t from, std::size_t to);

    pdf::PdfFile file;
    pdf::PdfFonts fonts;
    pdf::PdfTextPlans plans;
    int catalogId = 0;
    int pagesId = 0;
    std::vector<int> pageIds;
    std::map<std::tuple<int, int, std::vector<std::size_t>>, int> forms;
    std::string content; // reused from page to page
    std::string formContent;
    QString title = QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย");
};

int PdfDocument::Writer::form(const PageScene& scene, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> elements;
    for (std::size_t i = from; i < to; ++i)
        elements.push_back(scene.items[i].element);
    auto key = std::make_tuple(scene.dpiX, scene.dpiY, std::move(elements));
    if (const auto found = forms.find(key); found != forms.end())
        return found->second;

    formContent.clear();
    pdf::PdfContent drawn(formContent, fonts, plans);
    for (std::size_t i = from; i < to; ++i)
        drawn.add(scene.items[i]);
    // The form is drawn in the page's device units, so its box is the paper.
    std::string dictionary = "/Type/XObject/Subtype/Form/BBox[0 0 ";
    AppendNumber(dictionary, scene.paper.width(), 2);
    dictionary += ' ';
    AppendNumber(dictionary, scene.paper.height(), 2);
    dictionary += ']';
    appendResources(dictionary, drawn.faces(), drawn.xobjects(), fonts);
    const int id = file.reserve();
    file.writeStream(id, dictionary, formContent);
    forms.emplace(std::move(key), id);
    return id;
}

PdfDocument::PdfDocument(const QString& path) : writer_(std::make_unique<Writer>(path)) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(const PageScene& scene)
{
    Writer& w = *writer_;
    std::string& content = w.content;
    content.clear();
    pdf::AppendDeviceMatrix(content, scene);
    pdf::PdfContent drawn(content, w.fonts, w.plans);
    std::set<int> forms;
    const pdf::TextStarts starts(scene);
    for (std::size_t i = 0; i < scene.items.size();) {
        if (!scene.items[i].fixed) {
            drawn.add(scene.items[i], starts.past(i));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < scene.items.size() && scene.items[end].fixed)
            ++end;
        const int form = w.form(scene, i, end);
        forms.insert(form);
        content += "/X" + std::to_string(form) + " Do\n";
        i = end;
    }

    const int contentId = w.file.reserve();
    w.file.writeStream(contentId, "", content);

    std::string page = "<</Type/Page/Parent " + std::to_string(w.pagesId) + " 0 R/MediaBox[0 0 ";
    AppendNumber(page, scene.paper.width() * 72 / scene.dpiX, 3);
    page += ' ';
    AppendNumber(page, scene.paper.height() * 72 / scene.dpiY, 3);
    page += ']';
    forms.insert(drawn.xobjects().begin(), drawn.xobjects().end());
    appendResources(page, drawn.faces(), forms, w.fonts);
    page += "/Contents " + std::to_string(contentId) + " 0 R>>";
    const int pageId = w.file.reserve();
    w.file.writeObject(pageId, page);
    w.pageIds.push_back(pageId);
}

void PdfDocument::setTitle(const QString& title) { writer_->title = title; }

void PdfDocument::commit()
{
    Writer& w = *writer_;
    // A file without pages is not one any reader shows: refused, and the
    // old file stays.
    if (w.pageIds.empty())
        w.file.fail(QStringLiteral("There are no pages to write."));
    w.fonts.writeAll();

    std::string pages = "<</Type/Pages/Kids[";
    for (std::size_t i = 0; i < w.pageIds.size(); ++i) {
        if (i > 0)
            pages += ' ';
        pages += std::to_string(w.pageIds[i]) + " 0 R";
    }
    pages += "]/Count " + std::to_string(w.pageIds.size()) + ">>";
    w.file.writeObject(w.pagesId, pages);

    const pdf::DocumentInfo info{w.title, QDateTime::currentDateTime()};
    const int metadataId = w.file.reserve();
    // Uncompressed, so that a program that knows nothing of PDF finds it.
    w.file.writeStream(metadataId, "/Type/Metadata/Subtype/XML", pdf::XmpPacket(info), pdf::PdfFile::Packing::Plain);
    const int profileId = w.file.reserve();
    w.file.writeStream(profileId, "/N 1", pdf::GreyIccProfile());
    w.file.writeObject(w.catalogId, "<</Type/Catalog/Pages " + std::to_string(w.pagesId) + " 0 R/Metadata "
                                        + std::to_string(metadataId)
                                        + " 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1"
                                          "/OutputConditionIdentifier(Grey, gamma 2.2)/Info(Grey, gamma 2.2)"
                                          "/DestOutputProfile "
                                        + std::to_string(profileId) + " 0 R>>]>>");
    const int infoId = w.file.reserve();
    w.file.writeObject(infoId, pdf::InfoDictionary(info));
    w.file.finish(w.catalogId, infoId);
}

} // namespace mervane
