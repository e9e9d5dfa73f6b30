#pragma once

#include "AccountTool.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace storeroom {

// The small dialog of the account-set tool: name, database type and place, demo rows.
class CreateAccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreateAccountDialog(QWidget *parent = nullptr);
    NewAccountSet request() const;

private:
    void updateFields();
    void create();

    QLineEdit *name_;
    QComboBox *driver_;
    QLineEdit *server_;
    QLineEdit *database_;
    QLineEdit *user_;
    QLineEdit *password_;
    QCheckBox *demo_;
    QPushButton *create_;
    QPushButton *cancel_;
};

} // namespace storeroom
