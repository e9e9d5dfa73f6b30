/*
 * Runs a modal window that copies the point-of-sale system's dishes into the store-room database
 * and shows each dish as it goes. Clicking the generate button runs generate through guarded.
 * generate reads the connection settings and opens the outside database. It then hands both
 * databases and the current time to importPosDishes, whose progress callback repaints the labels
 * and the bar. It ends with a log line and a box counting added and updated dishes.
 */
#include "DoBatchMenuForm.h"

#include "Database.h"
#include "DishImport.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "OutsideDatabase.h"
#include "PosInterface.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace storeroom {

TFmDoBatchMenu::TFmDoBatchMenu(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmDoBatchMenu"));
    setWindowTitle(QStringLiteral("批量处理"));
    setMinimumWidth(520);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("提示:本功能模块主要目的是批量处理菜单的输入(从餐饮系统菜单生成)"), this));
    LbOutlet = new QLabel(QStringLiteral("大类:"), this);
    LbCategory = new QLabel(QStringLiteral("小类:"), this);
    LbDish = new QLabel(this);
    LbCode = new QLabel(QStringLiteral("菜单编码:"), this);
    for (QLabel *l : {LbOutlet, LbCategory, LbDish, LbCode}) v->addWidget(l);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    v->addWidget(ProgressBar);
    BtnGenerate = new QPushButton(QStringLiteral("生成"), this);
    BtnGenerate->setObjectName(QStringLiteral("BtnGenerate"));
    v->addWidget(BtnGenerate, 0, Qt::AlignRight);
    v->addStretch();
    connect(BtnGenerate, &QPushButton::clicked, this, [this] { guarded([this] { generate(); }); });
}

bool TFmDoBatchMenu::generate()
{
    // Missing settings stop the run before any connection is tried; the button is not yet
    // disabled, so there is nothing to restore.
    const auto settings = loadPosConnection(db());
    if (!settings) {
        MsgErrBox(QStringLiteral("与餐饮系统连接参数没有设置好!"));
        return false;
    }
    std::unique_ptr<OutsideDatabase> pos;
    try {
        pos = OutsideDatabase::open(*settings);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("连接餐饮系统数据库失败!\r\n") + e.message());
        return false;
    }
    // The button stays disabled while the import runs, and each handled exit below enables it
    // again.
    BtnGenerate->setEnabled(false);
    DishImportResult result;
    try {
        // The callback gets the lines done, the total and the current dish; the maximum is set
        // again on every call.
        result = importPosDishes(db(), *pos, IInteraction::instance().now(), [this](int done, int total, const Row &dish) {
            ProgressBar->setMaximum(total);
            ProgressBar->setValue(done);
            // An empty row only moves the bar; the labels keep the last dish shown.
            if (dish.size() > 0) {
                LbOutlet->setText(QStringLiteral("大类:") + dish.text(QStringLiteral("note1")));
                LbCategory->setText(QStringLiteral("小类:") + dish.text(QStringLiteral("note2")));
                LbDish->setText(QStringLiteral("%1 /%2    %3 ").arg(dish.text(QStringLiteral("nm")), dish.text(QStringLiteral("dw")),
                                                                  dish.decimal(QStringLiteral("pc")).toString(2)));
                LbCode->setText(QStringLiteral("菜单编码:") + dish.text(QStringLiteral("cod")));
            }
            // Events are pumped so the window repaints during the import, but user input is left
            // out, so clicks and keys don't reach it mid-run.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const Refusal &e) {
        BtnGenerate->setEnabled(true);
        MsginfoBox(e.message());
        return false;
    } catch (const StoreroomError &e) {
        BtnGenerate->setEnabled(true);
        MsgErrBox(e.message());
        return false;
    }
    BtnGenerate->setEnabled(true);
    writeLog(QStringLiteral("模块名：[%1]批量生成菜单: 新增 %2, 更新 %3").arg(windowTitle()).arg(result.added).arg(result.updated), 2);
    MsginfoBox(QStringLiteral("处理完毕!\r\n新增菜单 %1 个, 更新 %2 个.").arg(result.added).arg(result.updated));
    return true;
}

} // namespace storeroom
