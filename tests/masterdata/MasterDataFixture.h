#pragma once

#include "BaseForm.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "Interaction.h"
#include "MainWindow.h"
#include "MasterDataForms.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace storeroom::test {

// A logged-in main window over a fresh demo account set, with the
// master-data screens registered and every interaction scripted.
class MasterDataTest : public BackendTest {
protected:
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        registerFrameworkForms(FormRegistry::instance());
        registerMasterDataForms(FormRegistry::instance());
        scriptLogin(scripted.get(), {registerAccountSet(t), {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        processPosted();
        scripted->clear();
        return w;
    }
    static void processPosted()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    // The commands as if the operator held every right.
    static void allowAll(TBaseFm *form)
    {
        for (TxAction *a : form->findChildren<TxAction *>()) a->setEnabled(true);
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->setModified(true);
    }
    static int count(TestDb &t, const QString &sql, const QVariantList &params = {})
    {
        return t->scalar(sql, params).toInt();
    }

    ScopedScriptedInteraction scripted;
};

} // namespace storeroom::test
