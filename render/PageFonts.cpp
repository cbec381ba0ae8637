#include "render/PageFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPaintDevice>
#include <QTextLayout>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include "model/Error.h"
#include "render/PageRenderer.h"

namespace mervane {

namespace {

constexpr int kTahomaStretch = 94;
constexpr int kTahomaBoldStretch = 92;

struct LoadedFonts {
    bool loaded = false;
    QString waree;
    QString garuda;
    QString liberationSans;
};

LoadedFonts& loadedFonts()
{
    static LoadedFonts fonts;
    return fonts;
}

QString familyOf(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw Error("Font file " + QFileInfo(path).fileName().toStdString() + " could not be loaded ("
                    + QDir::toNativeSeparators(path).toStdString() + ")");
    return families.first();
}

const LoadedFonts& ensureLoaded()
{
    LoadPageFonts();
    return loadedFonts();
}

// A face measured by Qt's engine.
class EngineFont final : public GlyphFont {
public:
    explicit EngineFont(const QRawFont& font) : font_(font) {}
    double pixelSize() const override { return font_.pixelSize(); }
    QRectF boundingRect(quint32 glyph) const override { return font_.boundingRect(glyph); }
    double advance(quint32 glyph) const override
    {
        const QList<QPointF> advances = font_.advancesForGlyphIndexes(QList<quint32>{glyph});
        return advances.isEmpty() ? 0 : advances.first().x();
    }
    QString familyName() const override { return font_.familyName(); }
    QString styleName() const override { return font_.styleName(); }
    QByteArray fontTable(const char* tag) const override { return font_.fontTable(tag); }
    const QRawFont& raw() const { return font_; }

private:
    QRawFont font_;
};

// A device that is only a resolution, for Qt's text layout.
class Resolution : public QPaintDevice {
public:
    Resolution(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    int dpiX_;
    int dpiY_;
};

// A character the page's fonts lack: the general layout finds it another
// font. Qt's layout does not say which glyph shows which character.
FallbackLine layOutWithFallback(const PageElement& element, const std::string& text, int dpiX, int dpiY)
{
    QFont font = PageFont(element);
    font.setStretch(QFont::Unstretched);
    Resolution device(dpiX, dpiY);
    QTextLayout layout(QString::fromUtf8(text.data(), qsizetype(text.size())), font, &device);
    const QTextLine line = LayOutSingleLine(layout);
    FallbackLine laid;
    laid.baseline = line.ascent();
    laid.advance = line.horizontalAdvance();
    for (const QGlyphRun& qtRun : layout.glyphRuns()) {
        GlyphRun run;
        run.setFont(QtGlyphFont(qtRun.rawFont()));
        run.setGlyphIndexes(qtRun.glyphIndexes());
        run.setPositions(qtRun.positions());
        laid.runs.append(run);
    }
    return laid;
}

} // namespace

QTextLine LayOutSingleLine(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    return line;
}

void UsePageFontsOnly()
{
    // Qt's font database initialises fontconfig only when no configuration is
    // current; an empty one names no folders and no rules. Should it not take,
    // the system's is read as before.
    if (FcConfig* empty = FcConfigCreate()) {
        FcConfigSetCurrent(empty);
        FcConfigDestroy(empty); // the current configuration holds its own reference
    }
}

void LoadPageFonts()
{
    LoadedFonts& fonts = loadedFonts();
    if (fonts.loaded)
        return;

    // Every file is found before any is loaded, so a missing one leaves the
    // font database as it was.
    const PageFontPaths& files = PageFontFiles();
    LoadedFonts result;
    result.waree = familyOf(files.waree);
    familyOf(files.wareeBold);
    familyOf(files.wareeOblique);
    familyOf(files.wareeBoldOblique);
    result.garuda = familyOf(files.garuda);
    result.liberationSans = familyOf(files.liberationSans);
    result.loaded = true;
    fonts = result;
    PageRenderer::setFallbackLayout(layOutWithFallback);
}

QFont TahomaSubstitute(double pointSize, bool bold, bool italic)
{
    QFont font(ensureLoaded().waree);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setStretch(bold ? kTahomaBoldStretch : kTahomaStretch);
    return font;
}

QFont PageFont(const PageElement& element)
{
    const LoadedFonts& fonts = ensureLoaded();
    QFont font;
    switch (element.font) {
    case FontFace::Tahoma:
        font = TahomaSubstitute(element.fontSize, element.bold, element.italic);
        break;
    case FontFace::BrowalliaUPC:
        // Only the oblique face stands in for BrowalliaUPC, upright or not.
        font = QFont(fonts.garuda);
        font.setPointSizeF(PageFontPointSize(element));
        font.setBold(element.bold);
        font.setItalic(true);
        break;
    case FontFace::Arial:
        font = QFont(fonts.liberationSans);
        font.setPointSizeF(element.fontSize);
        font.setBold(element.bold);
        font.setItalic(element.italic);
        break;
    case FontFace::None:
        return QFont();
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRawFont RawFontOf(const GlyphFont& font)
{
    if (const auto* engine = dynamic_cast<const EngineFont*>(&font))
        return engine->raw();
    const PageFontKey key = font.pageFont();
    if (key.face == FontFace::None)
        return {};
    // Never destroyed: font engines must not outlive the application object,
    // which a static's destructor runs after.
    static auto* const faces = new std::map<std::tuple<int, bool, bool, double>, QRawFont>;
    static std::mutex guard;
    const std::tuple<int, bool, bool, double> id(int(key.face), key.bold, key.italic, font.pixelSize());
    const std::lock_guard lock(guard);
    if (const auto found = faces->find(id); found != faces->end())
        return found->second;
    PageElement element;
    element.font = key.face;
    element.bold = key.bold;
    element.italic = key.italic;
    element.fontSize = 12;
    QFont request = PageFont(element);
    request.setStretch(QFont::Unstretched);
    // Taken from the font database's own face, so that it is the file's.
    QRawFont raw = QRawFont::fromFont(request, QFontDatabase::Any);
    raw.setPixelSize(font.pixelSize());
    faces->emplace(id, raw);
    return raw;
}

std::shared_ptr<const GlyphFont> QtGlyphFont(const QRawFont& font) { return std::make_shared<EngineFont>(font); }

} // namespace mervane
