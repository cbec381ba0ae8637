/*
 * Shows error and information boxes, unless a hook is set; in that case the message goes to the
 * hook and no dialog opens.
 */
#include "ui/ErrorBox.h"

#include <QMessageBox>

namespace mervane {

namespace {

// Kept in a function-local static, so each hook starts empty and exists from its first use.
ErrorBoxHook& hookSlot()
{
    static ErrorBoxHook hook;
    return hook;
}

InformationBoxHook& informationHook()
{
    static InformationBoxHook hook;
    return hook;
}

} // namespace

void ShowErrorBox(QWidget* parent, const QString& message)
{
    if (const ErrorBoxHook& hook = hookSlot()) {
        hook(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Mervane"), message, QMessageBox::Ok, parent);
    box.exec();
}

void SetErrorBoxHook(ErrorBoxHook hook) { hookSlot() = std::move(hook); }

void ShowInformationBox(QWidget* parent, const QString& message)
{
    if (const InformationBoxHook& hook = informationHook()) {
        hook(message);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Mervane"), message, QMessageBox::Ok, parent);
    box.exec();
}

void SetInformationBoxHook(InformationBoxHook hook) { informationHook() = std::move(hook); }

} // namespace mervane
