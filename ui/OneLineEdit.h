#pragma once
#include <QLineEdit>
#include <QValidator>

#include "model/OneLineText.h"

namespace mervane {

// Keeps a field's text on one line, as every text prints on one line of the
// page: a pasted address that spans lines arrives with each line break (and
// the spaces around it) as one space, so nothing of it goes missing on paper.
// Any other control character has no place on the page, and the paste that
// carries it is refused. So is a character the certificate's code page 874
// has no byte for (中, é, an emoji): it would print as an empty box, so the
// key or the paste changes nothing and the clerk sees it was not taken.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    using Characters = OneLineCharacters;

    explicit OneLineValidator(QObject* parent = nullptr, Characters characters = Characters::Printable);
    State validate(QString& input, int& pos) const override;

private:
    Characters characters_;
};

class OneLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit OneLineEdit(QWidget* parent = nullptr);
};

} // namespace mervane
