#include "render/pdf/PdfDocument.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "render/pdf/PdfContent.h"
#include "render/pdf/PdfFile.h"
#include "render/pdf/PdfFonts.h"
#include "render/pdf/PdfMetadata.h"
#include "render/pdf/PdfTextPlan.h"

namespace mervane {

using pdf::AppendNumber;

namespace {

// Now, or the time SOURCE_DATE_EPOCH gives (seconds since 1970, in UTC), so
// that the same pages make the same file byte for byte where a build or a
// test asks for it.
QDateTime creationTime()
{
    bool number = false;
    const qint64 fixed = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&number);
    if (number && fixed >= 0)
        return QDateTime::fromSecsSinceEpoch(fixed, Qt::UTC);
    return QDateTime::currentDateTime();
}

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

// A page as the writing thread takes it: the scene, and for each of its
// items what only the thread that placed it may work out.
struct PreparedPage {
    PageScene scene;
    std::vector<std::shared_ptr<const pdf::PreparedText>> texts; // by item; null but for text
    std::vector<double> textFrom;                                // by item (TextStarts)
};

// A run of fixed items handed over while the rest of its page was still being
// placed, to be written as its form (PdfDocument::placing).
struct PreparedRun {
    int dpiX = 0;
    int dpiY = 0;
    QSizeF paper;
    std::vector<SceneItem> items;
    std::vector<std::shared_ptr<const pdf::PreparedText>> texts; // by item
};

namespace {

using FormKey = std::tuple<int, int, std::vector<std::size_t>>;

FormKey formKey(int dpiX, int dpiY, std::span<const SceneItem> items)
{
    std::vector<std::size_t> elements;
    elements.reserve(items.size());
    for (const SceneItem& item : items)
        elements.push_back(item.element);
    return {dpiX, dpiY, std::move(elements)};
}

} // namespace

// The pages are written on a thread of their own while the next ones are
// placed: writing a page (its content, the compression, the file) costs
// about as much as placing it. A page's runs of fixed items may go ahead of
// it, while it is being placed (placing()): one page alone is then mostly
// written by the time it is placed. What the writing needs of the font
// engine, which is not for two threads at once, is taken on the placing
// thread (PreparedPage, PreparedRun); the writing thread has the file and
// the fonts' codes to itself until it is joined.
struct PdfDocument::Writer {
    using Job = std::variant<PreparedPage, PreparedRun>;

