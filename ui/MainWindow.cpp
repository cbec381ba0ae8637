#include "ui/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>
#include <QWindow>

#include "amounts/AmountText.h"
#include "model/Companies.h"
#include "model/CompanyProfileFile.h"
#include "model/Dates.h"
#include "model/Error.h"
#include "model/ProfileReading.h"
#include "page/Elements.h"
#include "page/PageFill.h"
#include "ui/AmountEdit.h"
#include "ui/CheckDigitWarning.h"
#include "ui/CompanyChooser.h"
#include "ui/DateEdit.h"
#include "ui/DefaultsWindow.h"
#include "ui/DividendWindow.h"
#include "ui/ErrorBox.h"
#include "ui/FitWarning.h"
#include "ui/Icons.h"
#include "ui/PrintPreview.h"
#include "ui/QuestionBox.h"
#include "ui/RegisterWindow.h"
#include "ui/ReturnWindow.h"
#include "ui/SpinEdit.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"
#include "workflow/LocaleSettings.h"
#include "workflow/MonthlyReturn.h"

namespace mervane {

namespace {

using K = ControlKind;

// Panels come first: the spin edits and the return-form buttons lie on the
// window inside the panels' strips and must paint over them.
constexpr ControlRow kControls[] = {
    {"Panel5", K::Panel, nullptr, 8, 56, 697, 41, 0},
    {"Panel3", K::Panel, nullptr, 8, 95, 697, 83, 3},
    {"Panel1", K::Panel, nullptr, 8, 176, 697, 33, 4},
    {"Panel2", K::Panel, nullptr, 8, 207, 697, 223, 5},
    {"Panel4", K::Panel, nullptr, 8, 428, 697, 31, 6},

    {"cxLabel11", K::Label, nullptr, 12, 36, 84, 17, -1, "ชื่อผู้ประกอบการ"},
    {"cxLabel13", K::Label, nullptr, 102, 36, 355, 17, -1},

    {"cxLabel5", K::Label, "Panel5", 35, 13, 111, 17, -1, "วันที่ออกหนังสือรับรอง"},
    {"cxDateOut", K::Date, "Panel5", 160, 12, 105, 21, 0, "", nullptr, kHCentre | kVCentre},
    {"cxLabel8", K::Label, "Panel5", 420, 13, 34, 17, -1, "เล่มที่"},
    {"cxLabel9", K::Label, "Panel5", 552, 13, 34, 17, -1, "เลขที่"},
    {"cxBookNo", K::Spin, nullptr, 472, 67, 81, 21, 1},
    {"cxRunNo", K::Spin, nullptr, 600, 67, 81, 21, 2},

    {"cxLabel22", K::Label, "Panel3", 32, 8, 116, 17, -1, "ชื่อผู้ถูกหักภาษี ณ ที่จ่าย"},
    {"Edit1", K::TextEdit, "Panel3", 160, 8, 465, 21, 4},
    {"cxLabel23", K::Label, "Panel3", 64, 32, 83, 17, -1, "ที่อยู่ผู้ถูกหักภาษี"},
    {"Edit2", K::TextEdit, "Panel3", 160, 32, 465, 21, 5},
    {"cxLabel24", K::Label, "Panel3", 40, 56, 110, 17, -1, "เลขประจำตัวผู้เสียภาษี"},
    {"Edit3", K::TextEdit, "Panel3", 160, 56, 193, 21, 6},
    {"cxLabel25", K::Label, "Panel3", 360, 56, 88, 17, -1, "เลขบัตรประชาชน"},
    {"Edit4", K::TextEdit, "Panel3", 464, 56, 161, 21, 7},

    {"cxLabel7", K::Label, "Panel1", 16, 8, 135, 17, -1, "ประเภทการหักภาษี ณ ที่จ่าย"},
    {"cxTaxType01", K::Radio, nullptr, 168, 188, 65, 17, 10, kReturnFormNames[0]},
    {"cxTaxType02", K::Radio, nullptr, 235, 188, 97, 17, 8, kReturnFormNames[1]},
    {"cxTaxType03", K::Radio, nullptr, 337, 188, 57, 17, 9, kReturnFormNames[2]},
    {"cxTaxType04", K::Radio, nullptr, 402, 188, 65, 17, 13, kReturnFormNames[3]},
    {"cxTaxType05", K::Radio, nullptr, 472, 188, 65, 17, 11, kReturnFormNames[4]},
    {"cxTaxType06", K::Radio, nullptr, 542, 188, 65, 17, 12, kReturnFormNames[5]},
    {"cxTaxType07", K::Radio, nullptr, 621, 188, 65, 17, 14, kReturnFormNames[6]},

    // The heading's runs of spaces put its four titles over the columns.
    {"cxLabel6", K::Label, "Panel2", 56, 8, 625, 17, -1,
     "ประเภทเงินได้พึงประเมินที่จ่าย                                                             ว/ด/ป ที่จ่าย                   "
     "  จำนวนเงิน                     ภาษีที่หักไว้"},
    {"cxLabel1", K::Label, "Panel2", 16, 26, 242, 17, -1, "1. เงินเดือน ค่าจ้าง เบี้ยเลี้ยง โบนัส ตามมาตร 40 (1)"},
    {"cxDate01", K::Date, "Panel2", 352, 24, 105, 21, 5, "", nullptr, kHCentre | kVCentre},
    {"cxAmount01", K::AmountField, "Panel2", 464, 24, 121, 21, 6},
    {"cxTaxAmount01", K::AmountField, "Panel2", 592, 24, 89, 21, 7},
    {"cxLabel2", K::Label, "Panel2", 16, 50, 237, 17, -1, "2. ค่าธรรมเนียม ค่านายหน้า ฯลฯ ตามมาตรา 40 (2)"},
    {"cxDate02", K::Date, "Panel2", 352, 48, 105, 21, 8, "", nullptr, kHCentre},
    {"cxAmount02", K::AmountField, "Panel2", 464, 48, 121, 21, 9},
    {"cxTaxAmount02", K::AmountField, "Panel2", 592, 48, 89, 21, 10},
    {"cxLabel3", K::Label, "Panel2", 16, 76, 192, 17, -1, "3. ค่าแห่งลิขสิทธิ์ ฯลฯ ตามมาตรา 40 (3)"},
    {"cxDate03", K::Date, "Panel2", 352, 74, 105, 21, 11, "", nullptr, kHCentre},
    {"cxAmount03", K::AmountField, "Panel2", 464, 74, 121, 21, 12, "", nullptr, kVCentre},
    {"cxTaxAmount03", K::AmountField, "Panel2", 592, 74, 89, 21, 13},
    {"cxLabel4", K::Label, "Panel2", 16, 102, 200, 17, -1, "4. (ก) ดอกเบี้ย ฯลฯ ตามมาตรา 40 (4) (ก)"},
    {"cxDate04", K::Date, "Panel2", 352, 100, 105, 21, 14, "", nullptr, kHCentre},
    {"cxAmount04", K::AmountField, "Panel2", 464, 100, 121, 21, 15, "", nullptr, kVCentre},
    {"cxTaxAmount04", K::AmountField, "Panel2", 592, 100, 89, 21, 16},
    {"cxLabel12", K::Label, "Panel2", 28, 128, 257, 17, -1, "(ข) เงินปันผล ส่วนแบ่งกำไร ฯลฯ ตามมาตรา 40 (4) (ข)"},
    {"cxButton1", K::Button, "Panel2", 352, 125, 329, 23, 17, "บันทึกรายละเอียด ประเภทเงินได้ตามมาตรา 40 (4) (ข)"},
    {"cxLabel19", K::Label, "Panel2", 16, 154, 335, 17, -1,
     "5. การจ่ายเงินได้ที่ต้องหักภาษี ณ ที่จ่าย ตามคำสั่งในมาตรา 3 เตรส (ระบุ)"},
    {"cxDesp05", K::TextEdit, "Panel2", 32, 171, 313, 21, 18},
    {"cxDate05", K::Date, "Panel2", 352, 152, 105, 21, 19, "", nullptr, kHCentre | kVCentre},
    {"cxAmount05", K::AmountField, "Panel2", 464, 152, 121, 21, 20},
    {"cxTaxAmount05", K::AmountField, "Panel2", 592, 152, 89, 21, 21},
    {"cxLabel20", K::Label, "Panel2", 16, 197, 68, 17, -1, "6. อื่นๆ (ระบุ)"},
    {"cxDesp06", K::TextEdit, "Panel2", 88, 195, 257, 21, 22},
    {"cxDate06", K::Date, "Panel2", 352, 195, 105, 21, 24, "", nullptr, kHCentre | kVCentre},
    {"cxAmount06", K::AmountField, "Panel2", 464, 195, 121, 21, 26},
    {"cxTaxAmount06", K::AmountField, "Panel2", 592, 195, 89, 21, 28},

    {"cxLabel21", K::Label, "Panel4", 16, 8, 51, 17, -1, "ผู้จ่ายเงิน"},
    {"cxRadioButton1", K::Radio, "Panel4", 88, 8, 89, 17, 4, "หัก ณ ที่จ่าย"},
    {"cxRadioButton2", K::Radio, "Panel4", 184, 8, 105, 17, 1, "ออกให้ตลอดไป"},
    {"cxRadioButton3", K::Radio, "Panel4", 304, 8, 105, 17, 2, "ออกให้ครั้งเดียว"},
    {"cxRadioButton4", K::Radio, "Panel4", 424, 8, 73, 17, 3, "อื่นๆ (ระบุ)"},
    {"cxTextEdit3", K::TextEdit, "Panel4", 504, 5, 177, 21, 5},

    {"cxLabel14", K::Label, nullptr, 104, 463, 95, 17, -1, "Version 0.8 (Beta)"},
    {"cxLabel10", K::Label, nullptr, 67, 478, 187, 17, -1, "หนังสือรับรองการหักภาษี ณ ที่จ่าย"},
    {"cxButton5", K::Button, nullptr, 296, 462, 97, 33, 15, "ตั้งค่าเริ่มต้น", "gear"},
    {"cxButton2", K::Button, nullptr, 400, 462, 97, 33, 16, "พิมพ์รายงาน", "printer"},
    {"cxButton4", K::Button, nullptr, 504, 462, 97, 33, 17, "ล้างจอภาพ", "refresh"},
    {"cxButton3", K::Button, nullptr, 608, 461, 97, 33, 18, "จบการทำงาน", "exit"},

    // Never shown; kept so that the window holds every control of its layout.
    {"cxTempValue", K::AmountField, nullptr, 508, 12, 89, 21, 7, "", nullptr, kNoThousands | kHidden},
};

std::string lineText(const QLineEdit* edit) { return edit->text().toStdString(); }

// Checks the button of `number` (1 based) in a group, or none for 0; an
// exclusive group lets go of its checked button only while not exclusive.
template <std::size_t N>
void checkButton(const std::array<QRadioButton*, N>& buttons, int number)
{
    for (std::size_t i = 0; i < N; ++i) {
        const bool on = number == static_cast<int>(i) + 1;
        if (buttons[i]->isChecked() == on)
            continue;
        QButtonGroup* group = buttons[i]->group();
        const bool exclusive = group && group->exclusive();
        if (exclusive && !on)
            group->setExclusive(false);
        buttons[i]->setChecked(on);
        if (exclusive && !on)
            group->setExclusive(true);
    }
}

// Once the window is on screen: the draft is in the register, whose opening
// checks the whole file.
constexpr int kDraftOfferDelayMs = 300;

bool hasDividendLines(const Certificate& certificate)
{
    for (const SlotInfo& info : kSlotTable)
        if (info.window == EntryWindow::Dividend && certificate.slot(info.number) != IncomeSlot{})
            return true;
    return false;
}

// Signs beside the fields whose text may be too long for its place on the
// page, in room the layout leaves free: right of the payee's fields, as the
// citizen number's, and of the condition's text; left of line 6's caption,
// since its field has none beside it.
void addFitWarnings(const QWidget* window)
{
    const struct {
        const char* field;
        const char* element;
        const char* panel;
        QRect place;
        const char* name;
    } signs[] = {
        {"Edit1", element::kPayeeName, "Panel3", QRect(631, 11, 16, 16), "payeeNameFitWarning"},
        {"Edit2", element::kPayeeAddress, "Panel3", QRect(631, 35, 16, 16), "payeeAddressFitWarning"},
        {"cxTextEdit3", element::kConditionText, "Panel4", QRect(682, 8, 14, 14), "conditionTextFitWarning"},
        {"cxDesp06", element::kDesp15, "Panel2", QRect(1, 199, 14, 14), "desp06FitWarning"},
    };
    for (const auto& sign : signs) {
        auto* warning =
            new FitWarning(Child<QLineEdit>(window, sign.field), sign.element, Child<QWidget>(window, sign.panel));
        warning->setObjectName(QString::fromLatin1(sign.name));
        warning->setGeometry(sign.place);
    }
}

} // namespace

MainWindow::MainWindow(const std::string& profileLocation)
    : profileLocation_(profileLocation.empty() ? DefaultProfilePath() : profileLocation),
      printWorkflow_(
          page_, state_, SystemFillSettings, [this] { saveCompanyProfile(); },
          [this]() -> CertificateRegister& { return certificateRegister(); }, [this] { takeRecorded(); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Mervane"));
    printWorkflow_.setNumbersFromServer([] { return IsServerRegister(ChosenRegister()); });
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowIcon(MervaneIcon("app"));
    setFont(WindowFont());
    setFixedSize(714, 503);
    BuildControls(this, kControls);
    ApplyTabOrder(this, kControls);
    bindControls();
    connectCommands();
    addRegisterControls();
    addDraftControls();
    addFitWarnings(this);

    CentreWindow(this, nullptr);
    // Clicks reach the window's native side also while the widgets are
    // disabled (eventFilter).
    winId();
    if (QWindow* native = windowHandle())
        native->installEventFilter(this);
    loadAtStart();
    QTimer::singleShot(kDraftOfferDelayMs, this, &MainWindow::offerDraft);
}

MainWindow::~MainWindow()
{
    // A program ended without closing its window keeps the last keys too.
    if (draftTimer_->isActive())
        syncDraft();
    // The other windows are top-levels of their own, so that disabling this
    // one leaves them usable; they end with it.
    for (const QPointer<DefaultsWindow>& defaults : defaultsWindows_)
        delete defaults.data();
    delete dividendWindow_;
    delete companyChooser_;
    delete returnWindow_;   // before the register it reads
    delete registerWindow_; // before the register it lists
}

void MainWindow::addRegisterControls()
{
    // Additions to the window's layout, in room it leaves free: no box of the
    // layout moves. The button is no tab stop, so that the keyboard order
    // stays the layout's; F3 is its key.
    registerButton_ = new QPushButton(QStringLiteral("ทะเบียน (F3)"), this);
    registerButton_->setObjectName(QStringLiteral("registerButton"));
    registerButton_->setGeometry(584, 29, 121, 25);
    registerButton_->setFocusPolicy(Qt::NoFocus);
    registerButton_->setAutoDefault(false);
    registerButton_->setDefault(false);
    registerButton_->setToolTip(QStringLiteral("ทะเบียนหนังสือรับรองที่ออกแล้ว"));
    connect(registerButton_, &QPushButton::clicked, this, &MainWindow::openRegisterWindow);
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, &MainWindow::openRegisterWindow);

    // The window's top left corner is free above the company's name; F4 is
    // the button's key, as F3 the register's.
    returnButton_ = new QPushButton(QStringLiteral("ยื่นแบบ ภ.ง.ด.3/53 (F4)"), this);
    returnButton_->setObjectName(QStringLiteral("returnButton"));
    returnButton_->setGeometry(8, 4, std::max(150, returnButton_->sizeHint().width()), 25);
    returnButton_->setFocusPolicy(Qt::NoFocus);
    returnButton_->setAutoDefault(false);
    returnButton_->setDefault(false);
    returnButton_->setToolTip(QStringLiteral("แบบ ภ.ง.ด.3 และ ภ.ง.ด.53 ประจำเดือน จากหนังสือรับรองในทะเบียน"));
    connect(returnButton_, &QPushButton::clicked, this, &MainWindow::openReturnWindow);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &MainWindow::openReturnWindow);

