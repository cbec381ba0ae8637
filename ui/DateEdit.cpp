/*
 * A date field made of a line edit and a drop-down calendar, holding the date in date_ and showing
 * it in the system's short date format. A validator checks the typing; each edit sets date_ to the
 * scanned date when it is acceptable, or else back to beforeTyping_, the value at the last settle.
 * settle rewrites the text from date_ and runs on setDate, on focus lost other than to a popup,
 * and before the popup opens. DatePopup is built on first use, and its picks go through setDate. A
 * warning action on the edit appears when LikelyMeantDate suggests a Christian-era year, and
 * clicking it replaces the date.
 */
#include "ui/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

#include "model/DateEntry.h"
#include "model/Dates.h"
#include "ui/ValidatorState.h"
#include "workflow/LocaleSettings.h"

namespace mervane {

namespace {

DateFormat systemDateFormat() { return SystemFillSettings().dateFormat; }

QDate toQDate(const std::chrono::year_month_day& d)
{
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

std::chrono::year_month_day fromQDate(const QDate& d)
{
    return std::chrono::year_month_day{std::chrono::year{d.year()},
                                       std::chrono::month{static_cast<unsigned>(d.month())},
                                       std::chrono::day{static_cast<unsigned>(d.day())}};
}

DateEntry scanShortDate(const QString& text)
{
    return ScanShortDate(text.toStdString(), systemDateFormat(), QDate::currentDate().year());
}

class ShortDateValidator : public QValidator {
public:
    using QValidator::QValidator;

    // The validator and onTextEdited both scan through scanShortDate, so text the validator lets
    // through is read the same way into date_.
    State validate(QString& input, int&) const override { return ToValidatorState(scanShortDate(input).state); }
};

} // namespace

// The drop-down: the platform's calendar and a row with "Today" and "Clear".
class DatePopup : public QFrame {
public:
    // The era offset is read once, when the popup is built; with an offset of 543, a calendar year
    // of 2026 shows as 2569.
    explicit DatePopup(QWidget* owner) : QFrame(owner, Qt::Popup), yearOffset_(systemDateFormat().yearOffset)
    {
        setObjectName(QStringLiteral("calendarPopup"));
        setFrameStyle(QFrame::Box | QFrame::Plain);
        calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("calendar"));
        // The button captions are in Thai only when the default locale's language is Thai.
        const bool thai = QLocale().language() == QLocale::Thai;
        today = new QPushButton(thai ? QStringLiteral("วันนี้") : QStringLiteral("Today"), this);
        today->setObjectName(QStringLiteral("todayButton"));
        clear = new QPushButton(thai ? QStringLiteral("ล้าง") : QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("clearButton"));
        // With a zero offset, Qt's own year button and year editor are left as they are.
        if (yearOffset_ != 0)
            showYearsInTheFieldsEra();
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(today);
        buttons->addStretch();
        buttons->addWidget(clear);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        layout->addWidget(calendar);
        layout->addLayout(buttons);
    }

    QCalendarWidget* calendar;
    QPushButton* today;
    QPushButton* clear;

    // Qt writes the Christian year into the header each time the month
    // changes; put the field's year back.
    void showYear()
    {
        // yearButton_ stays null when Qt's calendar has no such child, and then the header keeps
        // Qt's years.
        if (yearOffset_ != 0 && yearButton_)
            yearButton_->setText(QString::number(calendar->yearShown() + yearOffset_));
    }

private:
    // Qt has no Buddhist calendar: the calendar's header would say 2026 for a
    // field that says 2569. The header's year button shows the year in the
    // field's era, and a click on it edits that year in a box of our own,
    // since Qt's would take the Christian one.
    void showYearsInTheFieldsEra()
    {
        // Qt's internal year button is looked up by object name; if it is not found, nothing here
        // changes the calendar.
        yearButton_ = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        if (!yearButton_)
            return;
        // Qt's own click handling is cut so that its Christian-year editor does not open alongside
        // this one.
        QObject::disconnect(yearButton_, &QToolButton::clicked, calendar, nullptr);
        yearEdit_ = new QSpinBox(yearButton_->parentWidget());
        yearEdit_->setObjectName(QStringLiteral("yearEdit"));
        yearEdit_->setFrame(false);
        // The spin box range is the calendar's range shifted into the field's era, so any year it
        // allows maps back inside the calendar.
        yearEdit_->setRange(calendar->minimumDate().year() + yearOffset_, calendar->maximumDate().year() + yearOffset_);
        yearEdit_->hide();
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this] { showYear(); });
        connect(yearButton_, &QToolButton::clicked, this, [this] {
            yearEdit_->setValue(calendar->yearShown() + yearOffset_);
            yearEdit_->setGeometry(
                yearButton_->geometry().adjusted(0, 0, yearEdit_->sizeHint().width() - yearButton_->width(), 0));
            yearEdit_->show();
            yearEdit_->raise();
            yearEdit_->selectAll();
            yearEdit_->setFocus(Qt::MouseFocusReason);
        });
        connect(yearEdit_, &QSpinBox::editingFinished, this, [this] {
            // editingFinished can come again when the hidden box loses focus; the visibility check
            // makes the page change happen only once.
            if (!yearEdit_->isVisible())
                return;
            yearEdit_->hide();
            // The offset is taken off again: 2569 with an offset of 543 turns to 2026, and the
            // month shown stays the same.
            calendar->setCurrentPage(yearEdit_->value() - yearOffset_, calendar->monthShown());
            showYear();
            calendar->setFocus(Qt::OtherFocusReason);
        });
        showYear();
    }

    int yearOffset_;
    QToolButton* yearButton_ = nullptr;
    QSpinBox* yearEdit_ = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape closes the popup and leaves the date unchanged.
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

