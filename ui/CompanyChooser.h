#pragma once
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "model/CompanyProfileFile.h"

class QPushButton;
class QTableWidget;

namespace mervane {

// One profile as the chooser lists it: what the profile reader made of it,
// or why it could not.
struct CompanyEntry {
    std::string path;
    std::optional<ProfileRecord> record;
    std::string error;
};

// The company chooser: the default profile and those in the companies folder,
// by payer name and tax number, the one the main window works with marked.
// It only chooses; the main window switches, and closes it when it did.
class CompanyChooser : public QWidget {
    Q_OBJECT
public:
    explicit CompanyChooser(QWidget* mainWindow);

    // Reads every profile afresh, marks `current` (listed also when it lies
    // elsewhere, as one given on the command line may) and selects it.
    void refresh(const std::string& current);
    // refresh, then to the front.
    void showFor(const std::string& current);

    const std::vector<CompanyEntry>& entries() const { return entries_; }
    // Selects the row of `path`; false when it is not listed.
    bool select(const std::string& path);

    // The commands.
    void chooseSelected();
    void addCompany();

signals:
    void chosen(const QString& path);
    void addRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();

    std::vector<CompanyEntry> entries_;
    QTableWidget* list_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace mervane
