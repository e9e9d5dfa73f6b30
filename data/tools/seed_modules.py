"""The menu tree (ModuleList), numbering rules (BillSetting) and field captions
(TablesProperty) of a new account set."""

# Permission bits.
RUN, NEW, EDIT, DELETE, SEARCH, PRINT, DESIGN, EXPORT, LAYOUT = 1, 2, 4, 8, 16, 32, 64, 128, 256
AUDIT, UNAUDIT, PASS, TEQUN = 512, 1024, 2048, 4096
ALL = 8191

LIST = RUN | NEW | EDIT | DELETE | SEARCH | PRINT | DESIGN | EXPORT | LAYOUT  # 511
BILL = LIST | AUDIT | UNAUDIT  # 2047
QUERY = RUN | SEARCH | PRINT | DESIGN | EXPORT | LAYOUT  # 497

# Shortcut numbers: virtual-key code + 8192 Shift + 16384 Ctrl + 32768 Alt.
SHIFT, CTRL, ALT = 8192, 16384, 32768


def fkey(n):
    return 0x6F + n  # VK_F1 = 0x70


STOCK = 'stockmgr.bpl'
BASE = 'Baseinfo.bpl'
ANALYSE = 'AnalyseMgr.bpl'
ADMIN = 'ModuleEdMgr.bpl'
UTILITY = 'UtilityMgr.bpl'
PUBLIC = 'PublickMgr.bpl'
LAYOUTMGR = 'LayoutMgr.bpl'
CATERING = 'Catering.bpl'
SYSTEM = 'System'

SEP = '-'

