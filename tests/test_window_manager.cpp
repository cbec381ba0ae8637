// What only a real window manager shows: which window stays above which, what
// it knows of the windows' ties, and minimising. Runs under openbox on a
// private X display (tests/with_window_manager.sh); the program's windows are
// real X windows, read and driven with xprop, xwininfo and xdotool.
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <QItemSelectionModel>
#include <QTableView>

#include "register_certificates.h"
#include "render/PageFonts.h"
#include "ui/AmountEdit.h"
#include "ui/RegisterWindow.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

// What an X tool prints, or the test's failure when it cannot run.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The window ids in a property's value ("... # 0x400006, 0x400010").
QList<WId> windowIds(const QString& propertyText)
{
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match : hex.globalMatch(propertyText.section(QLatin1Char('#'), 1)))
        ids.append(match.captured().toULongLong(nullptr, 16));
    return ids;
}

// The managed windows, bottom first.
QList<WId> stacking()
{
    return windowIds(
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

std::optional<WId> activeWindow()
{
    const QList<WId> ids =
        windowIds(runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

std::optional<WId> transientFor(const QWidget* window)
{
    const QList<WId> ids =
        windowIds(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                                    QStringLiteral("WM_TRANSIENT_FOR")}));
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

bool viewable(const QWidget* window)
{
    return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())})
        .contains(QLatin1String("IsViewable"));
}

bool managed(const QWidget* window) { return stacking().contains(window->winId()); }

// `upper` is above `lower` in the window manager's stacking order.
bool above(const QWidget* upper, const QWidget* lower)
{
    const QList<WId> order = stacking();
    const qsizetype u = order.indexOf(upper->winId());
    const qsizetype l = order.indexOf(lower->winId());
    return u >= 0 && l >= 0 && u > l;
}

// Where the X server has a window's client area: Qt learns of the window
// manager's placement late, and a click must not miss.
QPoint screenPosition(const QWidget* window)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
    return {x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt()};
}

// A real click through the X server, where the window manager sees it too.
void clickAt(const QWidget* widget, QPoint local)
{
    const QPoint global = screenPosition(widget->window()) + widget->mapTo(widget->window(), local);
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void clickOn(const QWidget* control) { clickAt(control, control->rect().center()); }

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

class WindowManagerTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager (tests/with_window_manager.sh)";
        LoadPageFonts();
    }

    MainWindow& openManaged()
    {
        MainWindow& mainWindow = openMainWindow();
        EXPECT_TRUE(waitUntil([&] { return managed(&mainWindow) && activeWindow() == mainWindow.winId(); }));
        return mainWindow;
    }

    DividendWindow* openDividendWindow(MainWindow& mainWindow)
    {
        clickOn(control(&mainWindow, "cxButton1"));
        EXPECT_TRUE(waitUntil([&] { return mainWindow.dividendWindow() && managed(mainWindow.dividendWindow()); }));
        return mainWindow.dividendWindow();
    }

    // Closes the next modal window (an error box, the preview) once the
    // window manager shows it; its class name once it has.
    std::shared_ptr<QString> closeNextModalWhenShown()
    {
        auto closed = std::make_shared<QString>();
        auto* timer = new QTimer(mainWindow_.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, closed] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !viewable(modal))
                return;
            *closed = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
            timer->deleteLater();
        });
        timer->start(50);
        return closed;
    }
};

TEST_F(WindowManagerTest, DividendWindowBelongsToTheMainWindowAndStaysAboveItWhenTheMainWindowIsClicked)
{
    writeSampleProfile();
    MainWindow& mainWindow = openManaged();
    DividendWindow* dividendWindow = openDividendWindow(mainWindow);
    ASSERT_NE(dividendWindow, nullptr);
    EXPECT_EQ(transientFor(dividendWindow), mainWindow.winId());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == dividendWindow->winId(); }));
    EXPECT_TRUE(above(dividendWindow, &mainWindow));

    // The corner of the main window lies outside the dividend window. The
    // window manager answers the click in its own time.
    clickAt(&mainWindow, QPoint(3, 3));
    QTest::qWait(200);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == dividendWindow->winId(); }));
    EXPECT_TRUE(above(dividendWindow, &mainWindow));
    EXPECT_TRUE(viewable(dividendWindow));
    EXPECT_FALSE(mainWindow.isEnabled());
}

