// The register window's server setting: the URL saved for the next start, a
// URL with a password refused in the dialog, an empty one back to the file.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "register/Register.h"
#include "ui/RegisterServerDialog.h"
#include "ui/RegisterWindow.h"

namespace mervane {
namespace {

class ServerSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_DATA_HOME", oldData_);
    }
    QTemporaryDir dir_;
    QByteArray oldConfig_;
    QByteArray oldData_;
};

TEST_F(ServerSetting, TheDialogSavesTheUrlAndRefusesAPassword)
{
    struct Case {
        const char* name;
        const char* typed;
        bool accepted;
        std::string saved;
    };
    const Case cases[] = {
        {"a server", " postgresql://clerk@db.office:5432/mervane ", true, "postgresql://clerk@db.office:5432/mervane"},
        {"a password", "postgresql://clerk:s3cret@db.office/mervane", false,
         "postgresql://clerk@db.office:5432/mervane"},
        {"none: the file again", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterServerDialog dialog(nullptr);
        auto* url = dialog.findChild<QLineEdit*>("registerServerUrl");
        ASSERT_NE(nullptr, url);
        EXPECT_EQ(QString::fromStdString(SavedRegisterUrl()), url->text()) << "it starts from the setting";
        url->setText(c.typed);
        dialog.accept();
        EXPECT_EQ(c.accepted ? QDialog::Accepted : QDialog::Rejected, dialog.result());
        EXPECT_EQ(c.saved, SavedRegisterUrl());
        auto* error = dialog.findChild<QLabel*>("registerServerError");
        EXPECT_EQ(!c.accepted, !error->isHidden());
        if (!c.accepted) {
            EXPECT_TRUE(error->text().contains("~/.pgpass")) << error->text().toStdString();
        }
        EXPECT_FALSE(error->text().contains("s3cret"));
    }
}

TEST_F(ServerSetting, TheRegisterWindowOpensIt)
{
    CertificateRegister reg((dir_.path() + "/register.sqlite").toStdString());
    RegisterWindow window(nullptr, reg);
    auto* button = window.findChild<QPushButton*>("registerServer");
    ASSERT_NE(nullptr, button);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = window.findChild<RegisterServerDialog*>();
        opened = dialog != nullptr && dialog->isVisible();
        if (dialog)
            dialog->reject();
    });
    button->click();
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace mervane