    explicit Writer(const QString& path) : file(path), fonts(file), catalogue(&file), plans(catalogue)
    {
        catalogId = file.reserve();
        pagesId = file.reserve();
        // Started now, so that it waits ready when the first run of the
        // first page comes; failing that, by the first page.
        try {
            thread = std::thread([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    ~Writer()
    {
        {
            std::lock_guard lock(mutex);
            waiting.clear();
        }
        stop();
    }

    // A run of fixed items drawn once as a form; the pages that show the
    // same run draw that form.
    int form(int dpiX, int dpiY, const QSizeF& paper, std::span<const SceneItem> items,
             std::span<const std::shared_ptr<const pdf::PreparedText>> texts);
    void write(const PreparedPage& page);

    // The placing thread's side.
    PreparedPage prepare(PageScene scene);
    // Hands over the run of fixed items [from, to) of a page being placed,
    // unless a run of the same elements went before.
    void handOver(const PageScene& scene, std::size_t from, std::size_t to);
    void queue(Job job);
    // Waits until every queued page is written, and ends the thread; throws
    // what writing a page threw.
    void drain();
    void stop();
    void work();

    // Written by the writing thread while it runs.
    pdf::PdfFile file;
    pdf::PdfFonts fonts;
    pdf::PlannedTexts planned;
    int catalogId = 0;
    int pagesId = 0;
    std::vector<int> pageIds;
    std::map<FormKey, int> forms;
    std::string content; // reused from page to page
    std::string formContent;

    // The placing thread's.
    pdf::FaceCatalogue catalogue;
    pdf::PdfTextPlans plans;
    std::set<FormKey> handedOver;
    QString title = QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย");

    // Between the two.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    std::size_t pagesWaiting = 0;
    // Pages and runs written, to be let go of on the placing thread: their
    // glyph runs hold the font engine's faces.
    std::vector<Job> written;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread thread;
};

int PdfDocument::Writer::form(int dpiX, int dpiY, const QSizeF& paper, std::span<const SceneItem> items,
                              std::span<const std::shared_ptr<const pdf::PreparedText>> texts)
{
    FormKey key = formKey(dpiX, dpiY, items);
    if (const auto found = forms.find(key); found != forms.end())
        return found->second;

    formContent.clear();
    pdf::PdfContent drawn(formContent, fonts, planned);
    for (std::size_t i = 0; i < items.size(); ++i)
        drawn.add(items[i], texts[i]);
    // The form is drawn in the page's device units, so its box is the paper.
    std::string dictionary = "/Type/XObject/Subtype/Form/BBox[0 0 ";
    AppendNumber(dictionary, paper.width(), 2);
    dictionary += ' ';
    AppendNumber(dictionary, paper.height(), 2);
    dictionary += ']';
    appendResources(dictionary, drawn.faces(), drawn.xobjects(), fonts);
    const int id = file.reserve();
    file.writeStream(id, dictionary, formContent);
    forms.emplace(std::move(key), id);
    return id;
}

PdfDocument::PdfDocument(const QString& path) : writer_(std::make_unique<Writer>(path)) {}

PdfDocument::~PdfDocument() = default;

PreparedPage PdfDocument::Writer::prepare(PageScene scene)
{
    PreparedPage page;
    page.texts.resize(scene.items.size());
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const auto* text = std::get_if<SceneText>(&scene.items[i].what);
        if (text && text->shape && !text->shape->pieces.isEmpty())
            page.texts[i] = plans.of(text->shape, scene.items[i].fixed);
    }
    page.scene = std::move(scene);
    return page;
}

void PdfDocument::Writer::handOver(const PageScene& scene, std::size_t from, std::size_t to)
{
    const std::span<const SceneItem> items(scene.items.data() + from, to - from);
    FormKey key = formKey(scene.dpiX, scene.dpiY, items);
    if (handedOver.contains(key))
        return;
    handedOver.insert(std::move(key));
    PreparedRun run{scene.dpiX, scene.dpiY, scene.paper, {items.begin(), items.end()}, {}};
    run.texts.resize(run.items.size());
    for (std::size_t i = 0; i < run.items.size(); ++i) {
        const auto* text = std::get_if<SceneText>(&run.items[i].what);
        if (text && text->shape && !text->shape->pieces.isEmpty())
            run.texts[i] = plans.of(text->shape, true);
    }
    queue(std::move(run));
}

void PdfDocument::Writer::queue(Job job)
{
    std::vector<Job> done;
    std::unique_lock lock(mutex);
    done.swap(written);
    if (failure)
        std::rethrow_exception(failure);
    // A few pages ahead at most: memory stays flat over a batch of any
    // length. A page's runs are few, and go ahead of it.
    constexpr std::size_t kMostWaiting = 4;
    const bool page = std::holds_alternative<PreparedPage>(job);
    if (page)
        changed.wait(lock, [&] { return pagesWaiting < kMostWaiting || failure; });
    if (failure)
        std::rethrow_exception(failure);
    waiting.push_back(std::move(job));
    pagesWaiting += page;
    // Again after commit(), which ends it.
    if (!thread.joinable())
        thread = std::thread([this] { work(); });
    changed.notify_all();
}

void PdfDocument::Writer::work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return !waiting.empty() || stopping; });
        if (waiting.empty())
            return;
        Job job = std::move(waiting.front());
        waiting.pop_front();
        lock.unlock();
        std::exception_ptr failed;
        try {
            if (const auto* page = std::get_if<PreparedPage>(&job)) {
                write(*page);
            } else {
                const auto& run = std::get<PreparedRun>(job);
                form(run.dpiX, run.dpiY, run.paper, run.items, run.texts);
            }
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        pagesWaiting -= std::holds_alternative<PreparedPage>(job);
        written.push_back(std::move(job));
        if (failed) {
            // The pages after a failed one are not written: the file is lost
            // anyway, and the placing thread hears of it at its next page.
            failure = failed;
            waiting.clear();
            pagesWaiting = 0;
        }
        changed.notify_all();
    }
}

void PdfDocument::Writer::drain()
{
    stop();
    if (failure)
        std::rethrow_exception(failure);
}

void PdfDocument::Writer::stop()
{
    {
        // Told under the lock, which a checker such as Helgrind expects.
        std::lock_guard lock(mutex);
        stopping = true;
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
    stopping = false;
    written.clear();
}

void PdfDocument::addPage(const PageScene& scene) { addPage(PageScene(scene)); }

void PdfDocument::addPage(PageScene&& scene)
{
    Writer& w = *writer_;
    w.queue(w.prepare(std::move(scene)));
}

std::function<void(const PageScene&)> PdfDocument::placing()
{
    // A run is complete once an item that is not fixed follows it; the last
    // one, at the page's end, goes with the page.
    constexpr std::size_t kNone = std::size_t(-1);
    return [w = writer_.get(), seen = std::size_t(0), runFrom = kNone](const PageScene& scene) mutable {
        for (; seen < scene.items.size(); ++seen) {
            if (scene.items[seen].fixed) {
                if (runFrom == kNone)
                    runFrom = seen;
            } else if (runFrom != kNone) {
                w->handOver(scene, runFrom, seen);
                runFrom = kNone;
            }
        }
    };
}

void PdfDocument::Writer::write(const PreparedPage& prepared)
{
    const PageScene& scene = prepared.scene;
    content.clear();
    pdf::AppendDeviceMatrix(content, scene);
    pdf::PdfContent drawn(content, fonts, planned);
    std::set<int> pageForms;
    // A form's texts start where their glyphs do.
    const pdf::TextStarts starts(scene, prepared.texts);
    for (std::size_t i = 0; i < scene.items.size();) {
        if (!scene.items[i].fixed) {
            drawn.add(scene.items[i], prepared.texts[i], starts.past(i));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < scene.items.size() && scene.items[end].fixed)
            ++end;
        const int formId = form(scene.dpiX, scene.dpiY, scene.paper, std::span(scene.items).subspan(i, end - i),
                                std::span(prepared.texts).subspan(i, end - i));
        pageForms.insert(formId);
        content += "/X" + std::to_string(formId) + " Do\n";
        i = end;
    }

    const int contentId = file.reserve();
    file.writeStream(contentId, "", content);

    std::string page = "<</Type/Page/Parent " + std::to_string(pagesId) + " 0 R/MediaBox[0 0 ";
    AppendNumber(page, scene.paper.width() * 72 / scene.dpiX, 3);
    page += ' ';
    AppendNumber(page, scene.paper.height() * 72 / scene.dpiY, 3);
    page += ']';
    pageForms.insert(drawn.xobjects().begin(), drawn.xobjects().end());
    appendResources(page, drawn.faces(), pageForms, fonts);
    page += "/Contents " + std::to_string(contentId) + " 0 R>>";
    const int pageId = file.reserve();
    file.writeObject(pageId, page);
    pageIds.push_back(pageId);
}

void PdfDocument::setTitle(const QString& title) { writer_->title = title; }

void PdfDocument::commit()
{
    Writer& w = *writer_;
    w.drain();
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

    const pdf::DocumentInfo info{w.title, creationTime()};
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
