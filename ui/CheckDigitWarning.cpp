/*
 * Ties a warning label to a number field: it follows each text change of the field and shows
 * itself only while HasWrongCheckDigit holds for that text, either as a coloured caption or as a
 * small warning icon.
 */
#include "ui/CheckDigitWarning.h"

#include <QLineEdit>
#include <QStyle>

#include "model/IdNumber.h"

namespace mervane {

CheckDigitWarning::CheckDigitWarning(QLineEdit* field, QWidget* parent, bool withText) : QLabel(parent)
{
    if (withText) {
        setTextFormat(Qt::PlainText);
        setText(message());
        setStyleSheet(QStringLiteral("color: #a05a00;"));
    } else {
        setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    }
    // The tooltip and accessible name carry the message in both forms, so the icon alone still
    // explains itself.
    setToolTip(message());
    setAccessibleName(message());
    setFocusPolicy(Qt::NoFocus);
    connect(field, &QLineEdit::textChanged, this, &CheckDigitWarning::follow);
    // Called once here so that a field that already holds a number starts out with the right
    // visibility.
    follow(field->text());
}

QString CheckDigitWarning::message() { return QStringLiteral("หลักตรวจสอบของเลข 13 หลักไม่ถูกต้อง"); }

void CheckDigitWarning::follow(const QString& text) { setVisible(HasWrongCheckDigit(text.toStdString())); }

} // namespace mervane
