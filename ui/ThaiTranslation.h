#pragma once
#include <QLocale>
#include <QTranslator>

namespace mervane {

// Qt ships no Thai for the words of its own dialogs that the clerk meets
// around printing: the preview's toolbar, the print and page setup dialogs,
// the file dialog of the PDF copy and the buttons of message boxes. This
// translator holds our own Thai for those words; anything it does not know
// stays in Qt's English.
class ThaiQtTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs a ThaiQtTranslator on the application when the locale is Thai;
// call it once after the application object exists and before any window is
// made (Qt's dialogs take their words when they are built). Returns whether
// it did.
bool InstallQtTranslation(const QLocale& locale);

} // namespace mervane
