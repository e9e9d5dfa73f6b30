/*
 * Three master-data query windows (employees, goods, suppliers), each described entirely in its
 * constructor. The constructor passes TFilterQueryFrm a Setup built positionally in field order:
 * names and texts, detail module, select, detail table, alias, store columns, layout, field table,
 * footer fields and kinds, amount formatting, order, key field and empty guard. It then adds
 * condition boxes whose conditions are joined in the order they are added. Building the statement,
 * running it and opening a row's record in its own window are left to the base frame.
 */
#include "MasterQueryForms.h"

namespace storeroom {

// Nothing is summed: no detail table, store columns or footer, and no amount formatting. Captions
// come from the Employees field properties. The record window locates the row by EmpNo, and
// details are refused while the result is empty.
TFmQueryEmp::TFmQueryEmp(QWidget *parent)
    : TFilterQueryFrm({QStringLiteral("FmQueryEmp"), QStringLiteral("员工资料查询"), QStringLiteral("正在进入员工资料查询系统..."),
                       QStringLiteral("Baseinfo.bpl;TFmEmployees"),
                       // Built-in accounts stay hidden; an unset flag counts as an ordinary employee.
                       QStringLiteral("select E.*, D.CName from Employees E left join Depart D on E.DeptId = D.DepartId "
                                      "where coalesce(E.bSys, 0) = 0"),
                       {}, QStringLiteral("E"), {}, QStringLiteral("员工资料"), QStringLiteral("Employees"), {}, {}, false,
                       QStringLiteral(" order by E.EmpNo"), QStringLiteral("EmpNo"), true},
                      parent)
{
    // The department box has a department picker and is matched on the employee's department
    // column.
    addCodeFilter(QStringLiteral("部门："), QStringLiteral("E.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("员工编号："), QStringLiteral("E.EmpNo"), PickKind::Employee);
    // The name text matches when it is contained in either the Chinese or the English name column,
    // since all is left false.
    addContainsFilter(QStringLiteral("员工姓名："), {QStringLiteral("E.EmpcName"), QStringLiteral("E.EmpeName")});
    // The empty first item means no condition; otherwise the chosen item's value (M, F or U) is
    // bound against E.Sex.
    addChoiceFilter(QStringLiteral("性别："), QStringLiteral("E.Sex"),
                    {{QStringLiteral("男"), QStringLiteral("M")}, {QStringLiteral("女"), QStringLiteral("F")}, {QStringLiteral("未知"), QStringLiteral("U")}});
    // A ticked date restricts the birthday to that whole day; an unticked one adds nothing.
    addDayFilter(QStringLiteral("生日："), QStringLiteral("E.Birthday"));
    addDayFilter(QStringLiteral("入职日期："), QStringLiteral("E.HireDate"));
    // These four boxes have no pick button and are matched as plain codes on their own columns.
    addCodeFilter(QStringLiteral("学历："), QStringLiteral("E.KnowLedge"));
    addCodeFilter(QStringLiteral("血型："), QStringLiteral("E.BloodType"));
    addCodeFilter(QStringLiteral("电话："), QStringLiteral("E.Tel"));
    addCodeFilter(QStringLiteral("手机："), QStringLiteral("E.Mobile"));
    // The Number pick kind makes the box hold a number, where 0 means none.
    addCodeFilter(QStringLiteral("班次："), QStringLiteral("E.TeamNo"), PickKind::Number);
}

// Unlike the other two screens, guardEmpty is false here, so details may be asked for even on an
// empty result. The record window locates the row by Goodsid.
TFmQueryGoodsInfo::TFmQueryGoodsInfo(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQueryGoodsInfo"), QStringLiteral("物品资料查询"), QStringLiteral("正在进入物品资料查询系统..."),
           QStringLiteral("Baseinfo.bpl;TFmGoods"),
           QStringLiteral("select G.Goodsid, G.GoodsKind, M.kindName, G.CName, G.EName, G.Pym, G.BarCode1, G.Barcode2, G.Specs, "
                          "G.Pdcaddr, G.Unit, G.MaxPchPrice, G.MinSalePrice, G.Price, G.Price1, G.Price2, G.Price3, G.MaxStock, "
                          "G.MinStock, G.bPasuePur, G.bPasueSale, G.bRebate, G.bCoverCharge, G.MakeName, G.Remark, G.bUse, "
                          "G.CreateTime, G.Creater from Goods G left join Mainkinds M on G.Goodskind = M.Kindid where 1=1"),
           {}, QStringLiteral("G"), {}, QStringLiteral("物品资料"), QStringLiteral("Goods"), {}, {}, false,
           QStringLiteral(" order by G.Goodsid"), QStringLiteral("Goodsid"), false},
          parent)
{
    addCodeFilter(QStringLiteral("物品编号："), QStringLiteral("G.Goodsid"));
    addContainsFilter(QStringLiteral("物品名称："), {QStringLiteral("G.cName")});
    // The category box takes no label or column; its condition is entirely the base frame's own.
    addCategoryFilter();
    addContainsFilter(QStringLiteral("拼音码："), {QStringLiteral("G.Pym")});
    // With all set to true, the text must be contained in both barcode columns, not just one.
    addContainsFilter(QStringLiteral("条形码："), {QStringLiteral("G.BarCode1"), QStringLiteral("G.BarCode2")}, true);
    addContainsFilter(QStringLiteral("规格："), {QStringLiteral("G.Specs")});
    addContainsFilter(QStringLiteral("产地："), {QStringLiteral("G.PdcAddr")});
    addContainsFilter(QStringLiteral("生产厂家："), {QStringLiteral("G.MakeName")});
    // Each of these four boxes, when ticked, asks for its flag column to be 1.
    addFlagFilter(QStringLiteral("暂停采购"), QStringLiteral("G.bPasuePur"));
    addFlagFilter(QStringLiteral("暂停销售"), QStringLiteral("G.bPasueSale"));
    addFlagFilter(QStringLiteral("收服务费"), QStringLiteral("G.bCoverCharge"));
    addFlagFilter(QStringLiteral("可打折"), QStringLiteral("G.bRebate"));
}

// The empty alias replaces the default "s", which is why the conditions below name their columns
// with no table prefix; the select reads Provider alone.
TFmQueryProvider::TFmQueryProvider(QWidget *parent)
    : TFilterQueryFrm({QStringLiteral("FmQueryProvider"), QStringLiteral("供应商资料查询"),
                       QStringLiteral("正在进入供应商资料查询系统..."), QStringLiteral("BaseInfo.bpl;TFmProvider"),
                       QStringLiteral("select * from Provider where 1=1"), {}, {}, {}, QStringLiteral("供应商资料"),
                       QStringLiteral("Provider"), {}, {}, false, QStringLiteral(" order by ProvNo"), QStringLiteral("ProvNo"), true},
                      parent)
{
    // The supplier code box has the supplier picker; the record window locates the row by ProvNo.
    addCodeFilter(QStringLiteral("供应商编号："), QStringLiteral("ProvNo"), PickKind::Provider);
    addContainsFilter(QStringLiteral("供应商名称："), {QStringLiteral("ProvcName"), QStringLiteral("ProveName")});
    addContainsFilter(QStringLiteral("经理："), {QStringLiteral("MgrName")});
    addContainsFilter(QStringLiteral("联系人："), {QStringLiteral("LinkMan")});
    addContainsFilter(QStringLiteral("银行帐号："), {QStringLiteral("AccountNo")});
    addContainsFilter(QStringLiteral("地址："), {QStringLiteral("Address")});
}

} // namespace storeroom
