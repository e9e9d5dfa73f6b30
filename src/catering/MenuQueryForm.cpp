/*
 * Sets up the dish query over FMenu: the base frame gets the table, the select text, the cost-card
 * module opened for details, the footer fields and the sort order, and the constructor then adds
 * the search conditions shown above the result grid.
 */
#include "MenuQueryForm.h"

namespace storeroom {

TFmQueryMenuList::TFmQueryMenuList(QWidget *parent)
    : TFilterQueryFrm({QStringLiteral("FmQueryMenuList"), QStringLiteral("菜单查询"), QStringLiteral("正在进入菜单查询系统..."),
                       QStringLiteral("baseinfo.bpl;TFmMenuList"), QStringLiteral("select * from FMenu where 1=1"), {},
                       QStringLiteral("FMenu"), {}, QStringLiteral("菜单记录"), QStringLiteral("FMenu"),
                       {QStringLiteral("BillNo"), QStringLiteral("FName")}, {5, 3}, false,
                       QStringLiteral(" order by BillNo"), QStringLiteral("BillNo"), true},
                      parent)
{
    addCodeFilter(QStringLiteral("菜单单号："), QStringLiteral("BillNo"));
    addContainsFilter(QStringLiteral("菜单名称："), {QStringLiteral("FName")});
    addCodeFilter(QStringLiteral("菜式编码："), QStringLiteral("FMenuid"), PickKind::Dish);
    // Each choice adds its SQL fragment to the where clause; an empty fragment for "所有菜单" leaves
    // the query unfiltered, the other two keep dishes without or with rows in FMenuDtl.
    addRadioFilter(QStringLiteral("组成材料："),
                   {{QStringLiteral("所有菜单"), QString()},
                    {QStringLiteral("未定义组成材料菜单"), QStringLiteral(" and BillNo not in (select BillNo from FMenuDtl)")},
                    {QStringLiteral("已定义组成材料菜单"), QStringLiteral(" and BillNo in (select BillNo from FMenuDtl)")}});
}

} // namespace storeroom
