#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

class QTextBrowser;

namespace storeroom {

class TBaseFm;

// The help pages of data/help: one per family of windows plus the index.
namespace HelpPages {
inline constexpr const char *index = "index.html";
// The page of a module window, by the menu heading it sits under
// (ModuleList.ParentId) and its class; the index for anything else.
QString pageForModule(int headingId, const QString &className);
// The page of a module window: its class's row of the module list decides.
QString pageFor(TBaseFm *form);
// The folder of the installed pages; empty when it is missing.
QString folder();
} // namespace HelpPages

// One help window for the program: a QTextBrowser over the pages, links
// between them followed inside it. F1 and the "使用说明" command open it.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the page (a file name of data/help) in the help window, creating
    // it when needed; beside a modal dialog it belongs to that dialog so it
    // can be used while the dialog runs.
    static HelpWindow *showPage(const QString &page);
    static HelpWindow *current();
    QTextBrowser *browser() const { return browser_; }

private:
    explicit HelpWindow(QWidget *parent);
    void load(const QString &page);
    QTextBrowser *browser_;
};

// F1 anywhere in the program: the nearest module window runs its help
// command (actActHelp: its family's page, or what the window shows itself),
// any other window shows the index. Installed on the
// application by the main window; it takes F1 ahead of every shortcut, so
// no window binds F1 itself.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace storeroom