    // The bottom left corner is free beside the version's caption. The
    // company's name shows above the fields, so the button needs no more
    // than a word.
    companyButton_ = new QPushButton(QStringLiteral("บริษัท"), this);
    companyButton_->setObjectName(QStringLiteral("companyButton"));
    companyButton_->setGeometry(8, 466, 56, 25);
    companyButton_->setFocusPolicy(Qt::NoFocus);
    companyButton_->setAutoDefault(false);
    companyButton_->setDefault(false);
    companyButton_->setToolTip(QStringLiteral("เลือกบริษัทที่ออกหนังสือรับรอง หรือเพิ่มบริษัท"));
    connect(companyButton_, &QPushButton::clicked, this, &MainWindow::openCompanyChooser);

    // The tax number's row has no room right of its field; its sign stands
    // before the caption, the citizen number's after its field.
    auto* panel = Child<QWidget>(this, "Panel3");
    payeeTaxNoWarning_ = new CheckDigitWarning(payeeTaxNo_, panel, false);
    payeeTaxNoWarning_->setObjectName(QStringLiteral("payeeTaxNoWarning"));
    payeeTaxNoWarning_->setGeometry(20, 59, 16, 16);
    payeeIdNoWarning_ = new CheckDigitWarning(payeeIdNo_, panel, false);
    payeeIdNoWarning_->setObjectName(QStringLiteral("payeeIdNoWarning"));
    payeeIdNoWarning_->setGeometry(631, 59, 16, 16);

