#pragma once
#include <QLabel>

class QLineEdit;

namespace mervane {

// A quiet warning beside a number field: shown while the field holds thirteen
// digits whose last is not their check digit (HasWrongCheckDigit), hidden
// otherwise. It never stops the clerk: a number may be right on the payee's
// papers and still fail the check, and then it is theirs to print.
class CheckDigitWarning : public QLabel {
    Q_OBJECT
public:
    // `withText`: a caption after the sign where the window has room for one.
    CheckDigitWarning(QLineEdit* field, QWidget* parent, bool withText);

    // The explanation the clerk sees in the tooltip (and the caption).
    static QString message();

private:
    void follow(const QString& text);
};

} // namespace mervane
