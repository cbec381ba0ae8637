#pragma once
#include <QValidator>

#include "model/EntryState.h"

namespace mervane {

// The core's verdict on a half-typed entry, as Qt's validators speak it.
inline QValidator::State ToValidatorState(EntryState state)
{
    switch (state) {
    case EntryState::Acceptable:
        return QValidator::Acceptable;
    case EntryState::Intermediate:
        return QValidator::Intermediate;
    case EntryState::Invalid:
        break;
    }
    return QValidator::Invalid;
}

} // namespace mervane