    payeeCompleter_ = new QCompleter(new QStringListModel(this), this);
    payeeCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
    payeeCompleter_->setFilterMode(Qt::MatchContains);
    payeeCompleter_->setCompletionMode(QCompleter::PopupCompletion);
    payeeName_->setCompleter(payeeCompleter_);
    connect(payeeCompleter_, qOverload<const QString&>(&QCompleter::activated), this, &MainWindow::takeKnownPayee);
    // The names come from the register when the clerk first reaches the
    // field, not at start-up, which stays as quick as it was.
    payeeName_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == payeeName_ && event->type() == QEvent::FocusIn && !payeesLoaded_)
        loadKnownPayees();
    // A window manager may minimise the dividend window alone and leave this
    // one active, so that a click on it changes no activation: the click
    // itself brings the dividend window back, which the clerk is waiting on.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && !isEnabled() && dividendWindow_
        && dividendWindow_->isVisible())
        dividendWindow_->bringToFront();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::loadKnownPayees()
{
    // Completion is a help, not a step of any command: a register that cannot
    // be read leaves the list as it was, and the print reports the register.
    try {
        knownPayees_ = certificateRegister().payees({}, 0, payerNumber());
    } catch (const Error&) {
        return;
    }
    payeesLoaded_ = true;
    QStringList names;
    names.reserve(static_cast<qsizetype>(knownPayees_.size()));
    for (const KnownPayee& payee : knownPayees_)
        names.append(QString::fromStdString(payee.name));
    static_cast<QStringListModel*>(payeeCompleter_->model())->setStringList(names);
}

