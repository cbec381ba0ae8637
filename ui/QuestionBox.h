#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mervane {

// Every yes-or-no question the clerk is asked goes through here: a standard
// question box with Yes and No, captioned "Mervane", modal to parent, No the
// default button (a question before something is overwritten or taken back).
// Returns true for Yes.
bool AskQuestion(QWidget* parent, const QString& question);

// A question whose answers are named: one button each, in the given order, the
// first the default; the last one is what closing the box means, so it must be
// the answer that does nothing. Returns the index of the answer.
int AskChoice(QWidget* parent, const QString& question, const QStringList& answers);

// While a hook is set, AskQuestion and AskChoice hand the question and its
// answers to it (for AskQuestion "Yes" and "No") and take the index of the
// answer it returns instead of opening the box, so that tests see the question
// and answer it. An empty hook restores the box.
using QuestionBoxHook = std::function<int(const QString& question, const QStringList& answers)>;
void SetQuestionBoxHook(QuestionBoxHook hook);

// The file the clerk names in a save dialog, or empty when they cancel. With
// several filters ("A (*.a);;B (*.b)"), the one they chose goes to
// `selectedFilter`, which holds the one to offer first.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                        QString* selectedFilter = nullptr);

// Tests answer the save dialog through this; an empty hook restores the dialog.
using SaveFileHook = std::function<QString(const QString& caption, const QString& suggested)>;
void SetSaveFileHook(SaveFileHook hook);

} // namespace mervane