# (ModuleId, Chinese caption, English caption, package, class or command, shortcut, popedom)
# A heading is (ModuleId, caption, English caption) followed by its entries; SEP marks a separator.
MENU = [
    ((100, '基础资料', 'Basic Data'), [
        (101, '部门及仓库资料', 'Departments and Stores', BASE, 'TFmDepart', 0, LIST),
        (102, '用户资料', 'Employees', BASE, 'TFmEmployees', 0, LIST),
        SEP,
        (104, '物品分类', 'Goods Categories', BASE, 'TFmMainKinds', 0, LIST),
        (105, '物品资料管理', 'Goods', BASE, 'TFmGoods', 0, LIST),
        SEP,
        (107, '供应商资料管理', 'Suppliers', BASE, 'TFmProvider', 0, LIST),
    ]),
    ((200, '仓库管理', 'Stock'), [
        (201, '物品入库', 'Stock In', STOCK, 'TFmStockIn', fkey(2), BILL),
        (202, '物品出库', 'Stock Out', STOCK, 'TFmStockOut', fkey(3), BILL),
        (203, '物品直拨', 'Direct Issue', STOCK, 'TFmStockQum', fkey(4), BILL),
        (204, '物品调拨单', 'Stock Transfer', STOCK, 'TFmStockMove', fkey(5), BILL | TEQUN),
        (205, '物品盘点', 'Stocktake', STOCK, 'TFmStockCheck', fkey(6), BILL),
        SEP,
        (207, '退供应商', 'Return to Supplier', STOCK, 'TFmStockRtn', fkey(7), BILL),
        (208, '领用退回', 'Department Return', STOCK, 'TFmStockBack', fkey(8), BILL),
        SEP,
        (210, '物品库存表', 'Stock on Hand', STOCK, 'TFmGoodsStock', fkey(9), QUERY | EDIT | TEQUN),
        (211, '月结', 'Month Closing', STOCK, 'TFmMonthFoot', 0, QUERY | TEQUN),
        (212, '检测修复库存数量', 'Check and Repair Stock', ANALYSE, 'TFmRepairDb', 0, QUERY | TEQUN),
    ]),
    ((300, '采购管理', 'Purchasing'), [
        (301, '物品采购单', 'Purchase Orders', STOCK, 'TFmPurchase', CTRL | ord('G'), BILL),
        (302, '采购付款', 'Purchase Payment', STOCK, 'TfmpurPayment', 0, QUERY | EDIT | PASS),
        SEP,
        (304, '报价信息', 'Supplier Quotes', STOCK, 'TFmQuote', 0, BILL),
        (305, '供应商报价信息', 'Quote Query', STOCK, 'TFmQryQuote', 0, QUERY),
    ]),
    ((400, '查询统计', 'Queries'), [
        (401, '入库单查询', 'Stock-in Bills', STOCK, 'TFmQryStockIn', 0, QUERY),
        (402, '出库单查询', 'Stock-out Bills', STOCK, 'TFmQryStockOut', 0, QUERY),
        (403, '直拨单查询', 'Direct-issue Bills', STOCK, 'TFmQryStockQum', 0, QUERY),
        (404, '调拨单查询', 'Transfer Bills', STOCK, 'TFmQryStockMove', 0, QUERY),
        (405, '盘点单查询', 'Stocktake Bills', STOCK, 'TFmQryStockCheck', 0, QUERY),
        (406, '退货单查询', 'Supplier Returns', STOCK, 'TfmQryStockReturn', 0, QUERY),
        (407, '领用退回单查询', 'Department Returns', STOCK, 'TfmQryStockBack', 0, QUERY),
        (408, '采购单查询', 'Purchase Order Query', STOCK, 'TFmQryPurchase', 0, QUERY),
        SEP,
        (410, '员工资料查询', 'Employee Query', BASE, 'TFmQueryEmp', 0, QUERY),
        (411, '物品资料查询', 'Goods Query', BASE, 'TFmQueryGoodsInfo', 0, QUERY),
        (412, '供应商资料查询', 'Supplier Query', BASE, 'TFmQueryProvider', 0, QUERY),
    ]),
    ((500, '统计分析', 'Analyses'), [
        (501, '物品进销存帐(明细)', 'Stock Ledger (Detail)', ANALYSE, 'TFmStatGoodsinoutDtl', 0, QUERY | EDIT),
        (502, '物品进销存帐(汇总)', 'Stock Ledger (Summary)', ANALYSE, 'TFmStatGdsInoutSum', 0, QUERY),
        (503, '物品流水帐', 'Goods Journal', ANALYSE, 'TFmQryGoodsinout', 0, QUERY),
        (504, '物品进销存明细', 'Goods Movements', PUBLIC, 'TFmQryGoodsinoutEx', 0, QUERY),
        (505, '未出库物品库存', 'Slow-moving Stock', ANALYSE, 'TFmQryUnStock', 0, QUERY),
        (506, '物品超量查询', 'Over/Under Stock', ANALYSE, 'TFmStatGoodsOverLoad', 0, QUERY),
        SEP,
        (508, '部门领物报表', 'Department Issues', ANALYSE, 'TFmDeptDrawAly', 0, QUERY),
        (509, '部门领用报表II', 'Department Issues II', ANALYSE, 'TFmDeptDrawTwo', 0, QUERY),
        (510, '部门收发明细表', 'Department In/Out', ANALYSE, 'TFmDeptInutDtl', 0, QUERY),
        (511, '物品入库分组统计', 'Stock-in by Group', ANALYSE, 'TFmStockinGroupAly', 0, QUERY),
        (512, '物品出库分组统计', 'Stock-out by Group', ANALYSE, 'TFmStockoutGroupAly', 0, QUERY),
        (513, '调拨分组统计表', 'Transfers by Group', ANALYSE, 'TFmStockMvinout', 0, QUERY),
        (514, '物品直拨统计表', 'Direct Issues', ANALYSE, 'TFmGoodsQumAly', 0, QUERY),
        SEP,
        (516, '供应商送货明细表', 'Supplier Deliveries', ANALYSE, 'TFmStatDrGoodsByProv', 0, QUERY),
        (517, '供应商供货金额汇总表', 'Supplier Totals', ANALYSE, 'TfmGoodsoutbyProv', 0, QUERY),
        (518, '供应商供货统计', 'Supplier Analysis', ANALYSE, 'TFmStatProvAnalyse', 0, QUERY),
    ]),
    ((600, '餐饮接口', 'Catering'), [
        (601, '菜单分类', 'Dish Types', BASE, 'TFmMenuType', 0, LIST),
        (602, '菜单--成本卡', 'Dish Cost Cards', BASE, 'TFmMenuList', 0, LIST),
        (603, '菜单查询', 'Dish Query', BASE, 'TFmQueryMenuList', 0, QUERY),
        (604, '批量处理', 'Import Dishes', CATERING, 'TFmDoBatchMenu', 0, RUN | NEW),
        SEP,
        (606, '连接餐饮系统参数设置', 'Catering Link Settings', CATERING, 'TFmRsSet', 0, RUN | NEW | EDIT | SEARCH),
        (607, '菜式材料出库', 'Post Dish Sales', CATERING, 'TFmQueryRsMx', 0, QUERY | PASS),
    ]),
    ((700, '系统管理', 'Administration'), [
        (701, '系统设置', 'System Settings', ADMIN, 'TFmSetting', 0, RUN | EDIT | TEQUN),
        (702, '单据编码设置', 'Bill Numbering', ADMIN, 'TFmSetBillType', 0, LIST),
        (703, '权限设置', 'Operators and Rights', ADMIN, 'TFmOperatorEd', 0, LIST),
        (704, '模块设置', 'Modules', ADMIN, 'TFmModuleEdit', 0, LIST),
        (705, '设置字段属性', 'Field Properties', LAYOUTMGR, 'TFmSetFieldProperty', 0, LIST),
        SEP,
        (707, '系统日志', 'Operation Log', UTILITY, 'TFmQueryLog', 0, QUERY | TEQUN),
        (708, '界面主题设置', 'Themes', UTILITY, 'TFmThemeMgr', 0, RUN | NEW | EDIT | DELETE),
        (709, '数据库升级', 'Import Old Database', ADMIN, 'TFmUpdate', 0, RUN | NEW),
    ]),
    ((800, '系统', 'System'), [
        (801, '重新登录', 'Log On Again', SYSTEM, '$RELOGON', 0, RUN),
        (802, '修改密码', 'Change Password', SYSTEM, '$CHANGEPASSWD', 0, RUN),
        (803, '锁定系统', 'Lock', SYSTEM, '$LOCKSYSTEM', CTRL | ord('L'), RUN),
        SEP,
        (805, '账套管理', 'Account Sets', SYSTEM, '$ACCOUNTMGR', 0, RUN),
        (806, '如何使用', 'How to Use', UTILITY, 'TFmFlowChar', fkey(1), RUN),
        (807, '关于', 'About', SYSTEM, '$SHOWABOUT', 0, RUN),
        SEP,
        (809, '退出系统', 'Exit', SYSTEM, '$EXITSYSTEM', ALT | ord('X'), RUN),
    ]),
]