DateEdit::DateEdit(QWidget* parent) : QWidget(parent)
{
    edit_ = new QLineEdit(this);
    edit_->setValidator(new ShortDateValidator(edit_));
    // The filter catches focus loss and the keys that open the popup.
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("dropDownButton"));
    button_->setArrowType(Qt::DownArrow);
    // The button takes no focus, so a click on it does not end the edit in the line edit.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setFixedWidth(17);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    setFocusPolicy(edit_->focusPolicy());
    // Focus given to the DateEdit goes on to its line edit.
    setFocusProxy(edit_);
    setSizePolicy(edit_->sizePolicy());
    christianYearSign_ =
        edit_->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    christianYearSign_->setObjectName(QStringLiteral("christianYearSign"));
    christianYearSign_->setVisible(false);
    connect(christianYearSign_, &QAction::triggered, this, [this] {
        // A click replaces the date through setDate, so the text and the sign follow; nothing
        // happens when there is no suggestion.
        if (const DateValue meant = LikelyMeantDate(date_, systemDateFormat()))
            setDate(meant);
    });

    connect(edit_, &QLineEdit::textEdited, this, &DateEdit::onTextEdited);
    connect(button_, &QToolButton::clicked, this, &DateEdit::showPopup);
}

void DateEdit::setDate(const DateValue& date)
{
    // A date that is not ok() is stored as no date at all.
    date_ = (date && date->ok()) ? date : std::nullopt;
    settle();
}

void DateEdit::clear() { setDate(std::nullopt); }

QString DateEdit::text() const { return QString::fromStdString(ShortDateText(date_, systemDateFormat())); }

void DateEdit::setTextAlignment(Qt::Alignment alignment) { edit_->setAlignment(alignment); }

void DateEdit::showDate()
{
    const QString shown = text();
    // The text is set only when it differs, so an unchanged text keeps its cursor.
    if (edit_->text() != shown)
        edit_->setText(shown);
    showYearSign();
}

void DateEdit::showYearSign()
{
    const DateFormat format = systemDateFormat();
    const DateValue meant = LikelyMeantDate(date_, format);
    if (meant) {
        const QString hint = QStringLiteral("ปี %1 น่าจะเป็น ค.ศ. — คลิกเพื่อใช้ พ.ศ. %2")
                                 .arg(ShownYear(*date_, format))
                                 .arg(ShownYear(*meant, format));
        christianYearSign_->setToolTip(hint);
        christianYearSign_->setText(hint);
    }
    // The sign is hidden whenever there is no likely meant date.
    christianYearSign_->setVisible(meant.has_value());
}

void DateEdit::settle()
{
    // beforeTyping_ is the value that onTextEdited falls back to while the text does not scan as
    // Acceptable.
    beforeTyping_ = date_;
    showDate();
}

void DateEdit::onTextEdited(const QString& text)
{
    const DateEntry entry = scanShortDate(text);
    // Half-typed or unreadable text keeps the last settled date rather than clearing it, so date_
    // never holds a half-read date.
    date_ = entry.state == EntryState::Acceptable ? entry.date : beforeTyping_;
    showYearSign();
}

void DateEdit::showPopup()
{
    if (!popup_) {
        popup_ = new DatePopup(this);
        auto pick = [this](const QDate& d) {
            popup_->hide();
            setDate(fromQDate(d));
            // Focus returns to the text so that typing can go on after a pick.
            edit_->setFocus(Qt::PopupFocusReason);
        };
        connect(popup_->calendar, &QCalendarWidget::clicked, this, pick);
        connect(popup_->calendar, &QCalendarWidget::activated, this, pick);
        connect(popup_->today, &QPushButton::clicked, this, [pick] { pick(QDate::currentDate()); });
        connect(popup_->clear, &QPushButton::clicked, this, [this] {
            popup_->hide();
            clear();
            edit_->setFocus(Qt::PopupFocusReason);
        });
    }
    // Whatever half-typed text there is gives way to the date the field holds.
    settle();
    // An empty field opens the calendar on today.
    popup_->calendar->setSelectedDate(date_ ? toQDate(*date_) : QDate::currentDate());
    popup_->showYear();
    popup_->adjustSize();
    // The popup goes below the field, or above it when it would pass the bottom of the screen's
    // available area.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + popup_->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // The x position is kept within the screen; the max covers a popup wider than the area,
        // which then starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    popup_->calendar->setFocus(Qt::PopupFocusReason);
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        // Focus lost to the popup keeps the typed text as it is; showPopup has already settled it.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            settle();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
            // F4 or Alt+Down opens the popup, and returning true keeps the key from the line edit.
            if (key->key() == Qt::Key_F4 || altDown) {
                showPopup();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mervane
