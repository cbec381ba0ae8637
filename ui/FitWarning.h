#pragma once
#include <QLabel>
#include <string>

class QLineEdit;

namespace mervane {

// A quiet sign beside a text field whose text is too long for its place on
// the page even drawn narrower: shown while only a part of it would print,
// hidden otherwise. It never stops the clerk; the page prints what fits.
class FitWarning : public QLabel {
    Q_OBJECT
public:
    // `element`: the page element the field's text fills.
    FitWarning(QLineEdit* field, const char* element, QWidget* parent);

    // The explanation the clerk sees in the tooltip.
    static QString message();

private:
    void follow(const QString& text);

    std::string element_;
};

} // namespace mervane
