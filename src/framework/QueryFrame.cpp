/*
 * Builds the query screen frame: a title bar with a tool drop-down and help, then a vertical
 * splitter with the condition panel and its Query, Exit and Details buttons above the result area.
 * The result data set is read-only on the main connection. Print, design and export each run the
 * base handler first and then act on AdsQueryData. codeRow and clearNameWithCode help screens
 * build code-and-name condition rows inside PanelBDS.
 */
#include "QueryFrame.h"

#include "DataSet.h"
#include "FormServices.h"
#include "IMainForm.h"
#include "MessageBoxes.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {

TBaseQueryFrm::TBaseQueryFrm(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("BaseQueryFrm"));
    // Without a main form or connection AdsQueryData stays null, and checkViewDetail then reports
    // the data set as not open.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        AdsQueryData = new DataSet(*FIMainForm->GetADOConnection(), this);
        AdsQueryData->setObjectName(QStringLiteral("AdsQueryData"));
        AdsQueryData->setReadOnly(true);
    }
    ActQueryData = new TxAction(QStringLiteral("&Q查询"), Priv::Search, this);
    ActQueryData->setObjectName(QStringLiteral("ActQueryData"));
    ActQueryData->setPopedomDesc(QStringLiteral("查询"));
    addAction(ActQueryData);
    // The handler runs through guarded rather than being connected directly.
    connect(ActQueryData, &QAction::triggered, this, [this] { guarded([this] { ActQueryDataExecute(); }); });

    // The menu holds actions owned by the base form, so their enabled state and handlers are
    // shared with it.
    PopMenuQuery = new QMenu(this);
    PopMenuQuery->addAction(ActExportData);
    PopMenuQuery->addAction(ActLayout);
    PopMenuQuery->addSeparator();
    PopMenuQuery->addAction(ActPrintFromFile);
    PopMenuQuery->addAction(ActReportDesign);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("PanelTitleQuery"));
    title->setFixedHeight(25);
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(2, 0, 2, 0);
    TbToolOther = new QToolButton(title);
    TbToolOther->setText(QStringLiteral("工具"));
    TbToolOther->setToolTip(QStringLiteral("其它辅助工具"));
    TbToolOther->setMenu(PopMenuQuery);
    TbToolOther->setPopupMode(QToolButton::InstantPopup);
    titleLayout->addWidget(TbToolOther);
    titleLayout->addStretch(1);
    auto *help = new QToolButton(title);
    help->setDefaultAction(actActHelp);
    titleLayout->addWidget(help);
    layout->addWidget(title);

    // The condition area can be resized and collapsed against the result.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    PanelSizeTitleQuery = new QWidget(splitter);
    PanelSizeTitleQuery->setObjectName(QStringLiteral("PanelSizeTitleQuery"));
    auto *conditions = new QHBoxLayout(PanelSizeTitleQuery);
    conditions->setContentsMargins(4, 4, 4, 4);
    PanelBDS = new QWidget(PanelSizeTitleQuery);
    PanelBDS->setObjectName(QStringLiteral("PanelBDS"));
    conditions->addWidget(PanelBDS, 1);
    auto *buttons = new QWidget(PanelSizeTitleQuery);
    buttons->setObjectName(QStringLiteral("PanelButton"));
    buttons->setFixedWidth(104);
    auto *buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(2, 2, 2, 2);
    // Each push button triggers its action and follows the action's enabled state, both at
    // creation and on every later change.
    auto button = [&](QAction *action, const QString &caption) {
        auto *b = new QPushButton(caption, buttons);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        b->setEnabled(action->isEnabled());
        buttonLayout->addWidget(b);
        return b;
    };
    BtnQuery = button(ActQueryData, QStringLiteral("&Q查询"));
    BtnExit = button(ActExit, QStringLiteral("&X退出"));
    BtnViewDetail = button(ActViewDetail, QStringLiteral("&D详细资料"));
    buttonLayout->addStretch(1);
    conditions->addWidget(buttons);
    auto *resultPanel = new QWidget(splitter);
    result_ = new QVBoxLayout(resultPanel);
    result_->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(PanelSizeTitleQuery);
    splitter->addWidget(resultPanel);
    // Only the condition area can collapse; the result keeps any extra height and starts at 400
    // against 95.
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({95, 400});
    layout->addWidget(splitter, 1);
}

void TBaseQueryFrm::DoClearEdBtn(QLineEdit *codeBox, QLineEdit *nameBox)
{
    // Clears only when both boxes exist and the code is empty; typing a new code leaves the old
    // name in place.
    if (codeBox && nameBox && codeBox->text().isEmpty()) nameBox->clear();
}

void TBaseQueryFrm::clearNameWithCode(QLineEdit *codeBox, QLineEdit *nameBox)
{
    // With nameBox as the context the connection ends when the name box is destroyed.
    QObject::connect(codeBox, &QLineEdit::textChanged, nameBox, [codeBox, nameBox] { DoClearEdBtn(codeBox, nameBox); });
}

// The row is parented to PanelBDS but added to no layout; the caller places it. *name is written
// only when name is non-null.
QWidget *TBaseQueryFrm::codeRow(const QString &objectName, QLineEdit **code, QLineEdit **name, const std::function<void()> &pick)
{
    auto *row = new QWidget(PanelBDS);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    *code = new QLineEdit(row);
    (*code)->setObjectName(objectName);
    layout->addWidget(*code, 1);
    if (pick) {
        auto *button = new QToolButton(row);
        button->setText(QStringLiteral("..."));
        // pick is captured by copy, so the caller's function object need not outlive this call.
        connect(button, &QToolButton::clicked, this, [this, pick] { guarded(pick); });
        layout->addWidget(button);
    }
    if (name) {
        *name = new QLineEdit(row);
        (*name)->setObjectName(objectName + QStringLiteral("Name"));
        (*name)->setReadOnly(true);
        layout->addWidget(*name, 1);
        clearNameWithCode(*code, *name);
    }
    return row;
}

// Checks openness before emptiness, so a null or closed data set gets the not-open message.
bool TBaseQueryFrm::checkViewDetail()
{
    if (!AdsQueryData || !AdsQueryData->isOpen()) {
        MsgErrBox(QStringLiteral("数据集没有打开!"));
        return false;
    }
    if (AdsQueryData->isEmpty()) {
        MsgErrBox(QStringLiteral("查询结果为空,不能查看详细资料!"));
        return false;
    }
    return true;
}

void TBaseQueryFrm::ActViewDetailExecute()
{
    // The result is not used here: this handler only produces the error boxes and shows no detail.
    checkViewDetail();
}

void TBaseQueryFrm::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    // The window title is passed twice, together with the form's variable list.
    FormServices::PrintDataSetReportPrint({AdsQueryData}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TBaseQueryFrm::ActReportDesignExecute()
{
    TBaseFm::ActReportDesignExecute();
    // Design passes objectName where printing passes the window title.
    FormServices::PrintDataSetReportDesign({AdsQueryData}, objectName(), windowTitle(), QString(), GetVarList());
}

void TBaseQueryFrm::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    FormServices::ExportData({AdsQueryData}, {windowTitle()});
}

} // namespace storeroom
