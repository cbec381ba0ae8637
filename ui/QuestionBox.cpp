#include "ui/QuestionBox.h"

#include <QFileDialog>
#include <QMessageBox>

namespace mervane {

namespace {

QuestionBoxHook& questionHook()
{
    static QuestionBoxHook hook;
    return hook;
}

SaveFileHook& saveFileHook()
{
    static SaveFileHook hook;
    return hook;
}

} // namespace

bool AskQuestion(QWidget* parent, const QString& question)
{
    if (const QuestionBoxHook& hook = questionHook())
        return hook(question);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mervane"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionBoxHook(QuestionBoxHook hook) { questionHook() = std::move(hook); }

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                        QString* selectedFilter)
{
    if (const SaveFileHook& hook = saveFileHook())
        return hook(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, selectedFilter);
}

void SetSaveFileHook(SaveFileHook hook) { saveFileHook() = std::move(hook); }

} // namespace mervane
