/*
 * Gives the windows' 8-point font: the Tahoma substitute, or Waree narrowed to 94 per cent when
 * that throws.
 */
#include "ui/UiFont.h"

#include "model/Error.h"
#include "render/PageFonts.h"

namespace mervane {

QFont WindowFont()
{
    try {
        return TahomaSubstitute(8);
    } catch (const Error&) {
        QFont font(QStringLiteral("Waree"));
        font.setPointSize(8);
        font.setStretch(94);
        return font;
    }
}

} // namespace mervane
