/*
 * Shows the account-set names from the account file in a one-column list and lets the user pick
 * one. The constructor builds the widgets, wires OK and a double-click to accept, and fills the
 * list through reload. choose runs the dialog modally through IInteraction and then reads the
 * current item, so the row made current by reload or selectName is what an immediate OK returns.
 */
#include "AccountListDialog.h"

#include "AccountFile.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

TFmAccountList::TFmAccountList(const QString &accountFilePath, QWidget *parent)
    : QDialog(parent), path_(accountFilePath)
{
    setWindowTitle(QStringLiteral("账套列表："));
    list_ = new QTreeWidget(this);
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("账套名称")});
    list_->setRootIsDecorated(false);
    ok_ = new QPushButton(QStringLiteral("&O确定"), this);
    manage_ = new QPushButton(QStringLiteral("&A账套管理"), this);
    ok_->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(manage_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(320, 280);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(manage_, &QPushButton::clicked, this, &TFmAccountList::accountManagement);
    reload();
}

// Rebuilds the list from the file on every call, including after the management button, so the
// list always matches the file as it is now.
void TFmAccountList::reload()
{
    list_->clear();
    for (const QString &name : AccountFile(path_).names(true))
        list_->addTopLevelItem(new QTreeWidgetItem({name}));
    // The first name becomes current so OK works without a click; on a file with no shown sets
    // nothing is current and selectedName returns a null string.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

QStringList TFmAccountList::names() const
{
    QStringList result;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) result << list_->topLevelItem(i)->text(0);
    return result;
}

QString TFmAccountList::selectedName() const
{
    const QTreeWidgetItem *item = list_->currentItem();
    return item ? item->text(0) : QString();
}

bool TFmAccountList::selectName(const QString &name)
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        // Case-insensitive comparison; the first matching row becomes current, and false leaves
        // the current row as it was.
        if (list_->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return true;
        }
    }
    return false;
}

void TFmAccountList::accountManagement()
{
    // The management dialog comes with the account-management password; until
    // then account sets are created with storeroom-account.
    MsginfoBox(QStringLiteral("账套管理功能尚未安装,请使用账套建立工具 storeroom-account 建立账套"));
    reload();
}

QString TFmAccountList::choose(const QString &accountFilePath, QWidget *parent)
{
    TFmAccountList dialog(accountFilePath, parent);
    // The dialog runs through IInteraction's execDialog, which is handed exec as the action,
    // rather than by calling exec directly; anything but Accepted yields a null string.
    const int result = IInteraction::instance().execDialog(&dialog, [&] { return dialog.exec(); });
    if (result != QDialog::Accepted) return {};
    return dialog.selectedName();
}

} // namespace storeroom
