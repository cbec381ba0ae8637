/*
 * A line edit whose validator is set for profile-file characters.
 */
#include "ui/ProfileTextEdit.h"

namespace mervane {

ProfileTextEdit::ProfileTextEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new OneLineValidator(this, OneLineValidator::Characters::ProfileFile));
}

} // namespace mervane
