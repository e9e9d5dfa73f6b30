/*
 * A Qt dialog that collects a new account set. The driver combo's item data, QSQLITE or QPSQL,
 * decides which fields are enabled and which are read. request() turns the widgets into a
 * NewAccountSet, and create() passes it to createAccountSet. The dialog closes with accept only on
 * success; otherwise it shows the StoreroomError message and stays open.
 */
#include "CreateAccountDialog.h"

#include "Errors.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace storeroom {

CreateAccountDialog::CreateAccountDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("建立账套"));
    name_ = new QLineEdit(this);
    driver_ = new QComboBox(this);
    driver_->addItem(QStringLiteral("SQLite (本机文件)"), QStringLiteral("QSQLITE"));
    driver_->addItem(QStringLiteral("PostgreSQL (数据库服务器)"), QStringLiteral("QPSQL"));
    server_ = new QLineEdit(this);
    server_->setPlaceholderText(QStringLiteral("主机名或套接字目录,可加 :端口"));
    database_ = new QLineEdit(this);
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    demo_ = new QCheckBox(QStringLiteral("装入演示数据"), this);
    create_ = new QPushButton(QStringLiteral("创建"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    create_->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("账套名称："), name_);
    form->addRow(QStringLiteral("数据库类型："), driver_);
    form->addRow(QStringLiteral("服务器："), server_);
    form->addRow(QStringLiteral("数据库名称："), database_);
    form->addRow(QStringLiteral("登录名："), user_);
    form->addRow(QStringLiteral("密码："), password_);
    form->addRow(QString(), demo_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // updateFields runs on each driver change and once right after, so the server fields start
    // disabled for the first item, SQLite.
    connect(driver_, &QComboBox::currentIndexChanged, this, &CreateAccountDialog::updateFields);
    connect(create_, &QPushButton::clicked, this, &CreateAccountDialog::create);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    updateFields();
}

void CreateAccountDialog::updateFields()
{
    const bool server = driver_->currentData().toString() == QLatin1String("QPSQL");
    // Server, database, login and password apply only to PostgreSQL.
    for (QLineEdit *edit : {server_, database_, user_, password_}) edit->setEnabled(server);
}

NewAccountSet CreateAccountDialog::request() const
{
    NewAccountSet r;
    r.name = name_->text().trimmed();
    r.driver = driver_->currentData().toString();
    // For SQLite the PostgreSQL fields are not read, so text left in them after switching drivers
    // is dropped.
    if (r.driver == QLatin1String("QPSQL")) {
        r.server = server_->text().trimmed();
        r.database = database_->text().trimmed();
        r.user = user_->text().trimmed();
        // The password is not trimmed; leading or trailing spaces count as part of it.
        r.password = password_->text();
    }
    r.demo = demo_->isChecked();
    return r;
}

void CreateAccountDialog::create()
{
    const NewAccountSet r = request();
    // Checked before any work, so the dialog stays open and focus returns to the name field.
    if (r.name.isEmpty()) {
        MsgErrBox(QStringLiteral("请输入账套名称!"));
        name_->setFocus();
        return;
    }
    try {
        // The wait cursor is reset on both the success and the StoreroomError path.
        setCursor(Qt::WaitCursor);
        const QString where = createAccountSet(r);
        unsetCursor();
        MsginfoBox(QStringLiteral("账套[%1]已建立：%2").arg(r.name, where));
        accept();
    } catch (const StoreroomError &e) {
        unsetCursor();
        // The dialog stays open after a failure, so the entries can be corrected and sent again.
        MsgErrBox(QStringLiteral("建立账套失败,原因如下:\r") + e.message());
    }
}

} // namespace storeroom
