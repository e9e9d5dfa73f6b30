#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace storeroom {

// How a registered class is shown: as an MDI child with its tab, or always
// as a modal window (dialogs and pickers).
enum class FormKind { MdiChild, Modal };

// One registered module or dialog class.
struct FormClass {
    QString className;
    FormKind kind = FormKind::MdiChild;
    std::function<QWidget *()> create;
    bool isMdiChild() const { return kind == FormKind::MdiChild; }
};

// The class registry: every module form and dialog class by its class name,
// found without regard to letter case. Each subsystem registers its classes
// with one registerXxxForms(registry) call from main.
class FormRegistry {
public:
    static FormRegistry &instance();

    void add(const QString &className, FormKind kind, std::function<QWidget *()> create);
    template <class Form>
    void add(FormKind kind = FormKind::MdiChild)
    {
        add(QString::fromLatin1(Form::staticMetaObject.className()).section(QLatin1String("::"), -1), kind,
            [] { return static_cast<QWidget *>(new Form); });
    }
    void remove(const QString &className);
    // Null when the name is not registered.
    const FormClass *find(const QString &className) const;
    QStringList classNames() const;

private:
    QHash<QString, FormClass> classes_; // key: lower-case class name
};

// A module key "package;Class": the package label is the text before the
// first ";" (empty without one), the class name the rest.
struct ModuleKey {
    QString package;
    QString moduleName;
    static ModuleKey parse(const QString &key);
};

} // namespace storeroom