void MainWindow::takeKnownPayee(const QString& name)
{
    const std::string chosen = name.toStdString();
    for (const KnownPayee& payee : knownPayees_)
        if (payee.name == chosen) {
            payeeAddress_->setText(QString::fromStdString(payee.address));
            payeeTaxNo_->setText(QString::fromStdString(payee.taxNo));
            payeeIdNo_->setText(QString::fromStdString(payee.idNo));
            return;
        }
}

void MainWindow::showNextRunNo()
{
    // A server's register is where the numbers come from, and other
    // computers take them too: the clerk sees the one the next print takes.
    try {
        CertificateRegister& reg = certificateRegister();
        if (reg.isServer())
            runNo_->setValue(reg.nextRunNo(state_.Profile.TaxNo, bookNo_->valueOrZero(), runNo_->valueOrZero()));
    } catch (const Error&) {
        // The print reports a register out of reach.
    }
}

CertificateRegister& MainWindow::certificateRegister()
{
    if (!register_)
        register_ = std::make_unique<CertificateRegister>(ChosenRegister());
    return *register_;
}

void MainWindow::bindControls()
{
    companyNameLabel_ = Child<QLabel>(this, "cxLabel13");
    dateOut_ = Child<DateEdit>(this, "cxDateOut");
    bookNo_ = Child<SpinEdit>(this, "cxBookNo");
    runNo_ = Child<SpinEdit>(this, "cxRunNo");
    payeeName_ = Child<QLineEdit>(this, "Edit1");
    payeeAddress_ = Child<QLineEdit>(this, "Edit2");
    payeeTaxNo_ = Child<QLineEdit>(this, "Edit3");
    payeeIdNo_ = Child<QLineEdit>(this, "Edit4");
    for (std::size_t i = 0; i < taxTypeButtons_.size(); ++i)
        taxTypeButtons_[i] = Child<QRadioButton>(this, "cxTaxType0" + std::to_string(i + 1));
    for (std::size_t i = 0; i < conditionButtons_.size(); ++i)
        conditionButtons_[i] = Child<QRadioButton>(this, "cxRadioButton" + std::to_string(i + 1));
    conditionText_ = Child<QLineEdit>(this, "cxTextEdit3");
    incomeRows_ = BindIncomeRows<EntryWindow::Main>(this);

    dividendButton_ = Child<QPushButton>(this, "cxButton1");
    printButton_ = Child<QPushButton>(this, "cxButton2");
    exitButton_ = Child<QPushButton>(this, "cxButton3");
    clearButton_ = Child<QPushButton>(this, "cxButton4");
    defaultsButton_ = Child<QPushButton>(this, "cxButton5");
}

