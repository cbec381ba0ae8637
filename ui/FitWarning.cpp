#include "ui/FitWarning.h"

#include <QLineEdit>
#include <QStyle>

#include "render/PageOutput.h"

namespace mervane {

FitWarning::FitWarning(QLineEdit* field, const char* element, QWidget* parent) : QLabel(parent), element_(element)
{
    setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    setToolTip(message());
    setAccessibleName(message());
    setFocusPolicy(Qt::NoFocus);
    connect(field, &QLineEdit::textChanged, this, &FitWarning::follow);
    follow(field->text());
}

QString FitWarning::message() { return QStringLiteral("ข้อความยาวเกินช่องบนแบบฟอร์ม แม้ย่อตัวอักษรแล้ว จะพิมพ์ได้เพียงส่วนต้น"); }

// One text measured as the PDF places it: a keystroke costs one shaping.
void FitWarning::follow(const QString& text) { setVisible(!PrintsWhole(element_, text.toStdString())); }

} // namespace mervane
