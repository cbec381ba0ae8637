/*
 * Routes the clerk's questions and save-file prompts either to a test hook or to the real Qt
 * dialogs. Each hook lives in a function-local static, so it exists on first use and every later
 * call sees what its setter stored. While a hook is set, no dialog is built.
 */
#include "ui/QuestionBox.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    // Answer index 0 is "Yes", so a hook returning any other index counts as No.
    if (const QuestionBoxHook& hook = questionHook())
        return hook(question, {QStringLiteral("Yes"), QStringLiteral("No")}) == 0;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mervane"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int AskChoice(QWidget* parent, const QString& question, const QStringList& answers)
{
    if (const QuestionBoxHook& hook = questionHook())
        return hook(question, answers);
    // NoButton starts the box empty, so the given answers become its only buttons.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mervane"), question, QMessageBox::NoButton, parent);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The box orders buttons by their role; the last answer, which does
        // nothing, is the one Escape and the close box choose.
        const bool last = i + 1 == answers.size();
        buttons.append(box.addButton(answers[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.first());
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    // A close that picked no listed button makes indexOf give -1, and the last answer is returned;
    // with no answers at all that is -1.
    const auto chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? static_cast<int>(answers.size()) - 1 : static_cast<int>(chosen);
}

void SetQuestionBoxHook(QuestionBoxHook hook) { questionHook() = std::move(hook); }

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                        QString* selectedFilter)
{
    // The hook gets neither the filter nor selectedFilter, so selectedFilter keeps what the caller
    // put in.
    if (const SaveFileHook& hook = saveFileHook())
        return hook(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, selectedFilter);
}

void SetSaveFileHook(SaveFileHook hook) { saveFileHook() = std::move(hook); }

} // namespace mervane
