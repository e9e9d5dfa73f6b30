#pragma once

#include "DataSet.h"
#include "DbGridEhEx.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "ShellTestSupport.h"
#include "StockForms.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace storeroom::test {

inline void processPosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

inline Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
inline QString str(const char *text) { return QString::fromUtf8(text); }

// The stock windows' tests: the operator logged in through the main window
// with every interaction scripted.
class BillWindowTest : public BackendTest {
protected:
    // Logged in as admin; with a bill day, the clock stands at 15 June 2024
    // 10:00, the system is in use since 1 January 2024 and these modules
    // carry every right of a bill window. Amounts 2 places, prices 4.
    std::unique_ptr<TfmMain> login(TestDb &t, std::initializer_list<int> modules, bool billDay = true)
    {
        registerFrameworkForms(FormRegistry::instance());
        registerStockForms(FormRegistry::instance());
        scriptLogin(scripted.get(), {registerAccountSet(t), {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        processPosted();
        scripted->clear();
        logon_ = w->GetLogonInfo();
        logon_->pointlen = 2;
        logon_->pointlenprc = 4;
        if (!billDay) return w;
        scripted->fixedNow = QDateTime(QDate(2024, 6, 15), QTime(10, 0));
        logon_->bStart = true;
        logon_->bckAcc = true;
        logon_->ckDate = scripted->fixedNow;
        logon_->startDate = QDateTime(QDate(2024, 1, 1), QTime());
        for (int module : modules) grant(t, module, 2047);
        t->exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?"), {logon_->startDate});
        return w;
    }
    static void grant(TestDb &t, int moduleId, int bits)
    {
        t->exec(QStringLiteral("delete from UserPriv where Userid = 'admin' and ModuleId = ?"), {moduleId});
        t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', ?, ?)"), {moduleId, bits});
    }
    // The window with the operator's rights applied, as the launcher leaves it.
    template <class Form>
    QPointer<Form> openWindow(int moduleId)
    {
        QPointer<Form> form = new Form;
        postMainEvent(form, WM_SETMODULEID, moduleId);
        processPosted();
        form->show();
        processPosted();
        return form;
    }
    // Types into a cell of a line grid, as the grid's editor would.
    static bool typeCell(TDBGridehEx *grid, DataSet *lines, const QString &field, const QVariant &value)
    {
        const QModelIndex index = grid->model()->index(lines->currentRow(), grid->columnOfField(field));
        if (!(grid->model()->flags(index) & Qt::ItemIsEditable)) return false;
        return grid->model()->setData(index, value, Qt::EditRole);
    }
    void answer(std::initializer_list<int> answers)
    {
        scripted->answers.clear();
        for (int a : answers) scripted->answers.enqueue(a);
    }
    // A message that begins with the text was shown.
    bool shown(const QString &text)
    {
        for (const MessageRequest &m : scripted->messages)
            if (m.text.startsWith(text)) return true;
        return false;
    }

    ScopedScriptedInteraction scripted;
    LogonInfo *logon_ = nullptr;
};

} // namespace storeroom::test
