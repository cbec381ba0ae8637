/*
 * Lets the clerk edit the saved register server URL and stores it on OK. The field starts from the
 * saved setting; accept saves the trimmed text and, when saving throws, shows the message in a
 * label hidden until then and keeps the dialog open.
 */
#include "ui/RegisterServerDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "register/Register.h"

namespace mervane {

RegisterServerDialog::RegisterServerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RegisterServerDialog"));
    setWindowTitle(QStringLiteral("ทะเบียนบนเซิร์ฟเวอร์"));
    auto* explanation =
        new QLabel(QStringLiteral("ที่อยู่ของทะเบียนบนเซิร์ฟเวอร์ PostgreSQL เช่น postgresql://ผู้ใช้@เครื่อง:5432/mervane\n"
                                  "เว้นว่างไว้เพื่อใช้ทะเบียนในเครื่องนี้ รหัสผ่านเก็บไว้ใน ~/.pgpass ไม่ใส่ในที่อยู่\n"
                                  "มีผลเมื่อเปิดโปรแกรมครั้งต่อไป"),
                   this);
    url_ = new QLineEdit(QString::fromStdString(SavedRegisterUrl()), this);
    url_->setObjectName(QStringLiteral("registerServerUrl"));
    url_->setPlaceholderText(QStringLiteral("postgresql://user@host:5432/mervane"));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("registerServerError"));
    error_->setWordWrap(true);
    // Hidden until a save fails, so the dialog first shows no empty error row.
    error_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK reaches the overridden accept, so the URL is saved and checked before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(url_);
    layout->addWidget(error_);
    layout->addWidget(buttons);
}

void RegisterServerDialog::accept()
{
    // A URL the setting refuses (a password in it, say) stays in the field
    // to be put right; nothing is saved.
    try {
        // Trimmed, so a field of spaces alone saves an empty URL, which the explanation names as
        // the register on this computer.
        SaveRegisterUrl(url_->text().trimmed().toStdString());
    } catch (const Error& e) {
        error_->setText(QString::fromStdString(e.what()));
        error_->show();
        return;
    }
    QDialog::accept();
}

} // namespace mervane
