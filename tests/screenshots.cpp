// Draws the README's pictures of the three windows, filled with a sample
// certificate: scripts/screenshots.sh runs it. It drives the windows the way
// the window tests do, so it lives beside them, but it is not a test.
#include <QDir>
#include <QRadioButton>

#include "window_test_support.h"

namespace mervane::testing {
namespace {

class Screenshots : public WindowTest {};

TEST_F(Screenshots, OfTheThreeWindows)
{
    const QString folder = qEnvironmentVariable("MERVANE_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "set MERVANE_SCREENSHOT_DIR to the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeSampleProfile();
    openMainWindow();
    mainWindow_->openDividendWindow();
    QWidget* dividend = mainWindow_->dividendWindow();
    mainWindow_->openDefaultsWindow();
    QWidget* defaults = mainWindow_->defaultsWindows().value(0);
    ASSERT_NE(dividend, nullptr);
    ASSERT_NE(defaults, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(defaults));

    dividend->hide();
    mainWindow_->setEnabled(true);
    type(mainWindow_.get(), "Edit1", QString::fromStdString(kSampleName));
    type(mainWindow_.get(), "Edit3", QStringLiteral("0105551234567"));
    type(mainWindow_.get(), "cxAmount01", QStringLiteral("25000"));
    type(mainWindow_.get(), "cxTaxAmount01", QStringLiteral("750"));
    leave(mainWindow_.get(), "cxTaxAmount01");
    control<QRadioButton>(mainWindow_.get(), "cxTaxType07")->click();
    control<QRadioButton>(mainWindow_.get(), "cxRadioButton1")->click();
    const std::pair<const char*, QWidget*> windows[] = {
        {"form1", mainWindow_.get()}, {"form2", dividend}, {"form3", defaults}};
    for (const auto& [name, window] : windows) {
        const QString file = folder + "/" + name + ".png";
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    }
}

} // namespace
} // namespace mervane::testing
