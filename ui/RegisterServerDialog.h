#pragma once
// The register's server setting: the postgresql:// URL that the next start
// uses for the register, or none for the file on this computer.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace mervane {

class RegisterServerDialog : public QDialog {
    Q_OBJECT
public:
    explicit RegisterServerDialog(QWidget* parent);

    void accept() override;

private:
    QLineEdit* url_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace mervane