# Every module and dialog class that the program registers.
REGISTERED = '''TFmDepart TFmEmployees TFmGoods TFmMainKinds TFmProvider TFmQueryEmp TFmQueryGoodsInfo
TFmQueryProvider TFmGoodsStock TFmQryPurchase TfmQryStockBack TFmQryStockCheck TFmQryStockIn TFmQryStockMove
TFmQryStockOut TFmQryStockQum TfmQryStockReturn TFmStockBack TFmStockCheck TFmGoodsInfo TFmStockIn TFmMonthFoot
TFmStockMove TFmStockOut TFmStockQum TFmStockRtn TfmpurPayment TFmPurchase TFmDeptDrawAly TFmDeptDrawTwo
TFmDeptInutDtl TFmStatDrGoodsByProv TFmStatGoodsinoutDtl TFmStatGdsInoutSum TfmGoodsoutbyProv TFmStatGoodsOverLoad
TFmGoodsQumAly TFmStatProvAnalyse TFmQryGoodsinout TFmStockinGroupAly TFmStockMvinout TFmStockoutGroupAly
TFmQryUnStock TFmRepairDb TFmSelectAlyResult TFmSelectAreaInfo TFmSelectBespeak TFmSelectProvBill TFmSelectDate
TFmSelectDepartInfo TFmSelectGoodsinfo TFmSelectMainkindsInfo TFmSelectPicture TFmSelectPlanList TFmQumKinds
TFmSetColor TFmQryGoodsinoutEx TFmModuleEdit TFmOperatorEd TFmSetBillType TFmSetting TFmAbout TFmEntryPass
TFmAccountMgr TFmChangePasswd TFmInputQueryEx TFmLock TFmQueryLog TfmUserLogon TFmUpdate TFmReportDesign
TfmSetLayout TFmSetFieldProperty TFmThemeMgr TfmExport TFmImportQuote TFmQuote TFmQryQuote TFmDoBatchMenu
TFmMenuList TFmMenuType TFmQueryMenuList TFmQueryRsMx TFmRsSet TFmSelectRsTpMx TFmFlowChar'''.split()

