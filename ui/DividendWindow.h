#pragma once
#include <QWidget>

#include "model/Certificate.h"
#include "ui/IncomeRowEdits.h"

class QPushButton;

namespace mervane {

// The dividend window: income slots 05 to 13. Made once by the main window's
// dividend command and then only hidden and shown, so its entries last until
// the clear command or the end of the program. While it shows, the main window
// is disabled; its back button is the way back.
class DividendWindow : public QWidget {
    Q_OBJECT
public:
    // Centred over the main window, every field empty; shows itself at once
    // unless `showAtOnce` is false (a reopened certificate fills it unseen).
    explicit DividendWindow(QWidget* mainWindow, bool showAtOnce = true);

    // Shows the window in front and active, with the focus in its first field
    // (slot 05's date), so that the clerk can type at once.
    void showForEntry();
    // Back in front and active, restored if it was minimised; the focus stays
    // where the clerk left it.
    void bringToFront();

    void backToMainWindow();

    // The clear command's share of this window: every text, date and amount.
    void clearEntries();

    // Copies slots 05 to 13 as typed here into `certificate`.
    void readSlots(Certificate& certificate) const;
    // Puts slots 05 to 13 of `certificate` into the fields, the way back of readSlots.
    void writeSlots(const Certificate& certificate);

signals:
    // The window is going away, by its back button or otherwise; the main
    // window takes the clerk back.
    void closed();

protected:
    // The title bar has no close box, but a window manager or a shortcut can
    // still close the window; that must not leave the main window disabled.
    void closeEvent(QCloseEvent* event) override;

private:
    IncomeRows<EntryWindow::Dividend> rows_{};
    QPushButton* backButton_ = nullptr;
};

} // namespace mervane
