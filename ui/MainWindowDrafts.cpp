// The main window's drafts: a certificate typed and not printed is kept in
// the register while the clerk types, so that no way of ending loses it.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "model/Error.h"
#include "ui/MainWindow.h"
#include "ui/QuestionBox.h"

namespace mervane {

namespace {

// Soon after the last key, so that a program that is killed loses at most
// that moment's typing; not at every key, which would write at every key.
constexpr int kDraftDelayMs = 1500;

// Anything besides what the fields hold with nothing typed: the counters come
// from the profile, and the clear command keeps the two choices.
bool holdsEntries(Certificate certificate)
{
    certificate.BookNo = certificate.RunNo = 0;
    certificate.TaxType = certificate.PayerCondition = 0;
    return certificate != Certificate{};
}

// The counters are the profile's, saved on every print and exit; a number
// moved on after a print is no typing of the clerk's.
bool sameEntries(Certificate a, Certificate b)
{
    a.BookNo = a.RunNo = b.BookNo = b.RunNo = 0;
    return a == b;
}

} // namespace

void MainWindow::addDraftControls()
{
    draftTimer_ = new QTimer(this);
    draftTimer_->setObjectName(QStringLiteral("draftTimer"));
    draftTimer_->setSingleShot(true);
    draftTimer_->setInterval(kDraftDelayMs);
    connect(draftTimer_, &QTimer::timeout, this, &MainWindow::syncDraft);
    watchEntries(this);

    // Above the register button, out of the layout's way; no tab stop, so
    // that the keys and Esc work as they did.
    draftButton_ = new QPushButton(QStringLiteral("มีฉบับร่างที่ยังไม่ได้พิมพ์ — เรียกคืน"), this);
    draftButton_->setObjectName(QStringLiteral("draftRestore"));
    draftButton_->setFocusPolicy(Qt::NoFocus);
    draftButton_->setAutoDefault(false);
    draftButton_->setDefault(false);
    const int width = draftButton_->sizeHint().width();
    draftButton_->setGeometry(705 - width, 3, width, 24);
    draftButton_->hide();
    connect(draftButton_, &QPushButton::clicked, this, &MainWindow::restoreDraft);
}

void MainWindow::watchEntries(QWidget* window)
{
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, draftTimer_, qOverload<>(&QTimer::start));
    for (QRadioButton* button : window->findChildren<QRadioButton*>())
        connect(button, &QRadioButton::toggled, draftTimer_, qOverload<>(&QTimer::start));
}

void MainWindow::offerDraft()
{
    // Quietly: a register that cannot be read offers nothing, and the print
    // reports the register.
    try {
        offeredDraft_ = certificateRegister().draft(profileLocation_);
    } catch (const Error&) {
        return;
    }
    draftButton_->setVisible(offeredDraft_.has_value());
    showNextRunNo();
}

void MainWindow::restoreDraft()
{
    if (!offeredDraft_)
        return;
    if (replacesUnprintedEntries(*offeredDraft_)
        && !AskQuestion(this, QStringLiteral("หนังสือรับรองที่กรอกไว้ยังไม่ได้พิมพ์\nแทนที่ด้วยฉบับร่างหรือไม่?")))
        return;
    const Certificate draft = *offeredDraft_;
    offeredDraft_.reset();
    draftButton_->hide();
    showCertificate(draft);
    syncDraft();
}

bool MainWindow::holdsUnprintedEntries() const
{
    const Certificate typed = readCertificate();
    return holdsEntries(typed) && !(settled_ && sameEntries(typed, *settled_));
}

bool MainWindow::replacesUnprintedEntries(const Certificate& other) const
{
    return holdsUnprintedEntries() && !sameEntries(readCertificate(), other);
}

void MainWindow::syncDraft()
{
    draftTimer_->stop();
    // A help, as the completion: a register that cannot be written costs the
    // draft, never the clerk's work; the next change tries again.
    try {
        if (holdsUnprintedEntries()) {
            const Certificate typed = readCertificate();
            if (savedDraft_ != typed) {
                certificateRegister().saveDraft(profileLocation_, typed);
                savedDraft_ = typed;
            }
        } else if (savedDraft_) {
            // Only this run's own draft: one left by an earlier run stays
            // until the clerk's typing takes its place.
            certificateRegister().clearDraft(profileLocation_);
            savedDraft_.reset();
        }
    } catch (const Error&) {
    }
}

} // namespace mervane
