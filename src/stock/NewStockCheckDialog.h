#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace storeroom {

class Database;
class ICommonFunction;

// "新增盘点": the store-room to count and where its lines come from. Made
// anew for each stocktake, so it always opens empty with option A.
class TFmNewStockCheck : public QDialog {
    Q_OBJECT
public:
    enum Option { FromStock = 0, FromGoods = 1 };

    TFmNewStockCheck(Database &db, ICommonFunction *function, QWidget *parent = nullptr);

    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QToolButton *BtnDept = nullptr;
    QRadioButton *RbStock = nullptr;
    QRadioButton *RbGoods = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    QString deptId() const;
    QString deptName() const;
    Option option() const;
    // Reads the name of the typed store-room; both fields are cleared when there is none.
    void lookUpDept();
    void pickDept();
    // "&O确定": accepts when a store-room is set, else says so and rejects.
    bool confirm();

    // Runs the dialog through the interaction service; true when it was
    // confirmed with a store-room.
    static bool ask(Database &db, ICommonFunction *function, QWidget *parent, QString &deptId, QString &deptName,
                    Option &option);

private:
    Database &db_;
    ICommonFunction *function_;
};

} // namespace storeroom