void MainWindow::connectCommands()
{
    connect(dividendButton_, &QPushButton::clicked, this, &MainWindow::openDividendWindow); // cxButton1
    connect(printButton_, &QPushButton::clicked, this, &MainWindow::printCertificate);      // cxButton2
    connect(exitButton_, &QPushButton::clicked, this, &MainWindow::exitProgram);            // cxButton3
    connect(clearButton_, &QPushButton::clicked, this, &MainWindow::clearEntries);          // cxButton4
    connect(defaultsButton_, &QPushButton::clicked, this, &MainWindow::openDefaultsWindow); // cxButton5

    // The exit button, cxButton3, is the window's cancel button: Esc presses
    // it. An open popup (the payee completion's list, a date's calendar)
    // takes its own Esc: it closes, and the program goes on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        exitButton_->click();
    });
}

QList<DefaultsWindow*> MainWindow::defaultsWindows() const
{
    QList<DefaultsWindow*> open;
    for (const QPointer<DefaultsWindow>& defaults : defaultsWindows_)
        if (defaults)
            open.append(defaults.data());
    return open;
}

bool MainWindow::profileNeverMade() const
{
    const QFileInfo profile(QFile::decodeName(QByteArray::fromStdString(profileLocation_)));
    return !profile.exists() && !QFileInfo::exists(profile.absolutePath());
}

void MainWindow::loadAtStart()
{
    // A new clerk: not even the program's folder is there. Nothing is wrong,
    // so instead of the errors of a missing profile, a word of welcome, once
    // the window shows, and the defaults window to fill in.
    if (profileNeverMade()) {
        state_.ProfilePath = profileLocation_;
        page_.reset();
        state_.DividendLinesExist = false;
        QTimer::singleShot(0, this, &MainWindow::welcome);
        return;
    }
    // A profile that cannot be read is reported, and the window opens with
    // what was applied before the failure.
    RunCommand(this, [this] {
        state_.ProfilePath = profileLocation_;
        loadCompanyProfile();
        page_.reset();
        state_.DividendLinesExist = false;
    });
}

void MainWindow::loadCompanyProfile()
{
    // A line that breaks off part way still changes the fields before the
    // break; the name label waits for a whole line.
    const ProfileReading reading = ReadProfilePartly(state_.ProfilePath);
    CompanyProfile& profile = state_.Profile;
    profile.Name = reading.name.value_or(profile.Name);
    profile.Address = reading.address.value_or(profile.Address);
    profile.TaxNo = reading.taxNo.value_or(profile.TaxNo);
    profile.IdNo = reading.idNo.value_or(profile.IdNo);
    if (reading.bookNo)
        bookNo_->setValue(reading.bookNo);
    if (reading.runNo)
        runNo_->setValue(reading.runNo);
    reading.rethrowFailure();
    companyNameLabel_->setText(QString::fromStdString(profile.Name));
}

void MainWindow::saveCompanyProfile()
{
    WriteProfileFile(state_.ProfilePath,
                     ProfileRecordFields(ProfileRecord{state_.Profile, bookNo_->valueOrZero(), runNo_->valueOrZero()}));
}

void MainWindow::takeSavedProfile(const ProfileRecord& record)
{
    // A new tax number is another payer: the windows that show the current
    // payer's certificates follow it.
    const bool otherPayer = PayerNumberOf(record.profile) != payerNumber();
    state_.Profile = record.profile;
    companyNameLabel_->setText(QString::fromStdString(record.profile.Name));
    bookNo_->setValue(record.bookNo);
    runNo_->setValue(record.runNo);
    if (otherPayer)
        followPayer();
}

void MainWindow::followPayer()
{
    static_cast<QStringListModel*>(payeeCompleter_->model())->setStringList({});
    knownPayees_.clear();
    if (payeesLoaded_)
        loadKnownPayees();
    if (registerWindow_ && registerWindow_->isVisible())
        registerWindow_->refresh();
    if (returnWindow_ && returnWindow_->isVisible())
        returnWindow_->refresh();
}

Certificate MainWindow::readCertificate() const
{
    Certificate certificate;
    certificate.PayeeName = lineText(payeeName_);
    certificate.PayeeAddress = lineText(payeeAddress_);
    certificate.PayeeTaxNo = lineText(payeeTaxNo_);
    certificate.PayeeIdNo = lineText(payeeIdNo_);
    certificate.DateOut = dateOut_->date();
    certificate.BookNo = bookNo_->valueOrZero();
    certificate.RunNo = runNo_->valueOrZero();
    for (std::size_t i = 0; i < taxTypeButtons_.size(); ++i)
        if (taxTypeButtons_[i]->isChecked())
            certificate.TaxType = static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < conditionButtons_.size(); ++i)
        if (conditionButtons_[i]->isChecked())
            certificate.PayerCondition = static_cast<int>(i) + 1;
    certificate.ConditionText = lineText(conditionText_);

    for (const IncomeRowEdits& row : incomeRows_)
        ReadIncomeRow(row, certificate);
    if (dividendWindow_ && state_.DividendLinesExist)
        dividendWindow_->readSlots(certificate);
    return certificate;
}