# Registered classes that get no menu row, and why.
NO_MENU_ROW = {
    'TFmSelectAlyResult': 'picker of another product',
    'TFmSelectAreaInfo': 'picker (DtlGetArea)',
    'TFmSelectBespeak': 'picker of another product',
    'TFmSelectProvBill': 'picker of the purchase screens',
    'TFmSelectDate': 'picker (DtlGetDate)',
    'TFmSelectDepartInfo': 'picker (DtlGetDepart)',
    'TFmSelectGoodsinfo': 'picker (DtlGetGoods)',
    'TFmSelectMainkindsInfo': 'picker (DtlGetMainKindsInfo)',
    'TFmSelectPicture': 'picker (DtlGetPicture)',
    'TFmSelectPlanList': 'picker of the purchase screens',
    'TFmSelectRsTpMx': 'picker (DtlGetRsParam)',
    'TFmQumKinds': 'picker (DtlQumKinds)',
    'TFmGoodsInfo': 'drop-down under the goods cell of bill grids',
    'TFmSetColor': 'picker (DtlSelectColor)',
    'TFmImportQuote': 'dialog opened from the quote window',
    'TFmAbout': 'built-in $SHOWABOUT',
    'TFmEntryPass': 'dialog (DtlEntryPasswd)',
    'TFmAccountMgr': 'built-in $ACCOUNTMGR',
    'TFmChangePasswd': 'built-in $CHANGEPASSWD',
    'TFmInputQueryEx': 'dialog (DtlInputQueryEx)',
    'TFmLock': 'built-in $LOCKSYSTEM',
    'TfmUserLogon': 'dialog (DtlLogon)',
    'TFmReportDesign': 'dialog (DtlReportPrint)',
    'TfmSetLayout': 'dialog (DtlSetLayout)',
    'TfmExport': 'dialog (DtlExportData)',
}


def module_rows():
    """Yields dicts with every ModuleList column that the seed sets."""
    for h_eq, (heading, entries) in enumerate(MENU, start=1):
        hid, hc, he = heading
        yield dict(ModuleId=hid, ParentId=0, MenuCName=hc, MenuEName=he, ModuleBpl='', ModuleName='',
                   Flag='G', ShortCut='', popedom=RUN, EqNo=h_eq)
        previous = hid
        for eq, entry in enumerate(entries, start=1):
            if entry == SEP:
                yield dict(ModuleId=previous + 1, ParentId=hid, MenuCName=SEP, MenuEName=SEP, ModuleBpl='',
                           ModuleName='', Flag='G', ShortCut='', popedom=0, EqNo=eq)
                previous += 1
                continue
            mid, cname, ename, bpl, name, shortcut, popedom = entry
            assert mid == previous + 1, mid
            previous = mid
            yield dict(ModuleId=mid, ParentId=hid, MenuCName=cname, MenuEName=ename,
                       ModuleBpl=bpl, ModuleName=name, Flag='$' if name.startswith('$') else 'G',
                       ShortCut=str(shortcut) if shortcut else '', popedom=popedom, EqNo=eq)


# Numbering rules: key, name, prefix, table, column, style, sequence width.
BILL_FORMATS = ['PreFix+YYYYMMDD+SeqNo', 'PreFix+YYMMDD+SeqNo', 'PreFix+YMD+SeqNo', 'PreFix+SeqNo']
BILL_SETTINGS = [
    ('StockIn', '入库单', 'RK', 'StockIn', 'BillNo', 0, 4),
    ('StockOut', '出库单', 'CK', 'StockOut', 'BillNo', 0, 4),
    ('StockQum', '直拨单', 'ZB', 'StockQum', 'BillNo', 0, 4),
    ('StockMove', '调拨单', 'DB', 'StockMove', 'BillNo', 0, 4),
    ('StockCheck', '盘点单', 'PD', 'StockCheck', 'BillNo', 0, 4),
    ('StockReturn', '退供应商单', 'TH', 'StockReturn', 'BillNo', 0, 4),
    ('StockBack', '领用退回单', 'TK', 'StockBack', 'BillNo', 0, 4),
    ('Purchase', '采购单', 'CG', 'PurChase', 'BillNo', 0, 4),
    ('Quote', '供应商报价单', 'BJ', 'Quote', 'billno', 0, 4),
    ('FMenu', '菜单成本卡', 'CD', 'FMenu', 'BillNo', 1, 4),
    ('Depart', '部门及仓库编码', '$$', 'Depart', 'DepartId', 3, 2),
    ('bMainKinds', '物品分类编码', '$$', 'Mainkinds', 'KindId', 3, 2),
    ('BGOODS', '物品编码', '$$', 'Goods', 'Goodsid', 3, 4),
]

