#pragma once

#include "ListFrames.h"

#include <QPointer>
#include <QVariantMap>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace storeroom {

// "系统设置": the company record, the stock settings, the start of use and
// the clearing of data. The rules live in SystemSettings.
class TFmSetting : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSetting(QWidget *parent = nullptr);

    QHash<QString, QLineEdit *> edits; // company fields by column
    QPlainTextEdit *EdAddress = nullptr;
    QSpinBox *SpChkoutDay = nullptr;
    QCheckBox *CbOut = nullptr;
    QButtonGroup *RgPriceMode = nullptr;
    QSpinBox *SpPointLen = nullptr;
    QSpinBox *SpPointLen2 = nullptr;
    QCheckBox *CbAlin = nullptr;
    QDateEdit *DtStartDate = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnStart = nullptr;
    QLineEdit *EdSuperPasswd = nullptr;
    QList<QCheckBox *> clearBoxes; // 1 store-rooms, 2 categories, 3 goods, 4 stock data
    QPlainTextEdit *MemoResult = nullptr;

    void saveSettings();
    void startSystem();
    void clearData();
    void loadSettings();

private:
    QVariantMap gather() const;
    void linkClearBoxes();
};

// Edit dialog of one numbering rule.
class TFmBillTypeEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmBillTypeEd(QWidget *parent = nullptr);
    QLineEdit *EdId = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QLineEdit *EdBillName = nullptr;
    QLineEdit *EdCreateTime = nullptr;
    QLineEdit *EdPreFix = nullptr;
    QComboBox *CbFormat = nullptr;
    QSpinBox *SpSeqNoLen = nullptr;
    QComboBox *CbTable = nullptr;
    QComboBox *CbField = nullptr;
    void bindControls();
    // Applies the sequence-length limit of the chosen format.
    void fitSeqNoLen();
    void fillFieldNames();

protected:
    bool DoSave(QString &msg) override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// "单据编码设置": the numbering rules of BillSetting.
class TFmSetBillType : public TFmBillBaseFmEx {
    Q_OBJECT
public:
    explicit TFmSetBillType(QWidget *parent = nullptr);
    TDBGridehEx *DBGrid = nullptr;
    TFmBillTypeEd *editDialog();

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;

private:
    void runEditDialog();
    QPointer<TFmBillTypeEd> dialog_;
};

} // namespace storeroom