void MainWindow::showCertificate(const Certificate& certificate)
{
    payeeName_->setText(QString::fromStdString(certificate.PayeeName));
    payeeAddress_->setText(QString::fromStdString(certificate.PayeeAddress));
    payeeTaxNo_->setText(QString::fromStdString(certificate.PayeeTaxNo));
    payeeIdNo_->setText(QString::fromStdString(certificate.PayeeIdNo));
    dateOut_->setDate(certificate.DateOut);
    bookNo_->setValue(certificate.BookNo);
    runNo_->setValue(certificate.RunNo);
    checkButton(taxTypeButtons_, certificate.TaxType);
    checkButton(conditionButtons_, certificate.PayerCondition);
    conditionText_->setText(QString::fromStdString(certificate.ConditionText));
    for (const IncomeRowEdits& row : incomeRows_)
        WriteIncomeRow(row, certificate);

    // A certificate printed before the dividend window existed has none of
    // its lines; the window is made only when one is needed, so that the
    // page leaves the dividend descriptions as blank as it did.
    if (!state_.DividendLinesExist && hasDividendLines(certificate))
        makeDividendWindow(false);
    if (state_.DividendLinesExist)
        dividendWindow_->writeSlots(certificate);
}

void MainWindow::makeDividendWindow(bool show)
{
    dividendWindow_ = new DividendWindow(this, show);
    // This window stays disabled while the dividend window shows; however
    // that one goes, this one takes the clerk back, to the button that
    // opened it: disabling the window took the focus off it, and without
    // this the focus would come back to the first field, the date of issue.
    watchEntries(dividendWindow_);
    connect(dividendWindow_, &DividendWindow::closed, this, [this] {
        setEnabled(true);
        dividendButton_->setFocus(Qt::ActiveWindowFocusReason);
        BringToFront(this);
    });
    state_.DividendLinesExist = true;
}

void MainWindow::openDividendWindow()
{
    setEnabled(false);
    if (state_.DividendLinesExist) {
        dividendWindow_->showForEntry();
    } else {
        makeDividendWindow(true);
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A click on this window while the dividend window has it disabled, or
    // its restoring by the window manager, brings the dividend window back
    // in front, also one that the window manager minimised on its own.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled() && dividendWindow_
        && dividendWindow_->isVisible())
        dividendWindow_->bringToFront();
}

namespace {

// The print's questions, asked in message boxes over the main window.
class WindowPrintQuestions : public PrintQuestions {
public:
    WindowPrintQuestions(QWidget* window, SpinEdit* runNo, std::function<void(const Certificate&)> showDates)
        : window_(window), runNo_(runNo), showDates_(std::move(showDates))
    {}

    NumberInUseAnswer numberInUse(const RegisterRow& earlier, const Certificate&, std::int32_t nextFree,
                                  bool replaceable) override
    {
        const FillSettings settings = SystemFillSettings();
        const QString number = QStringLiteral("เล่มที่ %1 เลขที่ %2").arg(earlier.bookNo).arg(earlier.runNo);
        const QString particulars =
            QStringLiteral("ออกให้ %1 ลงวันที่ %2 จำนวนเงิน %3 บาท")
                .arg(QString::fromStdString(earlier.payeeName),
                     QString::fromStdString(ShortDateText(earlier.dateOut, settings.dateFormat)),
                     QString::fromStdString(AmountText(earlier.amountTotal, settings.separators)));
        const QString useNext = QStringLiteral("ใช้เลขที่ %1").arg(nextFree);
        const QString dontPrint = QStringLiteral("ไม่พิมพ์");
        if (!replaceable) {
            const QString question = QStringLiteral("%1 ถูกยกเลิกแล้ว (เดิม%2)\nพิมพ์ฉบับนี้เป็นเลขที่ %3 หรือไม่?")
                                         .arg(number, particulars)
                                         .arg(nextFree);
            return AskChoice(window_, question, {useNext, dontPrint}) == 0 ? NumberInUseAnswer::NextFree
                                                                           : NumberInUseAnswer::Cancel;
        }
        const QString question = QStringLiteral("%1 %2 ไปแล้ว\nพิมพ์ฉบับนี้เป็นเลขที่ %3 "
                                                "หรือพิมพ์เป็นใบแทนของฉบับเดิม?")
                                     .arg(number, particulars)
                                     .arg(nextFree);
        switch (AskChoice(window_, question, {useNext, QStringLiteral("พิมพ์เป็นใบแทน"), dontPrint})) {
        case 0:
            return NumberInUseAnswer::NextFree;
        case 1:
            return NumberInUseAnswer::Replace;
        default:
            return NumberInUseAnswer::Cancel;
        }
    }

    void takeRunNo(std::int32_t runNo) override { runNo_->setValue(runNo); }

    bool useBuddhistYear(int typedYear, int buddhistYear) override
    {
        return AskQuestion(window_,
                           QStringLiteral("ปี %1 น่าจะเป็น ค.ศ. — ใช้ พ.ศ. %2 หรือไม่").arg(typedYear).arg(buddhistYear));
    }

    void takeDates(const Certificate& certificate) override { showDates_(certificate); }

