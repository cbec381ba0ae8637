// The windows against the layouts they were drawn to: client sizes, every
// control's place, parent and caption, the title bars, and the keyboard order.
// The numbers below are kept apart from the windows' own tables on purpose, so
// that a box that drifts in either shows up here.
#include <array>
#include <cstdlib>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include "model/Certificate.h"
#include "ui/IncomeRowEdits.h"
#include "ui/UiFont.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

// One expected placement of a control: the window key as window() reads it, the control's object
// name, its immediate parent's object name and its geometry. The set of names here per window is
// also the complete list that WindowsHoldNoControlsBeyondTheirLayouts compares against, so a new
// control needs a row here.
struct Box {
    // Read by window(): "Form1" and "Form2" pick the main and dividend windows, and any other
    // string falls through to the defaults window.
    const char* window;
    const char* name;
    // Compared with parentWidget()->objectName(), so it names the direct parent, and the box is in
    // that parent's coordinates; cxLabel5 at (35, 13) in Panel5 sits at (43, 69) in Form1, since
    // Panel5 is at (8, 56).
    const char* parent;
    // Compared as one array, so a failure prints all four numbers of both boxes at once.
    std::array<int, 4> box; // left, top, width, height
};

// clang-format off
const Box kBoxes[] = {
    {"Form1", "Panel5", "Form1", {8, 56, 697, 41}},
    {"Form1", "Panel3", "Form1", {8, 95, 697, 83}},
    {"Form1", "Panel1", "Form1", {8, 176, 697, 33}},
    {"Form1", "Panel2", "Form1", {8, 207, 697, 223}},
    {"Form1", "Panel4", "Form1", {8, 428, 697, 31}},
    {"Form1", "cxLabel11", "Form1", {12, 36, 84, 17}},
    {"Form1", "cxLabel13", "Form1", {102, 36, 355, 17}},
    {"Form1", "cxLabel5", "Panel5", {35, 13, 111, 17}},
    {"Form1", "cxDateOut", "Panel5", {160, 12, 105, 21}},
    {"Form1", "cxLabel8", "Panel5", {420, 13, 34, 17}},
    {"Form1", "cxLabel9", "Panel5", {552, 13, 34, 17}},
    {"Form1", "cxBookNo", "Form1", {472, 67, 81, 21}},
    {"Form1", "cxRunNo", "Form1", {600, 67, 81, 21}},
    {"Form1", "cxLabel22", "Panel3", {32, 8, 116, 17}},
    {"Form1", "Edit1", "Panel3", {160, 8, 465, 21}},
    {"Form1", "cxLabel23", "Panel3", {64, 32, 83, 17}},
    {"Form1", "Edit2", "Panel3", {160, 32, 465, 21}},
    {"Form1", "cxLabel24", "Panel3", {40, 56, 110, 17}},
    {"Form1", "Edit3", "Panel3", {160, 56, 193, 21}},
    {"Form1", "cxLabel25", "Panel3", {360, 56, 88, 17}},
    {"Form1", "Edit4", "Panel3", {464, 56, 161, 21}},
    {"Form1", "cxLabel21", "Panel4", {16, 8, 51, 17}},
    {"Form1", "cxRadioButton1", "Panel4", {88, 8, 89, 17}},
    {"Form1", "cxRadioButton2", "Panel4", {184, 8, 105, 17}},
    {"Form1", "cxRadioButton3", "Panel4", {304, 8, 105, 17}},
    {"Form1", "cxRadioButton4", "Panel4", {424, 8, 73, 17}},
    {"Form1", "cxTextEdit3", "Panel4", {504, 5, 177, 21}},
    {"Form1", "cxLabel14", "Form1", {104, 463, 95, 17}},
    {"Form1", "cxLabel10", "Form1", {67, 478, 187, 17}},
    {"Form1", "cxButton5", "Form1", {296, 462, 97, 33}},
    {"Form1", "cxButton2", "Form1", {400, 462, 97, 33}},
    {"Form1", "cxButton4", "Form1", {504, 462, 97, 33}},
    {"Form1", "cxButton3", "Form1", {608, 461, 97, 33}},
    {"Form1", "cxLabel7", "Panel1", {16, 8, 135, 17}},
    {"Form1", "cxTaxType01", "Form1", {168, 188, 65, 17}},
    {"Form1", "cxTaxType02", "Form1", {235, 188, 97, 17}},
    {"Form1", "cxTaxType03", "Form1", {337, 188, 57, 17}},
    {"Form1", "cxTaxType04", "Form1", {402, 188, 65, 17}},
    {"Form1", "cxTaxType05", "Form1", {472, 188, 65, 17}},
    {"Form1", "cxTaxType06", "Form1", {542, 188, 65, 17}},
    {"Form1", "cxTaxType07", "Form1", {621, 188, 65, 17}},
    {"Form1", "cxLabel6", "Panel2", {56, 8, 625, 17}},
    {"Form1", "cxLabel1", "Panel2", {16, 26, 242, 17}},
    {"Form1", "cxDate01", "Panel2", {352, 24, 105, 21}},
    {"Form1", "cxAmount01", "Panel2", {464, 24, 121, 21}},
    {"Form1", "cxTaxAmount01", "Panel2", {592, 24, 89, 21}},
    {"Form1", "cxLabel2", "Panel2", {16, 50, 237, 17}},
    {"Form1", "cxDate02", "Panel2", {352, 48, 105, 21}},
    {"Form1", "cxAmount02", "Panel2", {464, 48, 121, 21}},
    {"Form1", "cxTaxAmount02", "Panel2", {592, 48, 89, 21}},
    {"Form1", "cxLabel3", "Panel2", {16, 76, 192, 17}},
    {"Form1", "cxDate03", "Panel2", {352, 74, 105, 21}},
    {"Form1", "cxAmount03", "Panel2", {464, 74, 121, 21}},
    {"Form1", "cxTaxAmount03", "Panel2", {592, 74, 89, 21}},
    {"Form1", "cxLabel4", "Panel2", {16, 102, 200, 17}},
    {"Form1", "cxDate04", "Panel2", {352, 100, 105, 21}},
    {"Form1", "cxAmount04", "Panel2", {464, 100, 121, 21}},
    {"Form1", "cxTaxAmount04", "Panel2", {592, 100, 89, 21}},
    {"Form1", "cxLabel12", "Panel2", {28, 128, 257, 17}},
    {"Form1", "cxButton1", "Panel2", {352, 125, 329, 23}},
    {"Form1", "cxLabel19", "Panel2", {16, 154, 335, 17}},
    {"Form1", "cxDesp05", "Panel2", {32, 171, 313, 21}},
    {"Form1", "cxDate05", "Panel2", {352, 152, 105, 21}},
    {"Form1", "cxAmount05", "Panel2", {464, 152, 121, 21}},
    {"Form1", "cxTaxAmount05", "Panel2", {592, 152, 89, 21}},
    {"Form1", "cxLabel20", "Panel2", {16, 197, 68, 17}},
    {"Form1", "cxDesp06", "Panel2", {88, 195, 257, 21}},
    {"Form1", "cxDate06", "Panel2", {352, 195, 105, 21}},
    {"Form1", "cxAmount06", "Panel2", {464, 195, 121, 21}},
    {"Form1", "cxTaxAmount06", "Panel2", {592, 195, 89, 21}},
    {"Form1", "cxTempValue", "Form1", {508, 12, 89, 21}},
    {"Form2", "Panel1", "Form2", {8, 8, 647, 299}},
    {"Form2", "cxButton1", "Form2", {271, 311, 121, 31}},
    {"Form2", "cxLabel12", "Panel1", {8, 9, 257, 17}},
    {"Form2", "cxLabel11", "Panel1", {26, 31, 197, 17}},
    {"Form2", "cxLabel13", "Panel1", {34, 151, 254, 17}},
    {"Form2", "cxLabel5", "Panel1", {50, 54, 205, 17}},
    {"Form2", "cxDate05", "Panel1", {332, 52, 105, 21}},
    {"Form2", "cxAmount05", "Panel1", {444, 52, 101, 21}},
    {"Form2", "cxTaxAmount05", "Panel1", {548, 52, 89, 21}},
    {"Form2", "cxLabel8", "Panel1", {50, 78, 205, 17}},
    {"Form2", "cxDate06", "Panel1", {332, 76, 105, 21}},
    {"Form2", "cxAmount06", "Panel1", {444, 76, 101, 21}},
    {"Form2", "cxTaxAmount06", "Panel1", {548, 76, 89, 21}},
    {"Form2", "cxLabel9", "Panel1", {50, 102, 205, 17}},
    {"Form2", "cxDate07", "Panel1", {332, 100, 105, 21}},
    {"Form2", "cxAmount07", "Panel1", {444, 100, 101, 21}},
    {"Form2", "cxTaxAmount07", "Panel1", {548, 100, 89, 21}},
    {"Form2", "cxLabel10", "Panel1", {50, 126, 90, 17}},
    {"Form2", "cxDesp7", "Panel1", {140, 124, 57, 21}},
    {"Form2", "cxDate08", "Panel1", {332, 124, 105, 21}},
    {"Form2", "cxAmount08", "Panel1", {444, 124, 101, 21}},
    {"Form2", "cxTaxAmount08", "Panel1", {548, 124, 89, 21}},
    {"Form2", "cxLabel14", "Panel1", {54, 174, 211, 17}},
    {"Form2", "cxDate09", "Panel1", {332, 172, 105, 21}},
    {"Form2", "cxAmount09", "Panel1", {444, 172, 101, 21}},
    {"Form2", "cxTaxAmount09", "Panel1", {548, 172, 89, 21}},
    {"Form2", "cxLabel15", "Panel1", {54, 198, 241, 17}},
    {"Form2", "cxDate10", "Panel1", {332, 196, 105, 21}},
    {"Form2", "cxAmount10", "Panel1", {444, 196, 101, 21}},
    {"Form2", "cxTaxAmount10", "Panel1", {548, 196, 89, 21}},
    {"Form2", "cxLabel16", "Panel1", {54, 222, 269, 17}},
    {"Form2", "cxDate11", "Panel1", {332, 220, 105, 21}},
    {"Form2", "cxAmount11", "Panel1", {444, 220, 101, 21}},
    {"Form2", "cxTaxAmount11", "Panel1", {548, 220, 89, 21}},
    {"Form2", "cxLabel17", "Panel1", {54, 247, 274, 17}},
    {"Form2", "cxDate12", "Panel1", {332, 244, 105, 21}},
    {"Form2", "cxAmount12", "Panel1", {444, 244, 101, 21}},
    {"Form2", "cxTaxAmount12", "Panel1", {548, 244, 89, 21}},
    {"Form2", "cxLabel18", "Panel1", {52, 268, 74, 17}},
    {"Form2", "cxDesp8", "Panel1", {132, 268, 193, 21}},
    {"Form2", "cxDate13", "Panel1", {332, 268, 105, 21}},
    {"Form2", "cxAmount13", "Panel1", {444, 268, 101, 21}},
    {"Form2", "cxTaxAmount13", "Panel1", {548, 268, 89, 21}},
    {"Form3", "cxLabel1", "Form3", {16, 24, 52, 17}},
    {"Form3", "cxTextEdit1", "Form3", {80, 24, 433, 21}},
    {"Form3", "cxLabel2", "Form3", {16, 48, 29, 17}},
    {"Form3", "cxTextEdit2", "Form3", {80, 49, 433, 21}},
    {"Form3", "cxLabel5", "Form3", {16, 78, 163, 17}},
    {"Form3", "cxTaxNo", "Form3", {225, 73, 106, 21}},
    {"Form3", "cxLabel6", "Form3", {16, 102, 202, 17}},
    {"Form3", "cxIdNo", "Form3", {225, 99, 106, 21}},
    {"Form3", "cxLabel3", "Form3", {16, 125, 82, 17}},
    {"Form3", "cxBookNo", "Form3", {228, 126, 73, 21}},
    {"Form3", "cxLabel4", "Form3", {16, 148, 72, 17}},
    {"Form3", "cxRunNo", "Form3", {228, 150, 73, 21}},
    {"Form3", "cxButton1", "Form3", {142, 188, 121, 33}},
    {"Form3", "cxButton2", "Form3", {280, 188, 121, 33}},
};
// clang-format on

