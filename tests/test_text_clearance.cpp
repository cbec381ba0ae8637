#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page/Elements.h"
#include "page/Layout.h"
#include "page/PageFill.h"
#include "qt_test_support.h"
#include "render/PagePainter.h"
#include "render/PageRenderer.h"
#include "render/PageScene.h"
#include "thai_corpus.h"

// Thai stacks an upper vowel and a tone mark over a consonant and hangs lower
// vowels under it, and the page's lines stand close: a text's marks must not
// reach into the line above, whatever the clerk types. Each text is drawn
// alone, and no two texts may put ink on touching pixels.

namespace mervane {
namespace {

// Coarse enough to be quick, fine enough that one pixel (0.085 mm) is a gap
// the eye sees.
constexpr double kDpi = 300;
constexpr double kPixelsPerMicron = kDpi / 25400;
// Marks reach this far above a box's top and below its bottom.
constexpr int kReachMicrons = 4000;

// Ink of one text element in page pixels: a bounding rectangle and its
// pixels, row by row.
struct Ink {
    QRect rect;
    std::vector<std::uint8_t> bits;

    bool at(int x, int y) const
    {
        return rect.contains(x, y) && bits[std::size_t((y - rect.top()) * rect.width() + (x - rect.left()))];
    }
    // Adds another ink of the same element (another value it can hold).
    void add(const Ink& other)
    {
        if (other.rect.isEmpty())
            return;
        const QRect united = rect.isEmpty() ? other.rect : rect.united(other.rect);
        std::vector<std::uint8_t> merged(std::size_t(united.width()) * united.height(), 0);
        for (const Ink* ink : {static_cast<const Ink*>(this), &other})
            for (int y = ink->rect.top(); y <= ink->rect.bottom(); ++y)
                for (int x = ink->rect.left(); x <= ink->rect.right(); ++x)
                    if (ink->at(x, y))
                        merged[std::size_t((y - united.top()) * united.width() + (x - united.left()))] = 1;
        rect = united;
        bits = std::move(merged);
    }
};

// Draws single texts at 300 per inch against the page without any text, so
// that frames, rules and fills cancel out and only the text's ink is left.
class InkMeter {
public:
    InkMeter()
        : bare_(testing::WhiteImage(
            QSize(int(std::ceil(paper::kWidth * kPixelsPerMicron)), int(std::ceil(paper::kHeight * kPixelsPerMicron))),
            kDpi))
    {
        QPainter painter(&bare_);
        RenderPage(painter, renderer_, blank());
    }

    static Page blank()
    {
        Page page;
        for (const PageElement& element : page.elements())
            if (element.isText())
                page.setText(element.name, "");
        return page;
    }