    bool printUnrecorded(const std::string& why, std::int32_t typedRunNo) override
    {
        const QString question = QStringLiteral("รับเลขที่จากทะเบียนไม่ได้\n%1\n\n"
                                                "พิมพ์ด้วยเลขที่ %2 ที่กรอกไว้ โดยไม่บันทึกลงทะเบียนหรือไม่? "
                                                "เลขที่นี้อาจซ้ำกับที่เครื่องอื่นพิมพ์")
                                     .arg(QString::fromStdString(why))
                                     .arg(typedRunNo);
        return AskChoice(window_, question, {QStringLiteral("ไม่พิมพ์"), QStringLiteral("พิมพ์เลขที่ %1").arg(typedRunNo)})
               == 1;
    }

private:
    QWidget* window_;
    SpinEdit* runNo_;
    std::function<void(const Certificate&)> showDates_;
};

QString notRecorded(const std::string& why)
{
    return QStringLiteral("หนังสือรับรองฉบับนี้ไม่ได้บันทึกลงทะเบียน\n%1").arg(QString::fromStdString(why));
}

} // namespace

void MainWindow::print()
{
    // The dates come back with the rest of the certificate as it was read.
    WindowPrintQuestions questions(this, runNo_, [this](const Certificate& corrected) { showCertificate(corrected); });
    const PrintStart start = printWorkflow_.start(readCertificate(), questions, reopened_);
    if (start.cancelled)
        return;
    if (start.registerFailure)
        ShowErrorBox(this, notRecorded(*start.registerFailure));

    ShowPrintPreview(
        this, page_, [this] { printWorkflow_.fill(readCertificate()); },
        [this](const QString& message) { ShowErrorBox(this, message); },
        [this] {
            if (const std::optional<std::string> failure = printWorkflow_.pageLeft())
                ShowErrorBox(this, notRecorded(*failure));
        });
}

void MainWindow::takeRecorded()
{
    showNextRunNo();
    settled_ = readCertificate();
    syncDraft();
    loadKnownPayees();
    if (registerWindow_ && registerWindow_->isVisible())
        registerWindow_->refresh();
    if (returnWindow_ && returnWindow_->isVisible())
        returnWindow_->refresh();
}

void MainWindow::printCertificate()
{
    // The preview takes the activation; when it closes, the window the clerk
    // printed from is in front again, and the window manager keeps any
    // defaults window above this one.
    const QPointer<QWidget> before = QApplication::activeWindow();
    RunCommand(this, [this] { print(); });
    if (before && before->isVisible() && before->isEnabled())
        BringToFront(before);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While the dividend window has disabled this one, nothing on it may act,
    // and window managers still offer a close box on a disabled window:
    // closing then would end the program and lose both windows' entries.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    syncDraft();
    QWidget::closeEvent(event);
}

void MainWindow::exitProgram()
{
    RunCommand(this, [this] {
        saveCompanyProfile();
        close();
    });
}

void MainWindow::clearFields()
{
    for (QLineEdit* payee : {payeeName_, payeeAddress_, payeeTaxNo_, payeeIdNo_})
        payee->clear();
    bookNo_->clear();
    runNo_->clear();
    conditionText_->clear();
    for (const IncomeRowEdits& row : incomeRows_)
        row.taxAmount->clear();

    dateOut_->clear();
    for (const IncomeRowEdits& row : incomeRows_)
        row.date->clear();

    for (const IncomeRowEdits& row : incomeRows_)
        row.amount->clear();

    if (state_.DividendLinesExist)
        dividendWindow_->clearEntries();

    for (const IncomeRowEdits& row : incomeRows_)
        if (row.description)
            row.description->clear();
}

void MainWindow::clearEntries()
{
    RunCommand(this, [this] {
        clearFields();

        // What the fields hold is no longer the reopened certificate, and
        // nothing is left to keep as a draft.
        reopened_.reset();
        settled_.reset();
        syncDraft();

        // The counters just cleared come back from the profile; the return
        // form and the payer's condition stay as they were.
        loadCompanyProfile();
    });
}

void MainWindow::openRegisterWindow()
{
    RunCommand(this, [this] {
        if (!registerWindow_) {
            registerWindow_ = new RegisterWindow(this, certificateRegister(), [this] { return payerNumber(); });
            connect(registerWindow_, &RegisterWindow::reopenRequested, this,
                    [this](qint64 id) { reopenCertificate(id); });
        }
        registerWindow_->showAndRefresh();
    });
}

void MainWindow::openReturnWindow()
{
    RunCommand(this, [this] {
        if (!returnWindow_)
            returnWindow_ = new ReturnWindow(this, certificateRegister(), [this] { return state_.Profile; });
        returnWindow_->showAndRefresh();
    });
}

void MainWindow::reopenCertificate(std::int64_t id)
{
    RunCommand(this, [this, id] {
        RegisterEntry entry = certificateRegister().load(id);
        if (replacesUnprintedEntries(entry.issued.certificate)) {
            // Asked over the window the clerk reopens from.
            QWidget* asking = this;
            if (registerWindow_ && registerWindow_->isVisible())
                asking = registerWindow_;
            const QString question =
                QStringLiteral("หนังสือรับรองที่กรอกไว้ยังไม่ได้พิมพ์\nแทนที่ด้วยเล่มที่ %1 เลขที่ %2 จากทะเบียนหรือไม่?")
                    .arg(entry.row.bookNo)
                    .arg(entry.row.runNo);
            if (!AskQuestion(asking, question))
                return;
        }
        showCertificate(entry.issued.certificate);
        reopened_ = std::move(entry);
        settled_ = readCertificate();
        syncDraft();
        // While the dividend window has this one disabled, the clerk goes on there.
        if (isEnabled())
            BringToFront(this);
        else if (dividendWindow_ && dividendWindow_->isVisible())
            dividendWindow_->bringToFront();
    });
}

