#pragma once

#include <QDialog>

class QTreeWidget;
class QPushButton;

namespace storeroom {

// The account-set chooser: the sets offered at login ("ShowAcc" true), in file order.
class TFmAccountList : public QDialog {
    Q_OBJECT
public:
    explicit TFmAccountList(const QString &accountFilePath, QWidget *parent = nullptr);

    // Runs the chooser; returns the chosen name, or a null string when nothing was chosen.
    static QString choose(const QString &accountFilePath, QWidget *parent = nullptr);

    void reload();
    QString selectedName() const;
    bool selectName(const QString &name);
    QStringList names() const;
    QTreeWidget *list() const { return list_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *manageButton() const { return manage_; }

private:
    void accountManagement();

    QString path_;
    QTreeWidget *list_;
    QPushButton *ok_;
    QPushButton *manage_;
};

} // namespace storeroom