    Ink ink(const PageElement& element, const std::string& text)
    {
        Ink result;
        if (text.empty())
            return result;
        Page page = blank();
        page.setText(element.name, text);
        // A strip across the whole paper: auto-sized texts run on to the right.
        const int top = std::max(0, int((element.bandTop() + element.top - kReachMicrons) * kPixelsPerMicron));
        const int bottom = std::min(
            bare_.height(), int((element.bandTop() + element.top + element.height + kReachMicrons) * kPixelsPerMicron));
        QImage strip = testing::WhiteImage(QSize(bare_.width(), bottom - top), kDpi);
        {
            QPainter painter(&strip);
            painter.translate(0, -top);
            RenderPage(painter, renderer_, page);
        }
        int left = strip.width(), right = -1, first = strip.height(), last = -1;
        std::vector<std::uint8_t> marked(std::size_t(strip.width()) * strip.height(), 0);
        for (int y = 0; y < strip.height(); ++y) {
            const auto* drawn = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
            const auto* under = reinterpret_cast<const QRgb*>(bare_.constScanLine(top + y));
            for (int x = 0; x < strip.width(); ++x) {
                if (std::abs(qGray(drawn[x]) - qGray(under[x])) < 128)
                    continue;
                marked[std::size_t(y) * strip.width() + x] = 1;
                left = std::min(left, x);
                right = std::max(right, x);
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
        if (right < 0)
            return result;
        result.rect = QRect(QPoint(left, top + first), QPoint(right, top + last));
        result.bits.resize(std::size_t(result.rect.width()) * result.rect.height());
        for (int y = first; y <= last; ++y)
            std::copy_n(marked.begin() + std::ptrdiff_t(y) * strip.width() + left, result.rect.width(),
                        result.bits.begin() + std::ptrdiff_t(y - first) * result.rect.width());
        return result;
    }

private:
    PageRenderer renderer_;
    QImage bare_;
};

// Whether two inks lie on the same or on neighbouring pixels (either ink
// grown by one pixel reaches the other).
std::optional<QPoint> touchPoint(const Ink& a, const Ink& b)
{
    const QRect grown = a.rect.adjusted(-1, -1, 1, 1);
    const QRect common = grown.intersected(b.rect);
    if (common.isEmpty())
        return std::nullopt;
    for (int y = common.top(); y <= common.bottom(); ++y)
        for (int x = common.left(); x <= common.right(); ++x) {
            if (!b.at(x, y))
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (a.at(x + dx, y + dy))
                        return QPoint(x, y);
        }
    return std::nullopt;
}

// A value written on a dotted line stands a little above its dots, as the
// form has it (from 0.26 mm for the payee's citizen number to 1.3 mm): its
// lower vowels, and on the closest ones its digits, reach the dots, as a
// hand-written value would. Every other pair must keep clear.
const std::set<std::pair<std::string, std::string>> kWrittenOnItsLine = {
    {"ppLabel59", "ppLabel9"},  // payer's name
    {"ppLabel60", "ppLabel12"}, // payer's address
    {"ppLabel25", "ppLabel11"}, // payer's tax number
    {"ppLabel58", "ppLabel8"},  // payer's citizen number
    {"ppBookNo", "ppLabel4"},   // book number
    {"ppRunNo", "ppLabel7"},    // running number
    {"ppLabel83", "ppLabel74"}, // payee's name
    {"ppLabel84", "ppLabel81"}, // payee's address
    {"ppLabel85", "ppLabel78"}, // payee's citizen number
    {"ppLabel86", "ppLabel79"}, // payee's tax number
    {"ppDesp7", "ppLabel36"},   // rate of line (1.4)
    {"ppdesp8", "ppLabel44"},   // description of line (2.5)
    {"ppDesp05", "ppLabel46"},  // description of line 5
    {"ppDesp06", "ppLabel50"},  // description of line 6
    {"ppLabel63", "ppLabel95"}, // text of payer condition (4)
};

bool writtenOnItsLine(const std::string& a, const std::string& b)
{
    return kWrittenOnItsLine.count({a, b}) || kWrittenOnItsLine.count({b, a});
}

// The names of every pair of elements whose inks touch.
std::vector<std::string> touchingPairs(const std::map<std::string, Ink>& inks)
{
    std::vector<std::string> pairs;
    for (auto a = inks.begin(); a != inks.end(); ++a)
        for (auto b = std::next(a); b != inks.end(); ++b)
            if (writtenOnItsLine(a->first, b->first))
                continue;
            else if (const auto at = touchPoint(a->second, b->second))
                pairs.push_back(a->first + " / " + b->first + " at " + std::to_string(at->x() / kPixelsPerMicron / 1000)
                                + ", " + std::to_string(at->y() / kPixelsPerMicron / 1000) + " mm");
    return pairs;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

const std::vector<std::string>& kNames = mervane::testing::kThaiNames;
const std::vector<std::string>& kAddresses = mervane::testing::kThaiAddresses;
const std::vector<std::string>& kDescriptions = mervane::testing::kThaiDescriptions;
const std::vector<std::string> kWords = {
    "หนึ่งล้านสองแสนสามหมื่นสี่พันห้าร้อยหกสิบเจ็ดบาทแปดสิบเก้าสตางค์",
    "เก้าพันเก้าร้อยยี่สิบเอ็ดบาทถ้วน",
};
const std::vector<std::string> kNumbers = {"0105556012345", "3101234567890", "1234", "99999"};
const std::vector<std::string> kDates = {"30/11/2567", "01/01/2568", "2567"};
const std::vector<std::string> kAmounts = {"1,234,567.89", "300.00", "75.02"};

// What each element the fill writes can hold.
std::map<std::string, std::vector<std::string>> fillValues()
{
    std::map<std::string, std::vector<std::string>> values;
    for (const char* name : {element::kPayerName, element::kPayeeName})
        values[name] = kNames;
    for (const char* name : {element::kPayerAddress, element::kPayeeAddress})
        values[name] = kAddresses;
    for (const char* name : {element::kPayerTaxNo, element::kPayerIdNo, element::kPayeeIdNo, element::kPayeeTaxNo,
                             element::kBookNo, element::kRunNo})
        values[name] = kNumbers;
    values[element::kDateOut] = kDates;
    for (const char* name : element::kTaxTypeCells)
        values[name] = {"X"};
    for (const char* name : element::kConditionCells)
        values[name] = {"X"};
    for (const char* name : {element::kConditionText, element::kDesp13, element::kDesp14, element::kDesp15})
        values[name] = kDescriptions;
    values[element::kDesp08] = {"ร้อยละ 12.5", "10%"};
    values[element::kTaxInWords] = kWords;
    values[element::kStamp] = {"ใบแทน", "ยกเลิก"};
    for (const char* name : {element::kTaxTotal, element::kAmountTotal})
        values[name] = kAmounts;
    for (int slot = 1; slot <= 15; ++slot) {
        const std::string nn = (slot < 10 ? "0" : "") + std::to_string(slot);
        values["ppDate" + nn] = kDates;
        values["ppAmount" + nn] = kAmounts;
        values["ppTaxAmount" + nn] = kAmounts;
    }
    return values;
}

// The design's own texts: headings, captions, dotted lines and notes.
TEST(TextClearance, StaticTextsKeepClearOfEachOther)
{
    InkMeter meter;
    std::map<std::string, Ink> inks;
    const Page page;
    for (const PageElement& element : page.elements())
        if (element.isText() && !element.text.empty())
            inks[std::string(element.name)] = meter.ink(element, std::string(element.text));
    EXPECT_GT(inks.size(), 60u);
    const std::vector<std::string> pairs = touchingPairs(inks);
    EXPECT_TRUE(pairs.empty()) << pairs.size() << " pairs touch:" << joined(pairs);
}

// Every value the fill writes, in every element, against the design's texts
// and against every value of the other elements.
TEST(TextClearance, ValuesKeepClearOfTheTextsAround)
{
    InkMeter meter;
    std::map<std::string, Ink> inks;
    const Page page;
    const auto values = fillValues();
    for (const PageElement& element : page.elements()) {
        if (!element.isText())
            continue;
        Ink& ink = inks[std::string(element.name)];
        if (const auto found = values.find(std::string(element.name)); found != values.end()) {
            for (const std::string& value : found->second)
                ink.add(meter.ink(element, value));
        } else {
            ink = meter.ink(element, std::string(element.text));
        }
    }
    const std::vector<std::string> pairs = touchingPairs(inks);
    EXPECT_TRUE(pairs.empty()) << pairs.size() << " pairs touch:" << joined(pairs);
}

// ---- the stamp ----

// The stamp of a replacement or of a reprinted void certificate must leave
// every figure readable: its ink may fall on no ink of the page, whatever the
// page holds. Each page is drawn with the stamp and without it, and the stamp
// alone, so that ink under the stamp's is seen too.
constexpr double kStampDpi = 150;
constexpr double kStampMicronsPerPixel = 25400 / kStampDpi;

// Darker than a light grey: text, rules, frames and the silver fields alike.
bool inked(QRgb pixel) { return qGray(pixel) < 224; }

QImage drawnPage(PageRenderer& renderer, const Page& page, std::optional<std::size_t> onlyElement = std::nullopt)
{
    QImage image = testing::WhiteImage(QSize(int(std::ceil(paper::kWidth / kStampMicronsPerPixel)),
                                             int(std::ceil(paper::kHeight / kStampMicronsPerPixel))),
                                       kStampDpi);
    PageScene scene = renderer.place(page, int(kStampDpi), int(kStampDpi));
    if (onlyElement)
        std::erase_if(scene.items, [&](const SceneItem& item) { return item.element != *onlyElement; });
    QPainter painter(&image);
    DrawScene(painter, scene);
    return image;
}

std::string millimetres(QPoint at)
{
    return std::to_string(at.x() * kStampMicronsPerPixel / 1000) + ", "
           + std::to_string(at.y() * kStampMicronsPerPixel / 1000) + " mm";
}

// Every element the fill writes holds one of its values: the page of variant
// n gives each element its n-th value (round again for the shorter lists), so
// that over all variants every value, the longest among them, is on a page.
std::vector<Page> filledPages()
{
    const auto values = fillValues();
    std::size_t variants = 0;
    for (const auto& [name, texts] : values)
        variants = std::max(variants, texts.size());
    std::vector<Page> pages(variants);
    for (std::size_t n = 0; n < variants; ++n)
        for (const auto& [name, texts] : values)
            if (name != element::kStamp)
                pages[n].setText(name, texts[n % texts.size()]);
    return pages;
}

TEST(StampClearance, TheStampInksNothingThePageInks)
{
    PageRenderer renderer;
    struct Stamp {
        PageStamp stamp;
        QImage alone;
    };
    std::vector<Stamp> stamps;
    for (PageStamp stamp : {PageStamp::Replacement, PageStamp::Void}) {
        Page page;
        FillStamp(page, stamp);
        SCOPED_TRACE(page.text(element::kStamp));
        const QImage alone = drawnPage(renderer, page, page.indexOf(element::kStamp));
        // Large enough to read at a glance.
        QRect extent;
        for (int y = 0; y < alone.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(alone.constScanLine(y));
            for (int x = 0; x < alone.width(); ++x)
                if (inked(line[x]))
                    extent |= QRect(x, y, 1, 1);
        }
        ASSERT_FALSE(extent.isEmpty()) << "no stamp drawn";
        EXPECT_GE(extent.width() * kStampMicronsPerPixel, 25000);
        EXPECT_GE(extent.height() * kStampMicronsPerPixel, 6000);
        stamps.push_back({stamp, alone});
    }

    const std::vector<Page> pages = filledPages();
    for (std::size_t n = 0; n < pages.size(); ++n) {
        Page page = pages[n];
        const QImage bare = drawnPage(renderer, page);
        const QRect area = bare.rect();
        for (const Stamp& stamp : stamps) {
            FillStamp(page, stamp.stamp);
            SCOPED_TRACE("page " + std::to_string(n) + ", " + page.text(element::kStamp));
            const QImage stamped = drawnPage(renderer, page);
            std::vector<std::string> faults;
            for (int y = 0; y < area.height() && faults.size() < 5; ++y) {
                const auto* alone = reinterpret_cast<const QRgb*>(stamp.alone.constScanLine(y));
                const auto* withStamp = reinterpret_cast<const QRgb*>(stamped.constScanLine(y));
                const auto* without = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
                for (int x = 0; x < area.width() && faults.size() < 5; ++x) {
                    // The stamp alone is all that the stamp changes, and all
                    // of its ink shows on the page.
                    if (withStamp[x] != without[x] && alone[x] == qRgb(255, 255, 255))
                        faults.push_back("the page changed beyond the stamp at " + millimetres({x, y}));
                    if (!inked(alone[x]))
                        continue;
                    if (!inked(withStamp[x]))
                        faults.push_back("the stamp is covered at " + millimetres({x, y}));
                    // One pixel (0.17 mm) of white between the stamp's ink and
                    // the page's leaves room for the antialiased edges of both.
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const QPoint near(x + dx, y + dy);
                            if (area.contains(near) && inked(bare.pixel(near))) {
                                faults.push_back("the stamp's ink meets the page's at " + millimetres(near));
                                dx = dy = 2;
                            }
                        }
                }
            }
            EXPECT_TRUE(faults.empty()) << joined(faults);
        }
    }
}

} // namespace
} // namespace mervane