void MainWindow::welcome()
{
    ShowInformationBox(this, QStringLiteral("ยินดีต้อนรับสู่ Mervane\n\n"
                                            "ก่อนออกหนังสือรับรองฉบับแรก กรุณากรอกชื่อ ที่อยู่ และเลขประจำตัวผู้เสียภาษีของกิจการ "
                                            "พร้อมเล่มที่และเลขที่เริ่มต้น แล้วกด \"บันทึก\""));
    openDefaultsWindow();
}

void MainWindow::openDefaultsWindow()
{
    // Until the first save there is no profile to read, and no error in that.
    const bool readProfile = !profileNeverMade();
    QPointer<DefaultsWindow> opened;
    RunCommand(this, [this, &opened, readProfile] {
        auto* defaults = new DefaultsWindow(this, profileLocation_, readProfile);
        opened = defaults;
        connect(defaults, &DefaultsWindow::backRequested, this, [this] { setEnabled(true); });
        connect(defaults, &DefaultsWindow::profileSaved, this, &MainWindow::takeSavedProfile);
        defaultsWindows_.removeIf([](const QPointer<DefaultsWindow>& gone) { return gone.isNull(); });
        defaultsWindows_.append(defaults);
        defaults->show();
        BringToFront(defaults);
        if (readProfile)
            loadCompanyProfile();
    });
    // A failed reload's error box belongs to this window, which the box's
    // going would make active; the clerk is working in the new defaults window.
    if (opened)
        BringToFront(opened);
}

void MainWindow::keepClaim(ProfileClaim claim) { claim_ = std::move(claim); }

std::string MainWindow::payerNumber() const { return PayerNumberOf(state_.Profile); }

void MainWindow::openCompanyChooser()
{
    if (!companyChooser_) {
        companyChooser_ = new CompanyChooser(this);
        connect(companyChooser_, &CompanyChooser::chosen, this, [this](const QString& path) {
            if (switchProfile(path.toStdString()))
                companyChooser_->close();
        });
        connect(companyChooser_, &CompanyChooser::addRequested, this, &MainWindow::addCompany);
    }
    companyChooser_->showFor(profileLocation_);
}

bool MainWindow::switchProfile(const std::string& path)
{
    if (path == profileLocation_)
        return true;
    // The dividend window has this one disabled: its entries are the
    // certificate the clerk is in the middle of.
    if (!isEnabled()) {
        ShowErrorBox(this, QStringLiteral("กรุณากลับจากหน้าต่างเงินปันผลก่อนเปลี่ยนบริษัท"));
        return false;
    }
    // A defaults window writes the file it was opened on and hands its save
    // to this window: it would put the old company's particulars under the
    // new one's. One the clerk closed from its title bar is out of reach and
    // goes; one still open holds the clerk's typing.
    for (const QPointer<DefaultsWindow>& defaults : defaultsWindows_)
        if (defaults && defaults->isVisible()) {
            ShowErrorBox(this, QStringLiteral("กรุณาปิดหน้าต่างตั้งค่าเริ่มต้นก่อนเปลี่ยนบริษัท"));
            return false;
        }
    // The new company's lock first: when another program has it, this one
    // stays with its own, which it still holds.
    ProfileClaim claim = ClaimProfile(path);
    if (claim.heldElsewhere)
        return false;

    // As at exit: the typed certificate stays with the old company as its
    // draft, and the old counters are saved. A save that fails keeps the
    // window on the old company, whose file then still has its numbers.
    syncDraft();
    bool saved = false;
    RunCommand(this, [this, &saved] {
        saveCompanyProfile();
        saved = true;
    });
    if (!saved)
        return false;

    for (const QPointer<DefaultsWindow>& defaults : defaultsWindows_)
        delete defaults.data();
    defaultsWindows_.clear();
    // The draft now belongs to the old company's next session: nothing done
    // here may clear it.
    savedDraft_.reset();
    offeredDraft_.reset();
    draftButton_->hide();
    reopened_.reset();
    settled_.reset();
    clearFields();
    draftTimer_->stop();

    profileLocation_ = path;
    claim_ = std::move(claim); // lets the old profile go

    // As at start-up, from nothing: a profile that breaks off part way must
    // not leave the old company's particulars in the fields it did not reach.
    state_.Profile = {};
    companyNameLabel_->clear();
    RunCommand(this, [this] {
        state_.ProfilePath = profileLocation_;
        loadCompanyProfile();
        page_.reset();
    });

    offerDraft();
    followPayer();
    return true;
}

void MainWindow::addCompany()
{
    std::string path;
    RunCommand(this, [&path] { path = CreateCompanyProfile(CompaniesFolder()); });
    if (path.empty())
        return;
    if (!switchProfile(path)) {
        // Nothing was typed into it: a blank company no one chose goes again.
        QFile::remove(QString::fromStdString(path));
        return;
    }
    if (companyChooser_)
        companyChooser_->close();
    openDefaultsWindow();
}

} // namespace mervane
