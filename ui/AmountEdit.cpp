/*
 * Keeps a money field's amount in value_ and switches its text between two forms: the plain number
 * while the field is being edited, and the system's separated amount text at other times. Focus
 * events flip editing_, which picks both the text shown and the grammar that the validator and
 * onTextChanged scan with. Text the field sets for itself goes through showText, which raises
 * updating_ so that onTextChanged does not read it back. Typed text that scans as valid becomes
 * value_ at once, so value() follows the keys.
 */
#include "ui/AmountEdit.h"

#include <QFocusEvent>
#include <QValidator>

#include "amounts/AmountEntry.h"
#include "amounts/AmountText.h"
#include "ui/ValidatorState.h"
#include "workflow/LocaleSettings.h"

namespace mervane {

namespace {

struct Separators {
    QString thousands;
    QString decimal;
};

// The separators are read afresh from SystemFillSettings at each call rather than kept in the
// field.
Separators systemSeparators()
{
    const NumberSeparators s = SystemFillSettings().separators;
    return {QString::fromStdString(s.thousands), QString::fromStdString(s.decimal)};
}

} // namespace

class AmountValidator : public QValidator {
public:
    explicit AmountValidator(AmountEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override
    {
        // The validator scans with the same grammar that onTextChanged tries first, so a key it
        // lets through is one that onTextChanged can read into value_.
        return ToValidatorState(edit_->scan(input, edit_->currentGrammar()).state);
    }

private:
    AmountEdit* edit_;
};

AmountEdit::AmountEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new AmountValidator(this));
    connect(this, &QLineEdit::textChanged, this, &AmountEdit::onTextChanged);
}

Amount AmountEdit::value() const { return value_; }

void AmountEdit::setValue(const Amount& value)
{
    value_ = value;
    // A zero of either sign becomes plain zero so the text never shows "-0"; an empty amount stays
    // empty.
    if (value_ && *value_ == 0)
        value_ = 0.0; // no "-0"
    // The text is rebuilt in the form of the current state, so a value set in the middle of an
    // edit shows as the plain number.
    showText(editing_ ? editingText() : displayText());
}

void AmountEdit::setThousandsSeparatorOption(bool on) { thousandsOption_ = on; }

AmountEntry AmountEdit::scan(const QString& text, AmountGrammar grammar) const
{
    return ScanAmountEntry(text.toStdString(), grammar, thousandsOption_, SystemFillSettings().separators);
}

QString AmountEdit::editingText() const
{
    if (!value_)
        return {};
    const Separators system = systemSeparators();
    // The thousands separator is left empty so the clerk edits bare digits. If AmountText gives
    // "1234.50", the loop drops the last zero to give "1234.5"; "12.00" loses both zeros to give
    // "12.".
    QString text = QString::fromStdString(AmountText(value_, NumberSeparators{"", system.decimal.toStdString()}));
    // The plain number: no zero decimals to step over.
    while (text.endsWith(QLatin1Char('0')) && text.contains(system.decimal))
        text.chop(1);
    // A bare decimal point left by the loop goes too, so "12." becomes "12".
    if (text.endsWith(system.decimal))
        text.chop(system.decimal.size());
    return text;
}

QString AmountEdit::displayText() const
{
    const Separators system = systemSeparators();
    return QString::fromStdString(
        AmountText(value_, NumberSeparators{system.thousands.toStdString(), system.decimal.toStdString()}));
}

void AmountEdit::showText(const QString& text)
{
    // The flag brackets setText so that the textChanged it raises is ignored by onTextChanged.
    updating_ = true;
    setText(text);
    updating_ = false;
}

void AmountEdit::onTextChanged(const QString& text)
{
    if (updating_)
        return;
    // The clerk's own keys always pass the validator in the current grammar;
    // text set by the program may come in either form.
    AmountEntry entry = scan(text, currentGrammar());
    // Text set from outside may be in display form while the field is in editing form, or the
    // other way round, so the other grammar is tried before giving up.
    if (entry.state == EntryState::Invalid)
        entry = scan(text, AmountGrammar::Display);
    // Text that neither grammar reads leaves value_ as it was.
    if (entry.state != EntryState::Invalid)
        value_ = entry.amount;
    // Outside an edit, whatever was read is shown again in display form, so "1234.5" set by the
    // program shows as "1,234.50" with "," and "." as the separators.
    if (!editing_)
        showText(displayText());
}

void AmountEdit::focusInEvent(QFocusEvent* event)
{
    // A context menu or a popup taking the focus does not end the edit.
    if (!editing_ && event->reason() != Qt::PopupFocusReason) {
        // editing_ changes before the text does, so the plain text and the keys that follow are
        // both read in the editing grammar.
        editing_ = true;
        showText(editingText());
    }
    QLineEdit::focusInEvent(event);
}

void AmountEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // As in focusInEvent, focus lost to a popup leaves the edit open, so the plain number stays
    // while a context menu is up.
    if (editing_ && event->reason() != Qt::PopupFocusReason) {
        editing_ = false;
        showText(displayText());
    }
}

} // namespace mervane
