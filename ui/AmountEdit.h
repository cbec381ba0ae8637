#pragma once
#include <QLineEdit>

#include "amounts/AmountEntry.h"
#include "model/Certificate.h"

namespace mervane {

// A money field: a number with at most two decimals, or nothing (which is not
// zero). While the clerk edits it, it holds the plain number ("1234.5"); at
// any other time it shows the amount text of the system's separators
// ("1,234.50", "-5.00", or nothing).
//
// Typing is checked key by key: digits, one leading "-", one decimal point and
// at most two decimals; anything else is refused, never replaced. What counts
// as a decimal point depends on the thousands-separator option:
//   on  - the system's decimal point is the decimal point and the system's
//         thousands separator is accepted in the whole part and ignored in the
//         value ("1,234.5" is 1234.5);
//   off - a typed comma or point is the decimal point ("12,5" is 12.5).
// A whole part of more than 13 digits is refused too: beyond that the amount
// text, which keeps 15 significant digits, could not show the cents exactly.
class AmountEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget* parent = nullptr);

    // The amount of what the field holds now, also halfway through an edit
    // ("-" alone is empty, "12." is 12).
    Amount value() const;
    void setValue(const Amount& value);

    void setThousandsSeparatorOption(bool on);
    bool thousandsSeparatorOption() const { return thousandsOption_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class AmountValidator;
    // The text read with the system's separators and this field's option.
    AmountEntry scan(const QString& text, AmountGrammar grammar) const;
    AmountGrammar currentGrammar() const { return editing_ ? AmountGrammar::Editing : AmountGrammar::Display; }
    QString editingText() const;
    QString displayText() const;
    void showText(const QString& text);
    void onTextChanged(const QString& text);

    Amount value_;
    bool thousandsOption_ = true;
    bool editing_ = false;
    bool updating_ = false;
};

} // namespace mervane
