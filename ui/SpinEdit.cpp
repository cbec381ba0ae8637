/*
 * Keeps an optional 32-bit number behind the text of a spin box's line edit. Typed text is scanned
 * as it changes and, unless invalid, becomes the value. setValue and the steps write the value's
 * text back under a flag, so the scan does not run on it. validate refuses out-of-range text as it
 * is typed, and fixup restores the last value's text.
 */
#include "ui/SpinEdit.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

#include "model/IntegerEntry.h"
#include "ui/ValidatorState.h"

namespace mervane {

namespace {

// The ends are held in 64 bits so that a step added past them can be computed and compared without
// overflowing.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setWrapping(false);
    // A wheel turned to scroll past the counters must neither take the focus
    // nor change a book or running number the clerk is not looking at.
    setFocusPolicy(Qt::StrongFocus);
    // value_ follows each keystroke, not only the end of editing.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::onTextChanged);
    // "+7", "007" and a sign left alone settle into the number's own text.
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::showValue);
}

void SpinEdit::setValue(std::optional<std::int32_t> value)
{
    value_ = value;
    showValue();
}

void SpinEdit::clear() { setValue(std::nullopt); }

// The flag keeps onTextChanged from rescanning text written here. Equal text is not written again,
// so the edit is left as the clerk has it.
void SpinEdit::showValue()
{
    const QString text = value_ ? QString::number(*value_) : QString();
    if (lineEdit()->text() == text)
        return;
    updating_ = true;
    lineEdit()->setText(text);
    updating_ = false;
}

// Invalid text leaves value_ as it was; any other text takes whatever value the scan gives.
void SpinEdit::onTextChanged(const QString& text)
{
    if (updating_)
        return;
    const Int32Entry entry = ScanInt32Entry(text.toStdString());
    if (entry.state != EntryState::Invalid)
        value_ = entry.value;
}

void SpinEdit::stepBy(int steps)
{
    // An empty edit counts as 0, so stepping up from nothing gives 1. Near the top, 2147483640
    // plus a page step of 10 is 2147483650 in 64 bits and is clamped to 2147483647.
    const std::int64_t next = std::clamp<std::int64_t>(std::int64_t{valueOrZero()} + steps, kMin, kMax);
    setValue(static_cast<std::int32_t>(next));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (valueOrZero() < kMax)
        enabled |= StepUpEnabled;
    if (valueOrZero() > kMin)
        enabled |= StepDownEnabled;
    return enabled;
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // Ignoring the event passes it on to the parent, so a surrounding scroll area still
        // scrolls.
        event->ignore();
        return;
    }
    QAbstractSpinBox::wheelEvent(event);
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    return ToValidatorState(ScanInt32Entry(input.toStdString()).state);
}

void SpinEdit::fixup(QString& input) const
{
    // An unfinished entry such as a lone "-" is replaced by the last value's text, or by nothing
    // when there is no value.
    if (ScanInt32Entry(input.toStdString()).state != EntryState::Acceptable)
        input = value_ ? QString::number(*value_) : QString();
}

QSize SpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    // This is the widest number in the range plus a space, so every value fits.
    const int textWidth = fm.horizontalAdvance(QStringLiteral("-2147483648 "));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(textWidth, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize SpinEdit::minimumSizeHint() const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000")),
                        lineEdit()->minimumSizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

} // namespace mervane