struct Caption {
    // Same window key as Box.window, resolved by window().
    const char* window;
    const char* name;
    // A std::string, so that a caption can be built by concatenation, as cxLabel6 is with runs of
    // 61 and 21 spaces; the comparison is byte for byte on toStdString(), so padding, leading and
    // trailing spaces (Form3's cxButton2) all count.
    std::string text;
};

// clang-format off
const Caption kCaptions[] = {
    {"Form1", "cxLabel11", "ชื่อผู้ประกอบการ"},
    {"Form1", "cxLabel5", "วันที่ออกหนังสือรับรอง"},
    {"Form1", "cxLabel8", "เล่มที่"},
    {"Form1", "cxLabel9", "เลขที่"},
    {"Form1", "cxLabel22", "ชื่อผู้ถูกหักภาษี ณ ที่จ่าย"},
    {"Form1", "cxLabel23", "ที่อยู่ผู้ถูกหักภาษี"},
    {"Form1", "cxLabel24", "เลขประจำตัวผู้เสียภาษี"},
    {"Form1", "cxLabel25", "เลขบัตรประชาชน"},
    {"Form1", "cxLabel21", "ผู้จ่ายเงิน"},
    {"Form1", "cxRadioButton1", "หัก ณ ที่จ่าย"},
    {"Form1", "cxRadioButton2", "ออกให้ตลอดไป"},
    {"Form1", "cxRadioButton3", "ออกให้ครั้งเดียว"},
    {"Form1", "cxRadioButton4", "อื่นๆ (ระบุ)"},
    {"Form1", "cxLabel14", "Version 0.8 (Beta)"},
    {"Form1", "cxButton5", "ตั้งค่าเริ่มต้น"},
    {"Form1", "cxButton2", "พิมพ์รายงาน"},
    {"Form1", "cxButton4", "ล้างจอภาพ"},
    {"Form1", "cxButton3", "จบการทำงาน"},
    {"Form1", "cxLabel7", "ประเภทการหักภาษี ณ ที่จ่าย"},
    {"Form1", "cxTaxType01", "ภงด.1ก."},
    {"Form1", "cxTaxType02", "ภงด.1ก. พิเศษ"},
    {"Form1", "cxTaxType03", "ภงด.2"},
    {"Form1", "cxTaxType04", "ภงด.3"},
    {"Form1", "cxTaxType05", "ภงด.2ก."},
    {"Form1", "cxTaxType06", "ภงด.3ก."},
    {"Form1", "cxTaxType07", "ภงด.53"},
    {"Form1", "cxLabel6", std::string("ประเภทเงินได้พึงประเมินที่จ่าย") + std::string(61, ' ') + std::string("ว/ด/ป ที่จ่าย") + std::string(21, ' ') + std::string("จำนวนเงิน") + std::string(21, ' ') + std::string("ภาษีที่หักไว้")},
    {"Form1", "cxLabel1", "1. เงินเดือน ค่าจ้าง เบี้ยเลี้ยง โบนัส ตามมาตร 40 (1)"},
    {"Form1", "cxLabel2", "2. ค่าธรรมเนียม ค่านายหน้า ฯลฯ ตามมาตรา 40 (2)"},
    {"Form1", "cxLabel3", "3. ค่าแห่งลิขสิทธิ์ ฯลฯ ตามมาตรา 40 (3)"},
    {"Form1", "cxLabel4", "4. (ก) ดอกเบี้ย ฯลฯ ตามมาตรา 40 (4) (ก)"},
    {"Form1", "cxLabel12", "(ข) เงินปันผล ส่วนแบ่งกำไร ฯลฯ ตามมาตรา 40 (4) (ข)"},
    {"Form1", "cxButton1", "บันทึกรายละเอียด ประเภทเงินได้ตามมาตรา 40 (4) (ข)"},
    {"Form1", "cxLabel19", "5. การจ่ายเงินได้ที่ต้องหักภาษี ณ ที่จ่าย ตามคำสั่งในมาตรา 3 เตรส (ระบุ)"},
    {"Form1", "cxLabel20", "6. อื่นๆ (ระบุ)"},
    {"Form2", "cxButton1", "กลับจอภาพหลัก"},
    {"Form2", "cxLabel12", "(ข) เงินปันผล ส่วนแบ่งกำไร ฯลฯ ตามมาตรา 40 (4) (ข)"},
    {"Form2", "cxLabel11", "(1) กรณีผู้ได้รับเงินปันผลได้รับเครดิตภาษี"},
    {"Form2", "cxLabel13", "(2) กรณีผู้ได้รับเงินปันผลไม่ได้รับเครดิตภาษี เนื่องจาก"},
    {"Form2", "cxLabel5", "1.1 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 30"},
    {"Form2", "cxLabel8", "1.2 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 25"},
    {"Form2", "cxLabel9", "1.3 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 20"},
    {"Form2", "cxLabel10", "1.4 อัตราอื่นๆ ระบุ"},
    {"Form2", "cxLabel14", "2.1 กำไรสุทธิของกิจการได้รับการยกเว้นภาษี"},
    {"Form2", "cxLabel15", "2.2 เงินปันผลหรือส่วนแบ่งของกำไรได้รับการยกเว้น"},
    {"Form2", "cxLabel16", "2.3 กำไรสุทธิส่วนที่ได้หักผลขาดทุนสุทธิยกมาไม่เกิน 5 ปี"},
    {"Form2", "cxLabel17", "2.4 กำไรที่รับรู้ทางบัญชีโดยวิธีส่วนได้เสีย (Equity Method)"},
    {"Form2", "cxLabel18", "2.5 อื่นๆ (ระบุ)"},
    {"Form3", "cxLabel1", "ชื่อกิจการ"},
    {"Form3", "cxLabel2", "ที่อยู่"},
    {"Form3", "cxLabel5", "เลขประจำตัวผู้เสียภาษี (นิติบุคคล)"},
    {"Form3", "cxLabel6", "เลขบัตรประจำตัวประชาชน (บุคคลธรรมดา)"},
    {"Form3", "cxLabel3", "เลขที่เล่มเริ่มต้น"},
    {"Form3", "cxLabel4", "ลำดับที่เริ่มต้น"},
    {"Form3", "cxButton1", "กลับจอภาพหลัก"},
    {"Form3", "cxButton2", "   บันทึก "},
};
// clang-format on