# Field captions: table -> [(column, caption, required message or None)].
# Screen labels lose their trailing colon; columns joined in for display are listed too.
_BILL_TAIL = [
    ('bTrans', '审核', None), ('Transfer', '审核人', None), ('TransName', '审核人', None),
    ('Creater', '制单', None), ('CreateName', '制单人', None), ('CreateTime', '制单时间', None),
    ('Remark', '摘要', None), ('printtms', '打印次数', None),
]
_LINE = [
    ('BillNo', '单号', None), ('ItemNo', '项次', None),
    ('Goodsid', '物品编号', '物品编号不能为空!'), ('GoodsName', '物品名称', None),
    ('Specs', '规格', None), ('Pdcaddr', '产地', None), ('Unit', '单位', None),
    ('Qty', '数量', None), ('Price', '单价', None), ('Amount', '金额', None), ('Remark', '备注', None),
]

TABLE_PROPERTIES = {
    'StockIn': [
        ('BillNo', '单号', None), ('FDate', '日期', None), ('InoutId', '入库方式', None),
        ('Deptid', '仓库', '请选择入库仓库!'), ('DeptName', '仓库名称', None),
        ('ProvNo', '供应商', '请输入供应商!'), ('ProvCName', '供应商名称', None),
        ('OriginNo', '原始单号', None), ('InvoiceNo', '发票号', None),
        ('Accepter', '验收人', None), ('EmpcName', '验收人姓名', None), ('pBillNo', '采购单号', None),
        ('GoodsQty', '总数', None), ('GoodsAmt', '总额', None),
    ] + _BILL_TAIL,
    'StockInDtl': _LINE + [('bchange', '可改价', None)],
    'StockOut': [
        ('BillNo', '单号', None), ('FDate', '日期', None),
        ('Deptid', '出库仓库', '请选择出库仓库!'), ('DeptName', '出库仓库名称', None),
        ('AccDeptid', '领用部门', '请选择领用部门!'), ('AccDeptName', '领用部门名称', None),
        ('inoutkind', '出库方式', '请选择出库方式!'), ('InoutName', '出库方式名称', None),
        ('OriginNo', '原始单号', None), ('EmpNo', '领物人', None), ('EmpName', '领物人姓名', None),
        ('GoodsQty', '商品总数', None), ('GoodsAmt', '商品总额', None),
    ] + _BILL_TAIL,
    'StockOutDtl': _LINE,
    'StockMove': [
        ('BillNo', '单号', None), ('FDate', '日期', None),
        ('OutDeptId', '调出仓库', '请选择调出仓库!'), ('OutDeptName', '调出仓库名称', None),
        ('InDeptid', '调入仓库', '请选择调入仓库!'), ('InDeptName', '调入仓库名称', None),
        ('OriginNo', '原始单号', None), ('EmpNo', '领物人', None), ('EmpName', '领物人姓名', None),
        ('GoodsQty', '商品总数', None), ('GoodsAmt', '商品总额', None),
    ] + _BILL_TAIL,
    'StockMoveDtl': _LINE,
    'StockQum': [
        ('BillNo', '单号', None), ('FDate', '日期', None), ('InoutId', '入库方式', None),
        ('Deptid', '领用部门', '请选择领用部门!'), ('DeptName', '领用部门名称', None),
        ('ProvNo', '供应商', '请输入供应商!'), ('ProvCName', '供应商名称', None),
        ('OrgBillNo', '原始单号', None), ('InvoiceNo', '发票号', None),
        ('EmpNo', '验收', None), ('EmpName', '验收人姓名', None),
        ('recEmpNo', '领用', None), ('recEmpName', '领用人姓名', None),
        ('Qid', '方式', None), ('Qname', '直拨方式', None),
        ('qDeptid', '登记仓库', None), ('qDeptName', '登记仓库名称', None),
        ('Accdeptid', '核算部门', None),
        ('GoodsQty', '总数', None), ('GoodsAmt', '总额', None),
    ] + _BILL_TAIL,
    'StockQumDtl': _LINE + [('bchange', '可改价', None)],
    'StockCheck': [
        ('BillNo', '单号', None), ('FDate', '盘点日期', None),
        ('DeptId', '盘点仓库', '请选择盘点仓库!'), ('DeptName', '盘点仓库名称', None),
        ('EmpNo', '盘点员', None), ('EmpName', '盘点员姓名', None),
    ] + _BILL_TAIL,
    'StockCheckDtl': [
        ('BillNo', '单号', None), ('ItemNo', '项次', None),
        ('Goodsid', '物品编号', '物品编号不能为空!'), ('GoodsName', '物品名称', None),
        ('Specs', '规格', None), ('Pdcaddr', '产地', None), ('Unit', '单位', None),
        ('AcQty', '帐面数量', None), ('AcPrice', '帐面单价', None), ('AcAmt', '帐面金额', None),
        ('FactQty', '实盘数量', None), ('FactPrice', '实盘单价', None),
        ('LoQty', '盈亏数量', None), ('loAmt', '盈亏金额', None), ('Remark', '备注', None),
    ],
    'StockReturn': [
        ('BillNo', '单号', None), ('FDate', '日期', None), ('inoutkind', '出库方式', None),
        ('Deptid', '退货仓库', '请选择退货仓库!'), ('DeptName', '退货仓库名称', None),
        ('ProvNo', '供应商', '请输入供应商!'), ('ProvName', '供应商名称', None),
        ('OriginNo', '原单号', None), ('EmpNo', '退货人', None), ('EmpName', '退货人姓名', None),
        ('Accepter', '验收人', None), ('GoodsQty', '物品总数', None), ('GoodsAmt', '物品总额', None),
    ] + _BILL_TAIL,
    'StockReturnDtl': _LINE,
    'StockBack': [
        ('BillNo', '单号', None), ('FDate', '日期', None), ('inoutid', '入库方式', None),
        ('Deptid', '退回仓库', '请选择退回仓库!'), ('DeptName', '退回仓库名称', None),
        ('backdeptid', '退货部门', '请选择退货部门!'), ('backdeptname', '退货部门名称', None),
        ('Accepter', '验收人', None), ('EmpName', '验收人姓名', None), ('AccDeptid', '核算部门', None),
        ('EmpNo', '退货人', None), ('GoodsQty', '物品总数', None), ('GoodsAmt', '物品总额', None),
    ] + _BILL_TAIL,
    'StockBackDtl': _LINE,
    'PurChase': [
        ('BillNo', '单号', None), ('CreateTime', '日期', None), ('FDate', '交货日期', None),
        ('ProvNo', '供应商', '请输入供应商!'), ('ProvName', '供应商名称', None),
        ('EmpNo', '采购员', None), ('EmpcName', '采购员姓名', None),
        ('Deptid', '仓库', '请选择仓库!'), ('DeptName', '仓库名称', None),
        ('reqDeptid', '申请部门', None), ('reqdeptname', '申请部门名称', None),
        ('GoodsQty', '物品总数', None), ('GoodsAmt', '物品总额', None),
        ('PurQty', '到货数量', None), ('purAmt', '到货金额', None),
        ('iState', '定单状态', None), ('iPayState', '付款情况', None), ('pDate', '计划日期', None),
        ('bTrans', '审核', None), ('Transfer', '审核人', None), ('TransName', '审核人', None),
        ('Creater', '制单', None), ('CreateName', '制单人', None),
        ('Remark', '摘要', None), ('printtms', '打印次数', None),
    ],
    'purchaseDtl': _LINE + [
        ('curQty', '当前库存', None), ('maxqty', '最高库存', None), ('minqty', '最低库存', None),
        ('price1', '参考价1', None), ('price2', '参考价2', None), ('price3', '参考价3', None),
    ],
    'Quote': [
        ('billno', '单号', None), ('fdate', '日期', None), ('provno', '供应商', '请输入供应商!'),
        ('provcname', '供应商名称', None), ('stdate', '有效期始', None), ('etdate', '有效期止', None),
        ('remark', '备注', None), ('creater', '建档', None), ('transfer', '审核', None),
        ('btrans', '已审核', None), ('createdate', '建档日期', None), ('printtms', '打印次数', None),
    ],
    'Quotedtl': [
        ('billno', '单号', None), ('itemno', '项次', None), ('goodsid', '编码', None),
        ('goodsname', '品名', None), ('specs', '规格', None), ('unit', '单位', None),
        ('price', '价格', None), ('price1', '供应商报价', None), ('price2', '市场调查价格', None),
        ('remark', '备注', None), ('iflag', '标志', None), ('donedesc', '审核结果', None),
    ],
    'Depart': [
        ('DepartId', '部门编号', '部门编号不能为空!'), ('deptid', '部门代码', None),
        ('CName', '中文名', '部门名称不能为空!'), ('EName', '英文名', None),
        ('principal', '负责人', None), ('Tel', '电话', None), ('bStock', '是否库存点', None),
        ('brs', '与餐厅连接', None), ('bSys', '系统资料', None),
        ('Creater', '创建人', None), ('CreateTime', '创建时间', None),
    ],
    'Employees': [
        ('EmpNo', '员工编号', '员工编码不能为空!'), ('EmpCName', '中文名', '员工姓名不能为空!'),
        ('EmpEName', '英文名', None), ('Sex', '性别', None), ('DeptId', '部门', None),
        ('CName', '部门名称', None), ('Birthday', '生日', None), ('Hiredate', '入职日期', None),
        ('knowledge', '学历', None), ('BloodType', '血型', None), ('IdNo', '身份证号', None),
        ('Tel', '电话', None), ('Mobile', '手机', None), ('Address', '地址', None), ('City', '城市', None),
        ('PostCode', '邮编', None), ('Grade', '级别', None), ('Job', '职位', None), ('ZZMM', '政治面貌', None),
        ('Dncourage', '奖励', None), ('punish', '处罚', None), ('TeamNo', '班次', None),
        ('Salary', '基本工资', None), ('iStat', '在职状态', None), ('posid', '岗位', None),
        ('Remark', '备注', None), ('bSys', '系统资料', None), ('CreateTime', '创建时间', None),
    ],
    'Mainkinds': [
        ('KindId', '分类编号', '分类编号不能为空!'), ('KindName', '分类名称', '分类名称不能为空!'),
        ('bUse', '资料是否可用', None), ('Remark', '备注', None),
        ('Creater', '创建人', None), ('CreateTime', '创建时间', None),
    ],
    'Goods': [
        ('Goodsid', '物品编号', '物品编号不能为空!'), ('GoodsKind', '分类', '物品分类不能为空!'),
        ('kindName', '分类名称', None), ('CName', '中文名', '物品名称不能为空!'), ('EName', '英文名', None),
        ('Pym', '拼音码', None), ('BarCode1', '助记码', None), ('Barcode2', '条码', None),
        ('Specs', '规格', None), ('Pdcaddr', '产地', None), ('Unit', '单位', '单位不能为空!'),
        ('MaxPchPrice', '采购价', None), ('MinSalePrice', '最低销售价', None), ('Price', '平日价', None),
        ('Price1', '假日价', None), ('Price2', '其它价', None), ('Price3', '特价', None),
        ('MaxStock', '最高库存', None), ('MinStock', '最低库存', None), ('lossrate', '标准损耗率%', None),
        ('Deptid', '库存点', None), ('MakeName', '生产厂商', None), ('bPasuePur', '暂停采购', None),
        ('bPasueSale', '暂停销售', None), ('bRebate', '可以打折', None), ('bCoverCharge', '收服务费', None),
        ('bStock', '减库存', None), ('bUse', '资料有效', None), ('Remark', '备注', None),
        ('Creater', '创建人', None), ('CreateTime', '创建时间', None),
    ],
    'Provider': [
        ('ProvNo', '供应商编号', '供应商编号不能为空!'), ('ProvCName', '供应商名', '供应商名称不能为空!'),
        ('ProvEName', '英文名称', None), ('AreaNo', '地区', None), ('AreaName', '地区名称', None),
        ('Address', '地址', None), ('PostCode', '邮编', None), ('LinkMan', '联系人', None),
        ('telno', '电话', None), ('mobile', '手机', None), ('EMail', 'Email', None),
        ('Bank', '开户银行', None), ('AccountNo', '银行帐号', None), ('payway', '付款方式', None),
        ('MgrName', '经理', None), ('Accept', '期初应收款', None), ('Pay', '期初应付款', None),
        ('bFlag', '锁定期初', None), ('bUse', '资料有效', None), ('Remark', '备注', None),
        ('Creater', '资料创建', None), ('CreateTime', '创建时间', None),
    ],
    'Area': [('AreaNo', '地区编号', None), ('Name', '地区名称', '地区名称不能为空!'), ('Parentid', '上级地区', None)],
    'providerQuo': [
        ('recno', '记录号', None), ('provno', '供应商', None), ('goodsid', '物品编号', None),
        ('price', '报价', None), ('stdate', '有效期始', None), ('etdate', '有效期止', None), ('billno', '报价单号', None),
    ],
    'QumKinds': [('Qid', '编号', None), ('Qname', '直拨方式', None)],
    'inoutkinds': [('Inoutid', '编号', None), ('Remark', '出入库方式', None), ('idir', '方向', None)],
    'FMenuType': [('FMenuId', '分类编号', '分类编号不能为空!'), ('FTypeName', '分类名称', '分类名称不能为空!')],
    'FMenu': [
        ('BillNo', '单号', None), ('FName', '菜单名称', '菜单名称不能为空!'), ('fMenuId', '菜式编码', None),
        ('FUnit', '单位', None), ('Price', '售价', None), ('CostPrice', '成本价', None),
        ('sprice', '售价(例)', None), ('sprice2', '售价(中)', None), ('sprice3', '售价(大)', None),
        ('scrate', '食材率%', None), ('gx', '健康功效', None), ('metd', '烹饪方法', None),
        ('std', '出品标准', None), ('yq', '食材选择标准及要求', None), ('Remark', '备注', None),
        ('CreateDate', '创建日期', None),
    ],
    'FMenuDtl': [
        ('BillNo', '单号', None), ('ItemNo', '项次', None), ('Goodsid', '编码', None), ('GoodsName', '名称', None),
        ('Unit', '单位', None), ('Qty', '用量(例)', None), ('qty2', '用量(中)', None), ('qty3', '用量(大)', None),
        ('Price', '折成本价(例)', None), ('price2', '折成本价(中)', None), ('price3', '折成本价(大)', None),
        ('purprice', '采购价(元)', None), ('icalc', '核算方式', None), ('itype', '项目类别', None),
        ('Remark', '备注', None),
    ],
    'LogFile': [
        ('Logid', '编号', None), ('Date', '日期', None), ('Operator', '操作员', None),
        ('EmpcName', '操作员姓名', None), ('Descs', '动作描述', None), ('iFlag', '动作标志', None),
        ('FlagDesc', '动作', None), ('ModuleClass', '类名', None), ('ModuleName', '模块名', None),
    ],
    'BillSetting': [
        ('Id', '自动编号', None), ('BillNo', '单据编号', '单据编号不能为空!'), ('BillName', '单据名称', None),
        ('PreFix', '编码前缀', None), ('TableName', '表名', None), ('FieldName', '字段名', None),
        ('BillStyle', '编码格式序号', None), ('SeqNoLen', '顺序号长度', None), ('BillFormat', '编码格式', None),
        ('CreateTime', '创建时间', None),
    ],
    'ModuleList': [
        ('ModuleId', '模块编号', '模块编号不能为空!'), ('ParentId', '上级模块编号', None),
        ('MenuCName', '菜单名称(中文)', '菜单名称不能为空!'), ('MenuEName', '菜单名称(英文)', None),
        ('MenuTName', '菜单名称(繁体)', None), ('ModuleBpl', '包文件', None), ('ModuleName', '类模块', None),
        ('Flag', '标志', None), ('ShortCut', '快捷键', None), ('Icon', '图标', None),
        ('popedom', '模块权限', None), ('bVisable', '是否在菜单中显示', None), ('pflag', '产品标志', None),
        ('EqNo', '顺序', None),
    ],
    'TablesProperty': [
        ('tableName', '表名', None), ('FieldName', '字段名', None), ('cName', '中文名称', None),
        ('bNull', '不能为空', None), ('bNullMessage', '为空提示', None), ('CreateTime', '创建时间', None),
    ],
    'Operator': [
        ('Userid', '操作员', None), ('passwd', '密码', None), ('bCkAcc', '所有仓库', None),
        ('ckAcclst', '可选仓库', None), ('Creater', '创建人', None),
    ],
    'sysSetting': [
        ('SysId', '编号', None), ('CodeNo', '公司代码', None), ('cCmpName', '中文名称', None),
        ('eCmpName', '英文名称', None), ('AreaName', '地区', None), ('Address', '公司地址', None),
        ('PostCode', '邮编', None), ('Tel', '电话', None), ('Fax', '传真', None), ('principal', '负责人', None),
        ('web', '公司主页', None), ('LinkMan', '联系人', None), ('Email', 'Email', None),
        ('ChkoutDay', '每月结帐日', None), ('ChkOutDate', '结帐日期', None), ('PriceMode', '库存计价方式', None),
        ('bStart', '系统启用', None), ('StartDate', '启用日期', None), ('YearMth', '已结帐年月', None),
        ('bOut', '是否允许负库存出库', None), ('pointlen', '金额小数位', None), ('pointlen2', '单价小数位', None),
        ('bAlin', '不足小数位补零', None), ('Remark', '备注', None),
    ],
}
