#pragma once

#include <QDialog>
#include <QString>

namespace storeroom {

// What the client finds in "Account.sys" before the login.
enum class AccountFileState { Ready, Missing, Unreadable, NoAccountSet };
AccountFileState accountFileState(const QString &path);
// The Chinese sentence that says what is wrong (empty for Ready).
QString accountFileProblem(AccountFileState state, const QString &path);

// The offer shown when there is no account set to log into: the demo set,
// a new empty set (the account-set tool's dialog), or leaving.
class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { Leave = 0, CreateDemo = 1, CreateNew = 2 };
    explicit FirstRunDialog(const QString &problem, QWidget *parent = nullptr);
};

// Before the login: as long as there is no account set, makes the offer and
// runs the account-set tool (toolPath) for the choice. A file that cannot be
// read, or holds no account set, is kept under another name before the tool
// writes a new one. False when the user leaves (the program then ends).
bool ensureAccountSet(const QString &toolPath);

} // namespace storeroom
