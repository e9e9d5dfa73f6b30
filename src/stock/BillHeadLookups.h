#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace storeroom {

class Database;
class TMdFmBaseBill;

// What a code field of a bill head refers to.
enum class HeadCodeKind { Depart, Provider, Employee, QumKind };

// The code fields of a bill head. Typing a code looks it up (the exact code
// first, then a code prefix or a name; a way of direct issue by its number)
// and fills the name field, or writes "没有找到" there and keeps what was
// typed. The picker buttons choose from the selection dialogs. Neither does
// anything while the bill is browsed.
class BillHeadLookups : public QObject {
public:
    // Runs before a found or picked code is taken; throws Refusal (after
    // showing its message) to refuse the code.
    using Check = std::function<void(const QString &code)>;
    struct Found {
        QVariant code;
        QString name;
    };

    explicit BillHeadLookups(TMdFmBaseBill *bill);

    // `caption` names the field in messages; the bill refuses a save while
    // the field holds a code that names nothing.
    void add(const QString &field, HeadCodeKind kind, const QString &nameField, const QString &caption, Check check = {});
    // The picker of a field's button; false when nothing was taken.
    bool pick(const QString &field);

    static std::optional<Found> find(Database &db, HeadCodeKind kind, const QString &typed);
    // The code names a row (exactly, without regard to letter case).
    static bool exists(Database &db, HeadCodeKind kind, const QString &code);

private:
    struct Entry {
        QString field;
        HeadCodeKind kind;
        QString nameField;
        Check check;
    };
    void typed(const Entry &entry);
    bool browsing() const;

    TMdFmBaseBill *bill_;
    QList<Entry> entries_;
    bool busy_ = false;
};

// Controls of a bill head.
QLineEdit *headLineEdit(QWidget *parent, const QString &name, bool readOnly = false);
QToolButton *headPickButton(QWidget *parent, const QString &name);
// A code field, its picker button and its name side by side.
QHBoxLayout *headCodeBox(QLineEdit *code, QToolButton *button, QLineEdit *name);

} // namespace storeroom
