/*
 * Fixture for saving a stock-in bill on a PostgreSQL account set whose session is lost. enter()
 * logs in and seeds a store-room, a provider and two goods, and typeBill() fills the stock-in
 * window without saving. The static checks then read the stored bill and the error log back. Tests
 * call enter() before opening the window, and typeBill() before cutting the session.
 */
#pragma once

#include "BillWindowTest.h"
#include "ErrorLog.h"
#include "FieldBinder.h"
#include "IniFile.h"
#include "StockInForm.h"

#include <QLineEdit>

namespace storeroom::test {

// A stock-in bill being entered on a PostgreSQL account set whose server
// goes away under it.
class BillReconnectTest : public BillWindowTest {
protected:
    static constexpr int kStockInModule = 201;

    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {kStockInModule});
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit) values ('A100', '大米', 'DM', '袋'), "
                               "('B200', '食用油', 'SYY', '桶')"));
        return w;
    }
    // A new bill of two lines (10 × 9.5 and 4 × 2.5), typed but not saved.
    QString typeBill(TFmStockIn *form)
    {
        form->ActNew->trigger();
        // The bill number is read right after ActNew, before anything is typed, so the checks can
        // find the bill once it is saved.
        const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
        type(form, form->EdDeptid, QStringLiteral("01"));
        type(form, form->EdProvNo, QStringLiteral("P1"));
        const struct {
            const char *goods, *price, *qty;
        } lines[] = {{"A100", "9.5", "10"}, {"B200", "2.5", "4"}};
        for (const auto &l : lines) {
            form->ActInsertSub->trigger();
            EXPECT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Goodsid"), QString::fromLatin1(l.goods)));
            EXPECT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Price"), QString::fromLatin1(l.price)));
            EXPECT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Qty"), QString::fromLatin1(l.qty)));
        }
        EXPECT_EQ(form->AdsDetail->rowCount(), 2);
        return billNo;
    }
    // The edit is marked modified before the binder commits it, just as a typed edit would be.
    static void type(TFmStockIn *form, QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->setModified(true);
        form->binder()->commit();
    }
    // The bill is stored exactly once, whole.
    static void expectSavedOnce(TestDb &t, const QString &billNo)
    {
        // One head and two lines, with GoodsAmt 10 × 9.5 + 4 × 2.5 = 95 + 10 = 105.
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {billNo}).toInt(), 1);
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = ?"), {billNo}).toInt(), 2);
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from StockIn where BillNo = ?"), {billNo})),
                  dec("105"));
    }
    // No message, or only Chinese ones: the driver's English may follow a Chinese text only.
    bool noEnglishOnlyMessage()
    {
        // A message fails when it is empty or its first character is below 0x80 (ASCII), so a text
        // that opens in English is caught.
        for (const MessageRequest &m : scripted->messages)
            if (m.text.isEmpty() || m.text.front().unicode() < 0x80) return false;
        return true;
    }
    static bool errorLogMentions(const QString &text)
    {
        // Reads the error log as an ini file and scans every value of every section for the text.
        IniFile log;
        log.load(ErrorLog::defaultPath());
        for (const QString &day : log.sections())
            for (const QString &key : log.keys(day))
                if (log.value(day, key).contains(text)) return true;
        return false;
    }
};

} // namespace storeroom::test