// The window manager minimises the dividend window alone: the main window
// stays on the screen, disabled, and may stay the active one, so that a click
// on it changes no activation. A click, or its activation (Alt+Tab, the task
// bar), brings the dividend window back.
TEST_F(WindowManagerTest, AMinimisedDividendWindowComesBackWhenTheMainWindowIsClickedOrActivated)
{
    writeSampleProfile();
    MainWindow& mainWindow = openManaged();
    DividendWindow* dividendWindow = openDividendWindow(mainWindow);
    ASSERT_NE(dividendWindow, nullptr);

    const struct {
        const char* name;
        std::function<void()> bringBack;
    } ways[] = {
        // The corner of the main window lies outside the dividend window.
        {"a click on the main window", [&] { clickAt(&mainWindow, QPoint(3, 3)); }},
        {"the main window activated",
         [&] {
             runTool(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QString::number(mainWindow.winId())});
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == dividendWindow->winId(); }));
        // A loaded machine's openbox can drop a request that arrives while it
        // is still busy with the window's activation; the clerk would click
        // again.
        // Openbox minimises a window together with the window it belongs to;
        // without that tie for the moment, it minimises the dividend window
        // alone, as other window managers do.
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dividendWindow->winId()),
                                          QStringLiteral("-remove"), QStringLiteral("WM_TRANSIENT_FOR")});
        ASSERT_TRUE(waitUntil([&] { return !transientFor(dividendWindow); }));
        bool minimised = false;
        for (int attempt = 0; attempt < 3 && !minimised; ++attempt) {
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowminimize"), QString::number(dividendWindow->winId())});
            minimised = waitUntil([&] { return !viewable(dividendWindow); }, 3000);
        }
        MakeTransientFor(dividendWindow, &mainWindow);
        ASSERT_TRUE(minimised);
        EXPECT_TRUE(viewable(&mainWindow)) << "the dividend window is minimised alone";
        QTest::qWait(200); // whatever the window manager does with the focus meanwhile

        way.bringBack();
        EXPECT_TRUE(waitUntil([&] { return viewable(dividendWindow) && activeWindow() == dividendWindow->winId(); }));
        EXPECT_TRUE(above(dividendWindow, &mainWindow));
        EXPECT_FALSE(dividendWindow->isMinimized());
        EXPECT_FALSE(mainWindow.isEnabled());
    }
}

TEST_F(WindowManagerTest, DefaultsWindowStaysAboveTheMainWindowAfterItsErrorBoxAndAfterThePreview)
{
    writeSampleProfile();
    MainWindow& mainWindow = openManaged();
    clickOn(control(&mainWindow, "cxButton5"));
    ASSERT_TRUE(waitUntil(
        [&] { return mainWindow.defaultsWindows().size() == 1 && managed(mainWindow.defaultsWindows()[0]); }));
    DefaultsWindow* defaultsWindow = mainWindow.defaultsWindows()[0];
    EXPECT_EQ(transientFor(defaultsWindow), mainWindow.winId());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == defaultsWindow->winId(); }));

    // A save that cannot write: the real error box, over the defaults window.
    SetErrorBoxHook({});
    blockProfileFolder();
    const auto box = closeNextModalWhenShown();
    clickOn(control(defaultsWindow, "cxButton2"));
    ASSERT_TRUE(waitUntil([&] { return !box->isEmpty(); }, 10000));
    EXPECT_EQ(box->toStdString(), "QMessageBox");
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == defaultsWindow->winId(); }));
    EXPECT_TRUE(above(defaultsWindow, &mainWindow));

    // A print from the main window, through the real preview.
    QFile::remove(QFileInfo(QString::fromStdString(profilePath_)).absolutePath());
    writeSampleProfile();
    control<AmountEdit>(&mainWindow, "cxAmount01")->setValue(Amount{1000.0});
    control<AmountEdit>(&mainWindow, "cxTaxAmount01")->setValue(Amount{30.0});
    SetPrintPreviewHook({});
    const auto preview = closeNextModalWhenShown();
    clickOn(control(&mainWindow, "cxButton2"));
    ASSERT_TRUE(waitUntil([&] { return !preview->isEmpty(); }, 20000));
    EXPECT_EQ(preview->toStdString(), "QPrintPreviewDialog");
    QTest::qWait(200);
    EXPECT_TRUE(waitUntil([&] { return viewable(defaultsWindow) && above(defaultsWindow, &mainWindow); }));
}

TEST_F(WindowManagerTest, AReopenedCertificateComesToTheFrontInTheMainWindow)
{
    // The register window lists the current company's certificates.
    IssuedCertificate listed = SmallIssued(9, 1, "บริษัท ในทะเบียน จำกัด");
    listed.payer = SamplePayer();
    CertificateRegister(registerPath_).record(listed);
    writeSampleProfile();
    MainWindow& mainWindow = openManaged();
    clickOn(control(&mainWindow, "registerButton"));
    ASSERT_TRUE(waitUntil([&] {
        return mainWindow.registerWindow() && managed(mainWindow.registerWindow())
               && activeWindow() == mainWindow.registerWindow()->winId();
    }));
    RegisterWindow* registerWindow = mainWindow.registerWindow();
    EXPECT_TRUE(above(registerWindow, &mainWindow));

    auto* list = control<QTableView>(registerWindow, "registerList");
    list->setCurrentIndex(list->model()->index(0, 0));
    clickOn(control(registerWindow, "registerReopen"));
    ASSERT_TRUE(waitUntil([&] { return !mainWindow.readCertificate().PayeeName.empty(); }));
    EXPECT_EQ(mainWindow.readCertificate().PayeeName, "บริษัท ในทะเบียน จำกัด");
    EXPECT_TRUE(waitUntil([&] {
        return activeWindow() == mainWindow.winId() && above(&mainWindow, registerWindow)
               && QApplication::activeWindow() == &mainWindow;
    }));
    EXPECT_TRUE(viewable(registerWindow)) << "the register stays open behind, for the next one";

    // F3 brings the register back in front.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mainWindow, Qt::Key_F3);
    EXPECT_TRUE(
        waitUntil([&] { return activeWindow() == registerWindow->winId() && above(registerWindow, &mainWindow); }));
}

} // namespace
} // namespace mervane::testing
