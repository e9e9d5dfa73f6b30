/*
 * Copies the point-of-sale system's dishes into the local dish list FMenu. All dishes are read in
 * one query, joined to their category and outlet, and ordered by outlet, category and code. For
 * each dish an update matched case-insensitively on the code refreshes an existing entry. When
 * that update touches nothing, a row is inserted with the next bill number. All writes share one
 * transaction, which is committed only after the last dish.
 */
#include "DishImport.h"

#include "BillNumbering.h"
#include "OutsideDatabase.h"

namespace storeroom {

DishImportResult importPosDishes(Database &store, OutsideDatabase &pos, const QDateTime &now,
                                 const std::function<void(int, int, const Row &)> &progress)
{
    const RowSet dishes = pos.select(QStringLiteral(
        "select r.cod, r.price pc, r.rsname nm, r.sunit dw, r.dcost cost, r1.deptname note1, r2.rmnmae note2 "
        "from rs_menus r left join rs_menustype r2 on r.rmid = r2.rmid left join rs_depart r1 on r2.deptid = r1.deptid "
        "order by r1.deptid, r2.rmid, r.cod"));
    // Thrown before the transaction opens, so no local table is touched.
    if (dishes.isEmpty()) throw Refusal(QStringLiteral("餐饮系统没有菜单数据!"));

    DishImportResult result;
    Transaction tx(store);
    BillNumbering numbering(store);
    for (int i = 0; i < dishes.size(); ++i) {
        const Row &d = dishes[i];
        if (progress) progress(i, dishes.size(), d);
        const QString code = d.text(QStringLiteral("cod")).trimmed();
        // A dish with a blank code is skipped and counted neither as added nor as updated.
        if (code.isEmpty()) continue;
        // Throwing here leaves tx uncommitted, so dishes handled earlier in the loop are not
        // committed either.
        if (code.size() > 20) throw Refusal(QStringLiteral("菜式编码[%1]超过20个字符,无法导入!").arg(code));
        // The dish list keeps shorter texts than some point-of-sale systems.
        const QString name = d.text(QStringLiteral("nm")).trimmed().left(50);
        const QString unit = d.text(QStringLiteral("dw")).trimmed().left(10);
        // Price and cost are rounded to 4 decimal places before they are written.
        const Decimal price = d.decimal(QStringLiteral("pc")).rounded(4);
        const Decimal cost = d.decimal(QStringLiteral("cost")).rounded(4);
        // The affected-row count decides the branch. Example: "ab1" matches an existing "AB1"
        // through lower(), so that entry is updated and no duplicate is inserted.
        const int touched = store.exec(QStringLiteral("update FMenu set FName = ?, FUnit = ?, Price = ?, CostPrice = ? "
                                                      "where lower(fMenuId) = lower(?)"),
                                       {name, unit, price.toVariant(), cost.toVariant(), code});
        if (touched > 0) {
            ++result.updated;
            continue;
        }
        // A new number is drawn only for inserted dishes, so updates consume no numbers.
        const QString billNo = numbering.next(QStringLiteral("FMenu"));
        store.exec(QStringLiteral("insert into FMenu (BillNo, FName, fMenuId, FUnit, Price, CostPrice, CreateDate) "
                                  "values (?, ?, ?, ?, ?, ?, ?)"),
                   {billNo, name, code, unit, price.toVariant(), cost.toVariant(), now});
        ++result.added;
    }
    tx.commit();
    // A final call with done equal to total and an empty row reports completion.
    if (progress) progress(dishes.size(), dishes.size(), Row());
    return result;
}

} // namespace storeroom
