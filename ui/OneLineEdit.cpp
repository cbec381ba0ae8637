#include "ui/OneLineEdit.h"

#include <algorithm>

#include "model/OneLineText.h"

namespace mervane {

OneLineValidator::OneLineValidator(QObject* parent, Characters characters) : QValidator(parent), characters_(characters)
{}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const
{
    // Line breaks and controls are dealt with below; anything else must have
    // its byte in the code page.
    for (char32_t c : input.toUcs4())
        if (OneLineTextFault(c, characters_) == OneLineFault::OutsideCodePage)
            return Invalid;

    if (std::none_of(input.begin(), input.end(),
                     [](QChar c) { return IsControl(c.unicode()) || IsLineBreak(c.unicode()); }))
        return Acceptable;

    QString joined;
    joined.reserve(input.size());
    qsizetype cursor = -1;
    for (qsizetype i = 0; i < input.size();) {
        if (i == pos)
            cursor = joined.size();
        if (!IsLineBreak(input[i].unicode())) {
            if (IsControl(input[i].unicode()))
                return Invalid;
            joined += input[i++];
            continue;
        }
        // One space for the break and the blanks that pad it on either side.
        while (joined.endsWith(QLatin1Char(' ')))
            joined.chop(1);
        const qsizetype start = i;
        while (i < input.size() && (IsLineBreak(input[i].unicode()) || input[i] == QLatin1Char(' ')))
            ++i;
        if (!joined.isEmpty() && i < input.size())
            joined += QLatin1Char(' ');
        if (pos > start && pos <= i)
            cursor = joined.size();
    }
    input = joined;
    pos = static_cast<int>(cursor < 0 ? joined.size() : std::min(cursor, joined.size()));
    return Acceptable;
}

OneLineEdit::OneLineEdit(QWidget* parent) : QLineEdit(parent) { setValidator(new OneLineValidator(this)); }

} // namespace mervane