const std::map<std::string, std::string> kTitles = {
    {"Form1", "Mervane"},
    {"Form2", "MERVANE (2) ส่วนบันทึกเงินได้ตามมาตรา 40 (4) (ข)"},
    {"Form3", "Mervane : กำหนดค่าเริ่มต้น"},
};

// Each test gets fresh windows from SetUp, so radio selections and typed text from one test do not
// reach the next.
class WindowLayoutTest : public WindowTest {
protected:
    // The steps run in order, and an ASSERT failing here stops the test before its body runs.
    void SetUp() override
    {
        // The base fixture's SetUp runs first, before any window is created.
        WindowTest::SetUp();
        // The sample profile is written before the main window opens, so it exists when that
        // window starts.
        writeSampleProfile();
        openMainWindow();
        // The dividend window is opened and fetched before the defaults window, so the defaults
        // window is the last one opened and the one activated below.
        mainWindow_->openDividendWindow();
        dividendWindow_ = mainWindow_->dividendWindow();
        mainWindow_->openDefaultsWindow();
        // value(0) gives a null pointer when the list is empty, which the ASSERT_NE below then
        // catches.
        defaultsWindow_ = mainWindow_->defaultsWindows().value(0);
        ASSERT_NE(dividendWindow_, nullptr);
        ASSERT_NE(defaultsWindow_, nullptr);
        // Waiting for exposure before activating lets keyboard tests find an active window with
        // focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(defaultsWindow_));
        ASSERT_TRUE(activate(defaultsWindow_));
    }

