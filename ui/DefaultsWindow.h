#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "model/CompanyProfileFile.h"
#include "model/ProfileReading.h"

class QLineEdit;
class QPushButton;

namespace mervane {

class SpinEdit;

// A defaults window: the payer's particulars and the next book and running
// number, read from the profile file when the window is made and written
// back by its save button. A new one opens at every use of the main window's
// defaults command; it is modeless. Its back button destroys it; closing it
// from the title bar only hides it.
class DefaultsWindow : public QWidget {
    Q_OBJECT
public:
    // Runs loadProfile, unless `readProfile` is false (there is none yet, and
    // the fields start empty), and centres over the main window; the caller
    // shows it.
    DefaultsWindow(QWidget* mainWindow, const std::string& profilePath, bool readProfile = true);

    void loadProfile();
    void backToMainWindow();
    void saveProfile();

    const std::string& profilePath() const { return profilePath_; }

signals:
    // The back button was pressed; the window is on its way out.
    void backRequested();
    // The profile file now holds `record`.
    void profileSaved(const ProfileRecord& record);

private:
    // What to save for one counter: the clerk's number when they changed it
    // here, otherwise the file's as it is at the save.
    std::int32_t counter(const SpinEdit* edit, const std::optional<std::int32_t>& shown,
                         std::optional<std::int32_t> ProfileReading::*field) const;

    std::string profilePath_;
    // The counters as the window last took them from the file or wrote them.
    std::optional<std::int32_t> shownBookNo_;
    std::optional<std::int32_t> shownRunNo_;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* taxNo_ = nullptr;
    QLineEdit* idNo_ = nullptr;
    SpinEdit* bookNo_ = nullptr;
    SpinEdit* runNo_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace mervane
