/*
 * Helpers shared by the admin tests: flushing posted events, registering every form factory,
 * logging an operator into a new main window through the scripted login dialog, and flattening the
 * menu bar into "heading/entry" paths for comparison.
 */
#pragma once

#include "AdminForms.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "MainWindow.h"
#include "MasterDataForms.h"
#include "QueryForms.h"
#include "ShellTestSupport.h"
#include "StockForms.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace storeroom::test {

inline void processPosted()
{
    // Deferred deletions are delivered explicitly first, then the other posted events, then
    // window-system events, so widgets released with deleteLater are gone before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

inline void registerAllForms()
{
    registerFrameworkForms(FormRegistry::instance());
    registerMasterDataForms(FormRegistry::instance());
    registerStockForms(FormRegistry::instance());
    registerQueryForms(FormRegistry::instance());
    registerAdminForms(FormRegistry::instance());
}

// Logs an operator into a new main window on the account set; null when the login failed.
inline std::unique_ptr<TfmMain> logIn(ScriptedInteraction &scripted, const QString &account, const QString &user,
                                      const QString &password = {})
{
    // Any earlier scripted answer for the login dialog is dropped so that this login's answer is
    // the one used.
    scripted.dialogs.remove(QStringLiteral("TfmUserLogon"));
    scriptLogin(scripted, {account, {user}, {password}});
    auto w = std::make_unique<TfmMain>();
    if (!w->formShow()) return nullptr;
    processPosted();
    return w;
}

// The commands of the menu bar (no separators, no headings), as "heading/entry".
inline QStringList menuCommands(const QList<QAction *> &actions, const QString &path = {})
{
    QStringList lines;
    for (QAction *a : actions) {
        if (a->isSeparator()) continue;
        const QString here = path.isEmpty() ? a->text() : path + u'/' + a->text();
        // A submenu is followed recursively with its own text added to the path; only leaf actions
        // become lines.
        if (a->menu()) lines += menuCommands(a->menu()->actions(), here);
        else lines << here;
    }
    return lines;
}

} // namespace storeroom::test