    // Maps a window key to its widget; a misspelt key lands on the defaults window rather than
    // failing.
    QWidget* window(const std::string& name) const
    {
        if (name == "Form1")
            return mainWindow_.get();
        return name == "Form2" ? static_cast<QWidget*>(dividendWindow_) : defaultsWindow_;
    }

    // Case-sensitive prefix test that keeps only controls named in the layouts; children with
    // other names, including unnamed ones, are ignored by the set comparison.
    static bool isLayoutName(const QString& name)
    {
        return name.startsWith(QLatin1String("cx")) || name.startsWith(QLatin1String("Edit"))
               || name.startsWith(QLatin1String("Panel"));
    }

    // Filled in by SetUp from the main window's accessors; the fixture only points at these
    // windows.
    QWidget* dividendWindow_ = nullptr;
    QWidget* defaultsWindow_ = nullptr;
};

// Equal size, minimum and maximum together mean the user cannot resize the window; Form1's
// rightmost box, cxButton3 at 608 + 97 = 705, lies inside its width of 714.
TEST_F(WindowLayoutTest, ClientAreasHaveTheirFixedSizes)
{
    const struct {
        const char* window;
        QSize size;
    } cases[] = {{"Form1", {714, 503}}, {"Form2", {664, 349}}, {"Form3", {530, 235}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(window(c.window)->size(), c.size);
        EXPECT_EQ(window(c.window)->minimumSize(), c.size);
        EXPECT_EQ(window(c.window)->maximumSize(), c.size);
    }
}

// Checks each kBoxes row by name, position, size and direct parent.
TEST_F(WindowLayoutTest, EveryControlSitsInItsBoxOnItsParent)
{
    for (const Box& expected : kBoxes) {
        SCOPED_TRACE(std::string(expected.window) + "." + expected.name);
        // findChild searches recursively, so controls inside a panel are found from the window;
        // ASSERT_NE ends the test at the first name that is not there.
        const QWidget* control = window(expected.window)->findChild<QWidget*>(QLatin1String(expected.name));
        ASSERT_NE(control, nullptr);
        // geometry() is relative to the parent widget, matching the coordinates in the table.
        const QRect g = control->geometry();
        EXPECT_EQ((std::array<int, 4>{g.x(), g.y(), g.width(), g.height()}), expected.box);
        // A control found inside a window always has a parent, so parentWidget() is not null here.
        EXPECT_EQ(control->parentWidget()->objectName().toStdString(), expected.parent);
    }
}

// Set equality fails both on a layout control absent from the window and on an extra one present
// in it.
TEST_F(WindowLayoutTest, WindowsHoldNoControlsBeyondTheirLayouts)
{
    for (const char* name : {"Form1", "Form2", "Form3"}) {
        SCOPED_TRACE(name);
        std::set<std::string> expected;
        for (const Box& box : kBoxes)
            if (std::string(box.window) == name)
                expected.insert(box.name);
        std::set<std::string> actual;
        // findChildren is recursive, so panels and the controls inside them are all counted, which
        // is why isLayoutName also accepts Panel names.
        for (const QWidget* child : window(name)->findChildren<QWidget*>())
            if (isLayoutName(child->objectName()))
                actual.insert(child->objectName().toStdString());
        EXPECT_EQ(actual, expected);
    }
}

// Checks every kCaptions row against the control's text, then each window's title from kTitles.
TEST_F(WindowLayoutTest, CaptionsAndTitlesAreExact)
{
    for (const Caption& expected : kCaptions) {
        SCOPED_TRACE(std::string(expected.window) + "." + expected.name);
        const QWidget* control = window(expected.window)->findChild<QWidget*>(QLatin1String(expected.name));
        ASSERT_NE(control, nullptr);
        // A control that is neither a label nor a button leaves this empty, so its row could only
        // match an empty caption.
        QString text;
        // Radio buttons and push buttons are both QAbstractButton, so one branch serves both
        // kinds.
        if (auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        EXPECT_EQ(text.toStdString(), expected.text);
    }
    // std::map iterates in key order, so Form1, Form2, Form3; the streamed name labels any
    // failure.
    for (const auto& [name, title] : kTitles)
        EXPECT_EQ(window(name)->windowTitle().toStdString(), title) << name;
}

// Masks the window flags with the four title-bar button hints and compares the remainder exactly.
TEST_F(WindowLayoutTest, TitleBarsCarryExactlyTheirButtons)
{
    // The only bits the comparison looks at; other window flags may differ freely.
    const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                    | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    const struct {
        const char* window;
        Qt::WindowFlags shown;
    } cases[] = {
        {"Form1", buttons},
        {"Form2", {}},
        {"Form3", Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const Qt::WindowFlags flags = window(c.window)->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::Window));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        // For Form3, flags & buttons must equal SystemMenu | Close; an added minimize hint sets
        // one more bit and fails. The casts compare the masks as plain integers.
        EXPECT_EQ(static_cast<int>(flags & buttons), static_cast<int>(c.shown));
    }
}

// Checks every QPushButton in each window, found recursively, for both the default and the
// auto-default property.
TEST_F(WindowLayoutTest, NoButtonIsADefaultButton)
{
    for (const char* name : {"Form1", "Form2", "Form3"})
        for (const QPushButton* button : window(name)->findChildren<QPushButton*>()) {
            SCOPED_TRACE(std::string(name) + "." + button->objectName().toStdString());
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
}

// As in the clerk's old system, Enter and Return press the button that has
// the focus, as Space does.
TEST_F(WindowLayoutTest, EnterPressesTheFocusedButton)
{
    // Check i goes with cases[i] below, so both arrays must keep the same order.
    const std::function<bool()> pressed[] = {
        // The defaults window's save: the file takes the new name.
        [this] { return ProfileLine(profilePath_).starts_with(",Enter Co,"); },
        // The main window's clear: the payee's name goes.
        [this] { return control<QLineEdit>(mainWindow_.get(), "Edit1")->text().isEmpty(); },
        // The dividend window's back button: the main window is usable again.
        [this] { return mainWindow_->isEnabled() && dividendWindow_->isHidden(); },
    };
    // Each case names the window, the button to focus and the key pressed on it.
    const struct {
        const char* name;
        QWidget* window;
        const char* button;
        Qt::Key key;
    } cases[] = {
        {"defaults window, Return", defaultsWindow_, "cxButton2", Qt::Key_Return},
        {"main window, keypad Enter", mainWindow_.get(), "cxButton4", Qt::Key_Enter},
        {"dividend window, Return", dividendWindow_, "cxButton1", Qt::Key_Return},
    };
    // Showing the dividend window and disabling the main window sets up the state that the third
    // check looks for being undone.
    dividendWindow_->show();
    mainWindow_->setEnabled(false);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The main window is enabled only for its own case, and Edit1 gets text first so that
        // clearing has something to remove; an empty field would pass without any press.
        if (cases[i].window == mainWindow_.get()) {
            mainWindow_->setEnabled(true);
            type(mainWindow_.get(), "Edit1", QStringLiteral("payee"));
        }
        // The first case is the defaults window; the name is replaced so that saving writes a name
        // the check can recognise.
        if (i == 0)
            retype(defaultsWindow_, "cxTextEdit1", QStringLiteral("Enter Co"));
        // focusEditor gives the button focus; the ASSERT stops the case if it did not take it,
        // since a key sent elsewhere proves nothing.
        QWidget* button = focusEditor(cases[i].window, cases[i].button);
        ASSERT_TRUE(button->hasFocus());
        // Keypad Enter is sent with KeypadModifier, as a real keypad key arrives; Return is sent
        // with none.
        QTest::keyClick(button, cases[i].key, cases[i].key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(pressed[i]());
        // Disabling the main window again after its case means the dividend case's check can only
        // pass if the back button enables it.
        if (cases[i].window == mainWindow_.get())
            mainWindow_->setEnabled(false);
    }
}

// Every captioned control must use the family of WindowFont() and its text must fit its width.
TEST_F(WindowLayoutTest, EveryTextIsDrawnInTheWindowFontAndFitsItsBox)
{
    const QString family = WindowFont().family();
    for (const Caption& expected : kCaptions) {
        SCOPED_TRACE(std::string(expected.window) + "." + expected.name);
        const QWidget* control = window(expected.window)->findChild<QWidget*>(QLatin1String(expected.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->font().family(), family);
        if (auto* button = qobject_cast<const QPushButton*>(control)) {
            // initFrom takes the button's rectangle, state and style settings, so the contents
            // rectangle is the one for this button.
            QStyleOptionButton option;
            option.initFrom(button);
            // The contents rectangle is the width left inside the button after the style's frame
            // and margins.
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // An icon, when present, takes its width plus a 4-pixel gap ahead of the text; none
            // adds nothing.
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            // The text's advance in the button's own font metrics must fit; Form1's cxButton1 must
            // hold its caption within what the style leaves of 329 pixels.
            EXPECT_LE(icon + button->fontMetrics().horizontalAdvance(button->text()), room.width());
        } else {
            // Other controls must be at least as wide as their size hint, so a label never asks
            // for more room than its box.
            EXPECT_LE(control->sizeHint().width(), control->width());
        }
    }
}

// The window-wide keyboard order; each group of radio buttons is one stop,
// its selected button, or before any is selected its first in the order.
std::string joined(const std::vector<std::string>& names)
{
    // Space-separated so that a failing comparison prints two readable orders; an empty list gives
    // an empty string.
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Records the name at each of steps stops and presses Tab after each, so the result starts at
// first and, with one step more than the cycle, ends on first again.
std::string tabWalk(QWidget* window, QWidget* first, int steps)
{
    std::vector<std::string> names;
    // TabFocusReason makes the starting focus behave as if reached by Tab.
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // Focus may sit in an inner child without a layout name, so the walk climbs to the nearest
        // cx or Edit ancestor and stops at the window itself.
        while (focus && focus != window && !focus->objectName().startsWith(QLatin1String("cx"))
               && !focus->objectName().startsWith(QLatin1String("Edit")))
            focus = focus->parentWidget();
        names.push_back(focus ? focus->objectName().toStdString() : "<none>");
        // The key goes to whatever holds focus now, so each Tab continues from the last stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return joined(names);
}

// The 28 stops before the radio groups: the date, book and run numbers, the four payee fields,
// then each income row by date, amount and tax, with cxButton1 before row 05 and each description
// before its row.
const std::vector<std::string> kMainOrderHead = {
    "cxDateOut",  "cxBookNo",      "cxRunNo",       "Edit1",      "Edit2",         "Edit3",         "Edit4",
    "cxDate01",   "cxAmount01",    "cxTaxAmount01", "cxDate02",   "cxAmount02",    "cxTaxAmount02", "cxDate03",
    "cxAmount03", "cxTaxAmount03", "cxDate04",      "cxAmount04", "cxTaxAmount04", "cxButton1",     "cxDesp05",
    "cxDate05",   "cxAmount05",    "cxTaxAmount05", "cxDesp06",   "cxDate06",      "cxAmount06",    "cxTaxAmount06",
};

// Walks the main window's Tab cycle for three selection states of its two radio groups.
TEST_F(WindowLayoutTest, MainWindowKeyboardOrderStopsOnceInEachGroupOfRadioButtons)
{
    // The other windows are hidden and the main window enabled, so the main window can take focus.
    dividendWindow_->hide();
    defaultsWindow_->hide();
    mainWindow_->setEnabled(true);
    ASSERT_TRUE(activate(mainWindow_.get()));

    // The cases run in sequence on the same windows, so each click adds to the selections left by
    // the previous case.
    const struct {
        const char* name;
        std::vector<const char*> selected;
        // The first stop is Panel4's group, before the return forms group, though the forms sit
        // higher on screen (y 188 against Panel4's 428); with nothing selected the stops are
        // cxRadioButton2 and cxTaxType02.
        std::vector<std::string> middle; // between the income rows and the command buttons
    } cases[] = {
        {"none selected", {}, {"cxRadioButton2", "cxTextEdit3", "cxTaxType02"}},
        {"one of each group", {"cxRadioButton4", "cxTaxType05"}, {"cxRadioButton4", "cxTextEdit3", "cxTaxType05"}},
        {"first of each group", {"cxRadioButton1", "cxTaxType01"}, {"cxRadioButton1", "cxTextEdit3", "cxTaxType01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* radio : c.selected)
            control<QRadioButton>(mainWindow_.get(), radio)->click();
        std::vector<std::string> expected = kMainOrderHead;
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        // The four command buttons end the cycle, and cxDateOut after them shows the walk wraps to
        // the start.
        for (const char* button : {"cxButton5", "cxButton2", "cxButton4", "cxButton3", "cxDateOut"})
            expected.push_back(button);
        QWidget* first = control(mainWindow_.get(), "cxDateOut");
        // 28 + 3 + 5 = 36 steps, one per expected name.
        EXPECT_EQ(tabWalk(mainWindow_.get(), first, static_cast<int>(expected.size())), joined(expected));
    }
}

// Inside a group the arrows move from button to button in their places on
// the screen; before one is selected they only move, after it they select.
TEST_F(WindowLayoutTest, ArrowsMoveInsideAGroupOfRadioButtons)
{
    // Same preparation as the Tab-order test, so the main window is active and enabled.
    dividendWindow_->hide();
    defaultsWindow_->hide();
    mainWindow_->setEnabled(true);
    ASSERT_TRUE(activate(mainWindow_.get()));
    // Returns the object name of the focused widget as is, with no climbing to a named ancestor.
    const auto focused = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string("<none>");
    };
    // Joins the checked buttons among the first count names, in list order; "" when none is
    // checked.
    const auto selected = [this](const char* const* names, int count) {
        std::string on;
        for (int i = 0; i < count; ++i)
            if (control<QRadioButton>(mainWindow_.get(), names[i])->isChecked())
                on += (on.empty() ? "" : " ") + std::string(names[i]);
        return on;
    };
    const char* const forms[] = {"cxTaxType01", "cxTaxType02", "cxTaxType03", "cxTaxType04",
                                 "cxTaxType05", "cxTaxType06", "cxTaxType07"};

    // Shift+Tab from the command buttons reaches the return forms' entry.
    control(mainWindow_.get(), "cxButton5")->setFocus(Qt::TabFocusReason);
    // This relies on a fresh fixture: with no form selected, Shift+Tab lands on cxTaxType02, the
    // group's stop before any selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ("cxTaxType02", focused());
    // Each step starts from where the previous one left focus, so the order of the rows matters.
    const struct {
        const char* name;
        Qt::Key key;
        const char* focus;
        const char* selection;
    } steps[] = {
        {"right, nothing selected", Qt::Key_Right, "cxTaxType03", ""},
        {"left", Qt::Key_Left, "cxTaxType02", ""},
        {"left to the first", Qt::Key_Left, "cxTaxType01", ""},
        {"space selects", Qt::Key_Space, "cxTaxType01", "cxTaxType01"},
        {"right selects as it moves", Qt::Key_Right, "cxTaxType02", "cxTaxType02"},
        {"Tab leaves the group", Qt::Key_Tab, "cxButton5", "cxTaxType02"},
    };
    // Right and Left change focus without checking anything until Space checks cxTaxType01; from
    // then on Right moves to cxTaxType02 and checks it, and Tab keeps that selection.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(step.focus, focused());
        // 7 is the number of names in forms.
        EXPECT_EQ(step.selection, selected(forms, 7));
    }
}

// Builds the expected Tab cycles of the dividend and defaults windows and walks each one.
TEST_F(WindowLayoutTest, DividendAndDefaultsWindowsKeyboardOrder)
{
    std::vector<std::string> dividend;
    // Nine rows of three fields each, with cxDesp7 before row 08 and cxDesp8 before row 13: 27 + 2
    // = 29 names.
    for (const char* row : {"05", "06", "07", "08", "09", "10", "11", "12", "13"}) {
        if (std::string(row) == "08")
            dividend.push_back("cxDesp7");
        if (std::string(row) == "13")
            dividend.push_back("cxDesp8");
        for (const char* prefix : {"cxDate", "cxAmount", "cxTaxAmount"})
            dividend.push_back(std::string(prefix) + row);
    }
    // The back button closes the cycle and cxDate05 after it shows the wrap, 31 steps in all.
    dividend.push_back("cxButton1");
    dividend.push_back("cxDate05");
    // The defaults cycle is eight stops plus cxTextEdit1 again for the wrap.
    const std::vector<std::string> defaults = {"cxTextEdit1", "cxTextEdit2", "cxTaxNo",   "cxIdNo",     "cxBookNo",
                                               "cxRunNo",     "cxButton1",   "cxButton2", "cxTextEdit1"};
    const struct {
        QWidget* window;
        const char* first;
        std::vector<std::string> order;
    } cases[] = {{dividendWindow_, "cxDate05", dividend}, {defaultsWindow_, "cxTextEdit1", defaults}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        // Each window is activated before its walk, because tabWalk reads the application's focus
        // widget.
        ASSERT_TRUE(activate(c.window));
        EXPECT_EQ(tabWalk(c.window, control(c.window, c.first), static_cast<int>(c.order.size())), joined(c.order));
    }
}

// Needs no windows, so a plain TEST; checks the slot table on its own.
TEST(SlotTable, EveryWindowRowFeedsExactlyOneSlot)
{
    // The key pairs window and suffix because suffixes repeat across windows; emplace returns
    // false on a second identical pair.
    std::set<std::pair<EntryWindow, std::string>> rows;
    for (const SlotInfo& s : kSlotTable)
        EXPECT_TRUE(rows.emplace(s.window, IncomeRowSuffix(s.number)).second) << "slot " << s.number;
    // The main window's rows 05 and 06 are slots 14 and 15; the dividend window's are 05 and 06.
    EXPECT_EQ(slotInfo(14).window, EntryWindow::Main);
    // EXPECT_STREQ compares the characters, not the pointers.
    EXPECT_STREQ(IncomeRowSuffix(14), "05");
    EXPECT_EQ(slotInfo(5).window, EntryWindow::Dividend);
    EXPECT_STREQ(IncomeRowSuffix(5), "05");
    // Each number from 1 to kSlotCount must look up the slot with that number, so the numbering
    // starts at 1 and has no gaps.
    for (int n = 1; n <= kSlotCount; ++n)
        EXPECT_EQ(slotInfo(n).number, n);
}

} // namespace
} // namespace mervane::testing
