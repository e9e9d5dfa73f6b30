#pragma once

#include "QueryFrame.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace storeroom {

class FormRegistry;

// A statement with its bound values.
struct LogQuery {
    QString sql;
    QVariantList params;
};

// The operation-log screen ("系统日志"): log rows filtered by operator,
// date range, action and module; details of a row; clearing the log.
class TFmQueryLog : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryLog(QWidget *parent = nullptr);

    // The texts of the action list; the last one means "every action".
    static QStringList actionTexts();
    static constexpr int kAllActions = 13;

    // The statement of the current filters with its bound values.
    LogQuery buildQuery() const;
    // Runs the query; false after the error box.
    bool queryLog();
    // Looks the operator's name up (what Enter in the code box does).
    void lookUpOperator();
    // Details of the current row.
    void showDetail();
    // "清除日志文件".
    void clearLog();

    QLineEdit *EdOperator = nullptr;
    QLineEdit *EdOperatorName = nullptr;
    QCheckBox *ChkDate1 = nullptr;
    QCheckBox *ChkDate2 = nullptr;
    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    QComboBox *CbAction = nullptr;
    QComboBox *CbModule = nullptr;
    TDBGridehEx *dbgLog = nullptr;
    TxAction *ActClearLog = nullptr;

protected:
    void ActQueryDataExecute() override;
    void ActViewDetailExecute() override;

private:
    void buildConditions();
    void fillModules();
    void chooseOperator();
};

// The read-only details of one log row ("日志明细").
class TFmLogDetail : public QDialog {
    Q_OBJECT
public:
    explicit TFmLogDetail(const DataSet &row, QWidget *parent = nullptr);
    // The text shown for a caption ("编号：" ...).
    QString shownText(const QString &caption) const;

private:
    QHash<QString, QWidget *> boxes_;
};

// Registers TFmQueryLog as a module window.
void registerQueryLogForms(FormRegistry &registry);

} // namespace storeroom
