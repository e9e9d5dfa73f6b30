/*
 * Implements TAnalysisFrm, the shared window behind every analysis. From the catalogue entry and
 * the look it builds a filter grid, an action row, one read-only grid per page and a chart view
 * beside them. runQuery reads the widgets into an AnalysisFilter, checks it and runs the entry. It
 * then loads each page's rows into its DataSet with types, captions, decimals and footers, redraws
 * the chart and refreshes the report variables. Widgets are found again by option key through
 * boxes_ and names_, so filter() and fillReportVars() see only what buildFilters created.
 * Printing, chart export and double-click drill-down all work from the current pages and chart.
 */
#include "AnalysisFrame.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "DateRangeRow.h"
#include "DbGridEhEx.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QButtonGroup>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace storeroom {

using namespace AnalysisOption;

namespace {

// Filters fill three label/box pairs per grid row, which makes six grid columns.
constexpr int kColumnsPerRow = 3;
// These are the footer kinds handed to SetGridFooter: the first for the first column's cell, the
// second for each summed column.
constexpr int kTotalText = 5, kSum = 1;
// Which selection dialog a code filter's picker opens; NoPick gives no picker.
enum Pick { NoPick, PickDepart, PickProvider, PickEmployee, PickKind, PickGoods };

const QHash<QString, QString> &captions()
{
    // The table is built once, on first call. Keys are lower-case column names, so every lookup
    // lowers the column first.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const QList<QPair<const char *, const char *>> pairs{
            {"fdate", "日期"}, {"fday", "日期"}, {"billno", "单号"}, {"pbillno", "单号"}, {"inoutid", "方式编号"},
            {"kindname", "分类名称"}, {"kindid", "分类编号"}, {"remark", "出入库方式"}, {"inoutname", "出入库方式"}, {"deptid", "仓库/部门编号"},
            {"deptname", "仓库/部门名称"}, {"accdeptid", "领物部门编号"}, {"accdeptname", "领物部门"},
            {"outdeptid", "出货仓库编号"}, {"outdeptname", "出货仓库"}, {"indeptid", "进货仓库编号"},
            {"indeptname", "进货仓库"}, {"provno", "供应商编号"}, {"provname", "供应商名称"}, {"empno", "领物人编号"},
            {"empname", "领物人"}, {"empcname", "领物人"}, {"accepter", "经手人"}, {"goodsid", "物品编号"},
            {"goodsname", "物品名称"}, {"specs", "规格"}, {"pdcaddr", "产地"}, {"unit", "单位"}, {"qty", "数量"},
            {"price", "单价"}, {"amount", "金额"}, {"icount", "笔数"}, {"desc1", "来源编号"}, {"desc2", "来源名称"},
            {"desc3", "去向编号"}, {"desc4", "去向名称"}, {"desc5", "方式"}, {"inamt", "入库金额"},
            {"outamt", "出库金额"}, {"xhamt", "消耗金额"}, {"fyamt", "费用金额"}, {"sumamt", "合计金额"},
            {"sumremark", "备注"}, {"aqty", "入库数量"}, {"aamt", "入库金额"}, {"bqty", "直拨数量"}, {"bamt", "直拨金额"},
            {"cqty", "入库+直拨数量"}, {"camt", "入库+直拨金额"}, {"dqty", "退货数量"}, {"damt", "退货金额"},
            {"eqty", "供货数量"}, {"eamt", "供货金额"}, {"qumamt", "直拨金额"}, {"rtnamt", "退货金额"},
            {"inqty", "入库数量"}, {"inprice", "入库单价"}, {"outqty", "出库数量"}, {"outprice", "出库单价"},
            {"costprice", "成本单价"}, {"outcostamt", "出库成本金额"}, {"goodsqty", "库存数量"},
            {"goodsprice", "库存单价"}, {"goodsamt", "库存金额"}, {"maxstock", "最高库存"}, {"minstock", "最低库存"}};
        for (const auto &[k, v] : pairs) m.insert(QString::fromUtf8(k), QString::fromUtf8(v));
        return m;
    }();
    return map;
}

bool isPrice(const QString &column)
{
    const QString c = column.toLower();
    // Example: "inPrice" and "CostPrice" both match.
    return c.endsWith(QLatin1String("price"));
}

bool isSummed(const QString &column)
{
    const QString c = column.toLower();
    // Example: "inAmt" lowers to "inamt" and ends in "amt", so it is summed. "iCount" is summed
    // though it matches none of the endings.
    if (c == QLatin1String("icount")) return true;
    for (const char *end : {"qty", "amt", "amount"})
        if (c.endsWith(QLatin1String(end))) return true;
    return false;
}

bool isNumber(const QString &column)
{
    const QString c = column.toLower();
    // MaxStock and MinStock are numeric but not summed, so they get no footer total.
    return isSummed(column) || isPrice(column) || c == QLatin1String("maxstock") || c == QLatin1String("minstock");
}

// Where a movement kind's bill is kept; empty: nothing to open.
QString billModule(int inoutId, bool incoming)
{
    // Listed ids map to fixed modules, and ids 1, 8 and 23 open nothing. Any other id opens the
    // stock-out module, unless the row came from an incoming page.
    switch (inoutId) {
    case 2:
    case 21: return QStringLiteral("StockMgr.bpl;TFmStockCheck");
    case 4: return QStringLiteral("StockMgr.bpl;TFmStockIn");
    case 5:
    case 25: return QStringLiteral("StockMgr.bpl;TFmStockMove");
    case 6: return QStringLiteral("PosMgr.bpl;TFmStockBack");
    case 7: return QStringLiteral("StockMgr.bpl;TFmStockQum");
    case 32: return QStringLiteral("StockMgr.bpl;TFmStockRtn");
    case 1:
    case 8:
    case 23: return {};
    default: return incoming ? QString() : QStringLiteral("StockMgr.bpl;TFmStockOut");
    }
}

QString pageTitle(QString caption)
{
    // Exactly three characters are removed: "&2 X" becomes "X".
    if (caption.startsWith(u'&')) caption = caption.mid(3);
    return caption;
}

} // namespace

TAnalysisFrm::TAnalysisFrm(AnalysisLook look, QWidget *parent) : TBaseQueryFrm(parent), look_(std::move(look))
{
    // The entry must exist, because the window's title and filters come from it.
    entry_ = findAnalysis(look_.entry);
    Q_ASSERT(entry_);
    setObjectName(look_.objectName);
    setWindowTitle(entry_->caption);
    grid_ = new QGridLayout(PanelBDS);
    grid_->setContentsMargins(2, 2, 2, 2);
    // Only the box columns (1, 3, 5) stretch; the label columns keep their width.
    for (int c = 0; c < kColumnsPerRow; ++c) grid_->setColumnStretch(2 * c + 1, 1);
    buildFilters();

    auto *actions = new QWidget(this);
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(2, 2, 2, 2);
    BtnPrint = new QPushButton(QStringLiteral("&P打印"), actions);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setToolTip(QStringLiteral("打印当前页的表格和图表"));
    BtnExportChart = new QPushButton(QStringLiteral("导出图表..."), actions);
    BtnExportChart->setObjectName(QStringLiteral("BtnExportChart"));
    BtnExportChart->setToolTip(QStringLiteral("把图表存为PNG图片或PDF文件"));
    actionLayout->addWidget(BtnPrint);
    actionLayout->addWidget(BtnExportChart);
    // Derived windows add their own buttons to PanelActions, between the fixed buttons and the
    // notes.
    PanelActions = new QWidget(actions);
    auto *extra = new QHBoxLayout(PanelActions);
    extra->setContentsMargins(0, 0, 0, 0);
    actionLayout->addWidget(PanelActions);
    actionLayout->addStretch(1);
    for (const QString &note : look_.notes) {
        auto *l = new QLabel(note, actions);
        l->setStyleSheet(QStringLiteral("color: #a00000;"));
        actionLayout->addWidget(l);
    }
    resultLayout()->addWidget(actions);
    connect(BtnPrint, &QPushButton::clicked, this, [this] { guarded([this] { printPage(); }); });
    connect(BtnExportChart, &QPushButton::clicked, this, [this] { guarded([this] { exportChartAsked(); }); });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    QList<TDBGridehEx *> grids;
    QStringList names;
    for (int p = 0; p < look_.layoutNames.size(); ++p) {
        // Page 0 reuses AdsQueryData when the base form has one; the other pages get their own
        // DataSet owned by this window.
        DataSet *data = p == 0 && AdsQueryData ? AdsQueryData : new DataSet(db(), this);
        data->setReadOnly(true);
        auto *grid = new TDBGridehEx(PageControl);
        grid->setObjectName(QStringLiteral("dbgPage%1").arg(p + 1));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setDataSet(data);
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [this, p](const QModelIndex &index) { guarded([this, p, index] { openLine(p, index.row()); }); });
        data_ << data;
        grids_ << grid;
        grids << grid;
        names << look_.layoutNames[p];
        // The tab gets only its "&N " prefix until runQuery sets the caption.
        PageControl->addTab(grid, QStringLiteral("&%1 ").arg(p + 1)); // captions come with the first run
    }
    // Grids and layout names go to the base form together, in page order.
    setDbgrid(grids, names);
    // The chart beside the pages, so that it is seen with whatever page shows.
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("SplitChart"));
    split->addWidget(PageControl);
    chartView_ = new QChartView(split);
    chartView_->setObjectName(QStringLiteral("ChartView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumWidth(260);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // Initial widths are 640 and 520. The grid side cannot collapse; the chart side can.
    split->setSizes({640, 520});
    split->setCollapsible(0, false);
    // A window without a chart hides the view, and drawChart never builds one.
    if (look_.chart.kind == ChartSpec::None) chartView_->hide();
    resultLayout()->addWidget(split, 1);
}

QString TAnalysisFrm::label(const QString &option, const QString &fallback) const
{
    // Uses the look's label text, else the default passed in.
    return look_.labels.value(option, fallback);
}

void TAnalysisFrm::place(const QString &text, QWidget *box)
{
    // Example: the fifth placement, cell_ 4, lands in row 1, with its label in column 2 and its
    // box in column 3. An empty text leaves the label cell empty.
    const int row = cell_ / kColumnsPerRow, column = 2 * (cell_ % kColumnsPerRow);
    if (!text.isEmpty()) grid_->addWidget(new QLabel(text, PanelBDS), row, column);
    grid_->addWidget(box, row, column + 1);
    ++cell_;
}

QLineEdit *TAnalysisFrm::codeFilter(const QString &option, const QString &text, int pick, const QString &subOption)
{
    QLineEdit *code = nullptr, *name = nullptr;
    std::function<void()> picker;
    if (pick != NoPick)
        picker = [this, option, pick] {
            ICommonFunction *f = function();
            QLineEdit *c = codeBox(option);
            QLineEdit *n = names_.value(option);
            // Nothing happens without the common function service or the code box.
            if (!f || !c) return;
            QString id = c->text().trimmed(), nameText, unit, specs, pdc;
            bool ok = false;
            switch (pick) {
            case PickDepart: ok = f->SelectDepartInfo(id, nameText); break;
            case PickProvider: ok = f->SelectProvInfo(id, nameText); break;
            case PickEmployee: ok = f->SelectEmpInfo(id, nameText); break;
            case PickKind: ok = f->SelectMainKinds(id, nameText); break;
            case PickGoods: {
                QString one;
                ok = f->SelectGoodsinfo(one, nameText, unit, specs, pdc, QString());
                // A second pick adds to the list.
                if (ok) id = c->text().trimmed().isEmpty() ? one : c->text().trimmed() + u',' + one;
                break;
            }
            default: break;
            }
            if (!ok) return;
            c->setText(id);
            if (n) n->setText(nameText);
        };
    // Only the department, supplier, employee and kind filters get a name box; goods and free-text
    // filters have only the code box.
    QWidget *row = codeRow(QStringLiteral("Ed") + option, &code, pick == PickGoods || pick == NoPick ? nullptr : &name, picker);
    // The "包含" box appears only when the entry offers the sub-option. It is stored under that
    // sub-option key for filter().
    if (!subOption.isEmpty() && entry_->options.contains(subOption)) {
        auto *sub = new QCheckBox(QStringLiteral("包含"), row);
        sub->setObjectName(QStringLiteral("Chk") + subOption);
        sub->setToolTip(option == Kind ? QStringLiteral("包含标志表示子分类的数据。")
                                       : QStringLiteral("包含标志表示子部门或子仓库的数据"));
        row->layout()->addWidget(sub);
        boxes_.insert(subOption, sub);
    }
    place(text, row);
    boxes_.insert(option, code);
    if (name) names_.insert(option, name);
    return code;
}

void TAnalysisFrm::buildFilters()
{
    const QStringList &o = entry_->options;
    // Filters are placed in this fixed order, which fixes their grid cells.
    if (entry_->needsDates) {
        place(label(QStringLiteral("from"), QStringLiteral("日期：")), dateRangeRow(PanelBDS, DtpDate1, DtpDate2));
    }
    if (o.contains(Months)) {
        auto *row = new QWidget(PanelBDS);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *months = new QSpinBox(row);
        months->setObjectName(QStringLiteral("SpMonths"));
        // The months value ranges from 1 to 100 and starts at 3.
        months->setRange(1, 100);
        months->setValue(3);
        layout->addWidget(months);
        layout->addWidget(new QLabel(QStringLiteral("个月未出库的物品"), row), 1);
        place(QString(), row);
        boxes_.insert(Months, months);
    }
    if (o.contains(Dept)) codeFilter(Dept, label(Dept, QStringLiteral("部门：")), PickDepart, DeptSub);
    if (o.contains(Store)) codeFilter(Store, label(Store, QStringLiteral("仓库：")), PickDepart, StoreSub);
    if (o.contains(InStore)) codeFilter(InStore, label(InStore, QStringLiteral("进货仓库：")), PickDepart, InStoreSub);
    if (o.contains(Prov)) codeFilter(Prov, label(Prov, QStringLiteral("供应商编号：")), PickProvider, {});
    if (o.contains(Emp)) codeFilter(Emp, label(Emp, QStringLiteral("领物人：")), PickEmployee, {});
    if (o.contains(Maker)) codeFilter(Maker, label(Maker, QStringLiteral("制单人:")), NoPick, {});
    if (o.contains(Kind)) codeFilter(Kind, label(Kind, QStringLiteral("商品分类：")), PickKind, KindSub);
    if (o.contains(Goods)) {
        QLineEdit *goods = codeFilter(Goods, label(Goods, QStringLiteral("商品编号：")), PickGoods, {});
        goods->setToolTip(QStringLiteral("注：多个商品编号用逗号分开,如:000013,000011"));
    }
    if (o.contains(Name)) codeFilter(Name, label(Name, QStringLiteral("物品名称：")), NoPick, {});
    if (o.contains(Inout)) {
        auto *kinds = new QComboBox(PanelBDS);
        kinds->setObjectName(QStringLiteral("CbInoutKind"));
        // The blank first item carries 0, which becomes inoutId when nothing is chosen.
        kinds->addItem(QString(), 0);
        if (entry_->name == QLatin1String("TFmStockMvinout")) {
            // clear() also removes the blank item, so one of the two transfer sides is always
            // chosen.
            kinds->clear(); // the two sides of a transfer
            kinds->addItem(QStringLiteral("调拨出库"), 25);
            kinds->addItem(QStringLiteral("调拨入库"), 5);
        } else {
            // The look's condition becomes the where clause; for example, "inoutid = 4" lists only
            // that kind.
            const QString where = look_.inoutKinds.isEmpty() ? QString() : QStringLiteral(" where ") + look_.inoutKinds;
            for (const Row &r : db().select(QStringLiteral("select Inoutid, Remark from inoutkinds%1 order by Inoutid").arg(where)))
                kinds->addItem(r.text(QStringLiteral("Inoutid")) + u'-' + r.text(QStringLiteral("Remark")),
                               r.integer(QStringLiteral("Inoutid")));
        }
        place(label(Inout, QStringLiteral("出入库方式：")), kinds);
        boxes_.insert(Inout, kinds);
    }
    if (o.contains(Qid)) {
        auto *kinds = new QComboBox(PanelBDS);
        kinds->setObjectName(QStringLiteral("CbQid"));
        kinds->addItem(QString(), 0);
        for (const Row &r : db().select(QStringLiteral("select Qid, Qname from Qumkinds order by Qid")))
            kinds->addItem(r.text(QStringLiteral("Qname")), r.integer(QStringLiteral("Qid")));
        place(label(Qid, QStringLiteral("直拨方式：")), kinds);
        boxes_.insert(Qid, kinds);
    }
    if (o.contains(Level)) {
        auto *row = new QWidget(PanelBDS);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        levels_ = new QButtonGroup(this);
        // Button ids 2, 4 and 6 are the level values that filter() passes on; 2 is checked first.
        int id = 2;
        for (const QString &text : {QStringLiteral("大类"), QStringLiteral("中类"), QStringLiteral("小类")}) {
            auto *button = new QRadioButton(text, row);
            button->setObjectName(QStringLiteral("RbLevel%1").arg(id));
            levels_->addButton(button, id);
            layout->addWidget(button);
            id += 2;
        }
        levels_->button(2)->setChecked(true);
        place(QStringLiteral("分类选项"), row);
        // Only the first button is stored; the checked level is read from levels_ itself.
        boxes_.insert(Level, levels_->button(2));
        // Changing the level reruns the query at once.
        connect(levels_, &QButtonGroup::idClicked, this, [this] { guarded([this] { runQuery(); }); });
    }
    auto check = [&](const QString &option, const QString &text, bool on, const QString &hint = {}) {
        auto *box = new QCheckBox(text, PanelBDS);
        box->setObjectName(QStringLiteral("Chk") + option);
        box->setChecked(on);
        box->setToolTip(hint);
        place(QString(), box);
        boxes_.insert(option, box);
        return box;
    };
    if (o.contains(Flows)) {
        auto *row = new QWidget(PanelBDS);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // Only the two return kinds get a tooltip. Every box starts checked, and filter() ORs the
        // bits of the checked boxes.
        const QList<QPair<unsigned, QString>> kinds{{FlowIssue, {}},
                                                    {FlowReceipt, {}},
                                                    {FlowTransfer, {}},
                                                    {FlowDirect, {}},
                                                    {FlowSupplierReturn, QStringLiteral("退回供应商")},
                                                    {FlowDeptReturn, QStringLiteral("退回仓库")}};
        for (const auto &[flow, hint] : kinds) {
            auto *box = new QCheckBox(analysis::flowCaption(flow), row);
            box->setChecked(true);
            box->setToolTip(hint);
            layout->addWidget(box);
            flows_ << qMakePair(flow, box);
        }
        place(QStringLiteral("方式："), row);
    }
    // BillPrice starts checked.
    if (o.contains(BillPrice))
        check(BillPrice, QStringLiteral("出库按成本价计算"), true,
              QStringLiteral("当此项不勾，表示按出库单上显示的单价计算，否则按成本单价计算。"));
    if (o.contains(Active)) check(Active, QStringLiteral("只显示有发生数的部门"), false);
    if (o.contains(AmountDiffers)) {
        QCheckBox *box = check(AmountDiffers, QStringLiteral("显示出库金额不等于出库成本金额记录"), false);
        // This box and the HideZero box rerun the query on each click; other filters wait for the
        // query action.
        connect(box, &QCheckBox::clicked, this, [this] { guarded([this] { runQuery(); }); });
    }
    if (o.contains(HideZero)) {
        QCheckBox *box = check(HideZero, QStringLiteral("不显示零库存"), false);
        connect(box, &QCheckBox::clicked, this, [this] { guarded([this] { runQuery(); }); });
    }
}

QLineEdit *TAnalysisFrm::codeBox(const QString &option) const { return qobject_cast<QLineEdit *>(boxes_.value(option)); }

void TAnalysisFrm::setLevel(int level)
{
    // Unknown level ids are ignored.
    if (levels_ && levels_->button(level)) levels_->button(level)->setChecked(true);
}

void TAnalysisFrm::setFlowChecked(unsigned flow, bool checked)
{
    // Sets every box registered for that flow bit.
    for (const auto &[f, box] : flows_)
        if (f == flow) box->setChecked(checked);
}

AnalysisFilter TAnalysisFrm::filter() const
{
    AnalysisFilter f;
    // The time comes from IInteraction, the same source that FormShow and makeOrders use.
    f.now = IInteraction::instance().now();
    // Dates are read only when the window has a date row.
    if (DtpDate1) {
        f.from = DtpDate1->date();
        f.to = DtpDate2->date();
    }
    auto text = [this](const QString &option) {
        const QLineEdit *box = codeBox(option);
        // A missing box reads as empty text, so options the entry lacks stay empty in the filter.
        return box ? box->text().trimmed() : QString();
    };
    auto checked = [this](const QString &option) {
        const auto *box = qobject_cast<QCheckBox *>(boxes_.value(option));
        return box && box->isChecked();
    };
    f.dept = {text(Dept), checked(DeptSub)};
    f.store = {text(Store), checked(StoreSub)};
    f.inStore = {text(InStore), checked(InStoreSub)};
    f.kind = {text(Kind), checked(KindSub)};
    f.provNo = text(Prov);
    // Example: " 000013,,000011 " gives two ids; empty pieces are skipped.
    for (const QString &code : text(Goods).split(u',', Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty()) f.goodsIds << code.trimmed();
    f.goodsName = text(Name);
    f.empNo = text(Emp);
    f.maker = text(Maker);
    if (const auto *kinds = qobject_cast<QComboBox *>(boxes_.value(Inout))) f.inoutId = kinds->currentData().toInt();
    if (const auto *kinds = qobject_cast<QComboBox *>(boxes_.value(Qid))) f.qid = kinds->currentData().toInt();
    if (levels_) f.level = levels_->checkedId();
    // flows is reset to 0 only when flow boxes exist; otherwise the filter's own default stays.
    if (!flows_.isEmpty()) {
        f.flows = 0;
        for (const auto &[flow, box] : flows_)
            if (box->isChecked()) f.flows |= flow;
    }
    // atCost is set only when its box exists, keeping the filter's default otherwise.
    if (boxes_.contains(BillPrice)) f.atCost = checked(BillPrice);
    f.onlyActive = checked(Active);
    f.amountDiffers = checked(AmountDiffers);
    f.hideZero = checked(HideZero);
    if (const auto *months = qobject_cast<QSpinBox *>(boxes_.value(Months))) f.months = months->value();
    return f;
}

bool TAnalysisFrm::acceptFilter(const AnalysisFilter &f)
{
    // Date order is checked only for entries that use dates.
    if (entry_->needsDates && f.to < f.from) {
        MsgErrBox(QStringLiteral("查询的结束日期不能小于开始日期"));
        return false;
    }
    if (!flows_.isEmpty() && f.flows == 0) {
        // Nothing is run; the pages keep what they show.
        MsginfoBox(QStringLiteral("请至少选择一种统计方式!"));
        return false;
    }
    return true;
}

bool TAnalysisFrm::runQuery()
{
    const AnalysisFilter f = filter();
    if (!acceptFilter(f)) return false;
    try {
        ScopedWait wait(look_.waitText);
        // pages_ is replaced only on success; on either error the previous pages and chart stay as
        // they were.
        pages_ = entry_->run(db(), f);
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return false;
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询数据失败,原因如下:\r") + e.message());
        return false;
    }
    // Only pages that have both a result and a grid are shown.
    for (int p = 0; p < pages_.size() && p < data_.size(); ++p) {
        // A caption starting with '&' is used as is; any other caption gets the "&N " prefix with
        // its page number.
        PageControl->setTabText(p, pages_[p].caption.startsWith(u'&') ? pages_[p].caption
                                                                      : QStringLiteral("&%1 %2").arg(p + 1).arg(pages_[p].caption));
        showPage(p, pages_[p].rows);
    }
    // Layout, chart and report variables are refreshed only after every page has its rows.
    LoadGridLayout();
    drawChart();
    fillReportVars();
    return true;
}

void TAnalysisFrm::showPage(int page, const RowSet &rows)
{
    DataSet *data = data_[page];
    // Closing first drops the previous run's rows and fields.
    data->close();
    data->openRows(rows);
    for (const QString &c : rows.columns) {
        // Numeric columns keep four decimals; the decimals shown are set below.
        if (isNumber(c)) data->setFieldType(c, FieldType::Decimal, 4);
        else if (c.compare(QLatin1String("FDate"), Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("FDay"), Qt::CaseInsensitive) == 0)
            data->setFieldType(c, FieldType::DateTime);
        data->field(c).caption = captions().value(c.toLower(), c);
    }
    // Field properties from the look's table are loaded after the default captions.
    if (!look_.fieldTable.isEmpty()) DataSetServices::loadFieldProperty({look_.fieldTable}, {data});
    // Our captions win over the table's where both know a column.
    for (const QString &c : rows.columns)
        if (captions().contains(c.toLower())) data->field(c).caption = captions().value(c.toLower());
    QStringList footer;
    QList<int> kinds;
    if (!rows.columns.isEmpty()) {
        // The first column carries the footer's total text.
        footer << rows.columns.first();
        kinds << kTotalText;
    }
    for (const QString &c : rows.columns) {
        // Prices use the logon's price decimals, and quantities and stock limits use two. Other
        // summed columns, except iCount, use the logon's amount decimals.
        if (isPrice(c)) data->field(c).displayDecimals = logon().pointlenprc;
        else if (c.toLower().endsWith(QLatin1String("qty")) || c.compare(QLatin1String("MaxStock"), Qt::CaseInsensitive) == 0
                 || c.compare(QLatin1String("MinStock"), Qt::CaseInsensitive) == 0)
            data->field(c).displayDecimals = 2; // quantities are kept to two places
        else if (isSummed(c) && c.compare(QLatin1String("iCount"), Qt::CaseInsensitive) != 0 && !c.toLower().endsWith(QLatin1String("qty")))
            data->field(c).displayDecimals = logon().pointlen;
        // Every summed column, iCount included, gets a sum in the footer.
        if (isSummed(c)) {
            footer << c;
            kinds << kSum;
        }
    }
    // Fields are announced as changed once, after all properties are set.
    data->notifyFieldsChanged();
    SetGridFooter(grids_[page], footer, kinds);
}

void TAnalysisFrm::drawChart()
{
    if (look_.chart.kind == ChartSpec::None) return;
    // The view releases its previous chart without deleting it, so the old one is kept here and
    // deleted after the new one is set.
    QChart *old = chartView_->chart();
    QHash<QString, QString> names;
    // Value columns are named by the caption table, falling back to the column name.
    for (const QString &v : look_.chart.values) names.insert(v, captions().value(v.toLower(), v));
    chartView_->setChart(buildAnalysisChart(look_.chart, pages_, names));
    if (old) delete old;
}

bool TAnalysisFrm::exportChart(const QString &fileName) const
{
    // The view's size is grown to at least 800×500 for the PNG, so a small view still gives a
    // readable image.
    const QSize size = chartView_->size().expandedTo(QSize(800, 500));
    if (QFileInfo(fileName).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(fileName);
        // The PDF is one A4 landscape page, with the chart stretched over its whole viewport.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(windowTitle());
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        const QRect page = painter.viewport();
        // In both formats the source is the view's current area; render is not const, hence the
        // cast.
        const_cast<QChartView *>(chartView_)->render(&painter, QRectF(page), QRect(QPoint(), chartView_->size()));
        return painter.end();
    }
    QImage image(size, QImage::Format_ARGB32);
    // The white fill keeps transparent parts of the chart from staying transparent in the PNG.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const_cast<QChartView *>(chartView_)->render(&painter, QRectF(QPoint(), size), QRect(QPoint(), chartView_->size()));
    painter.end();
    return image.save(fileName, "PNG");
}

void TAnalysisFrm::exportChartAsked()
{
    QString file = IInteraction::instance().saveFileName(QStringLiteral("导出图表"), QString(),
                                                         QStringLiteral("PNG 图片 (*.png);;PDF 文件 (*.pdf)"));
    if (file.isEmpty()) return;
    // A name without a suffix is saved as PNG.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
    if (!exportChart(file)) MsgErrBox(QStringLiteral("图表不能写入文件[%1]!").arg(file));
    else MsginfoBox(QStringLiteral("图表已导出到[%1]。").arg(file));
}

void TAnalysisFrm::paintPage(QPrinter *printer) const
{
    QPainter painter;
    if (!painter.begin(printer)) return;
    const QRect area = painter.viewport();
    const int line = painter.fontMetrics().height() + 4;
    int page = PageControl->currentIndex();
    // Falls back to page 0 if the tab index has no DataSet.
    if (page >= data_.size()) page = 0;
    const DataSet *data = data_.value(page);
    int y = 0;
    QFont title = painter.font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    const QFont body = painter.font();
    // This heading is drawn at the top of every printed page. It leaves y below the title and date
    // lines; the date line takes its space even without dates.
    auto heading = [&] {
        painter.setFont(title);
        painter.drawText(QRect(0, 0, area.width(), 2 * line), Qt::AlignCenter,
                         windowTitle() + QStringLiteral(" — ") + pageTitle(pages_.value(page).caption));
        painter.setFont(body);
        y = 2 * line;
        if (DtpDate1)
            painter.drawText(QRect(0, y, area.width(), line), Qt::AlignLeft,
                             QStringLiteral("日期：%1 至 %2").arg(DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")),
                                                              DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd"))));
        y += line;
    };
    heading();
    if (data && data->isOpen()) {
        const int columns = data->fieldCount();
        // Columns share the width equally, and each cell is elided to fit.
        const int width = columns > 0 ? area.width() / columns : area.width();
        auto row = [&](const std::function<QString(int)> &cellText, bool bold) {
            QFont f = body;
            f.setBold(bold);
            painter.setFont(f);
            for (int c = 0; c < columns; ++c)
                painter.drawText(QRect(c * width, y, width - 2, line), Qt::AlignLeft | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(cellText(c), Qt::ElideRight, width - 4));
            y += line;
        };
        auto header = [&] { row([&](int c) { return data->field(c).label(); }, true); };
        header();
        for (int r = 0; r < data->rowCount(); ++r) {
            // A row that would pass the bottom starts a new page, with the heading and column
            // header repeated.
            if (y + line > area.height()) {
                printer->newPage();
                heading();
                header();
            }
            row([&](int c) { return data->displayText(r, c); }, false);
        }
    }
    // The chart below the rows, or on a page of its own when it does not fit.
    if (look_.chart.kind != ChartSpec::None && chartView_->chart()) {
        // Example: a 1000×700 viewport gives a height of min(350, 625) = 350.
        const int height = std::min(area.height() / 2, area.width() * 5 / 8);
        if (y + height > area.height()) {
            printer->newPage();
            y = 0;
        }
        // One line of space is left above the chart.
        const_cast<QChartView *>(chartView_)->render(&painter, QRectF(0, y + line, area.width(), height - line),
                                                      QRect(QPoint(), chartView_->size()));
    }
    painter.end();
}

void TAnalysisFrm::printPage()
{
    // Without the print right, nothing is logged or printed.
    if (!HasRight(Priv::Print)) {
        MsgErrBox(QStringLiteral("您没有打印的权限!"));
        return;
    }
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]打印"), 5);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The preview calls paintPage on each refresh, so pages are drawn from the current data every
    // time.
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("AnalysisPrintPreview"));
    preview.setWindowTitle(windowTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { paintPage(p); });
    IInteraction::instance().execDialog(&preview, [&preview] { return preview.exec(); });
}

void TAnalysisFrm::fillReportVars()
{
    // The list is rebuilt from scratch on every run.
    InitVarList();
    if (DtpDate1) {
        AddVar(QStringLiteral("开始日期"), DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")));
        AddVar(QStringLiteral("结束日期"), DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    const QList<QPair<QString, QString>> vars{{Dept, QStringLiteral("部门")},      {Store, QStringLiteral("仓库")},
                                              {InStore, QStringLiteral("进货仓库")}, {Prov, QStringLiteral("供应商")},
                                              {Kind, QStringLiteral("商品分类")},  {Emp, QStringLiteral("领物人")},
                                              {Maker, QStringLiteral("制单人")},    {Goods, QStringLiteral("商品编码")}};
    for (const auto &[option, name] : vars) {
        const QLineEdit *code = codeBox(option);
        if (!code) continue;
        const QLineEdit *n = names_.value(option);
        // A "#var" label in the look renames the variable. With a name box, the value is
        // "code~name".
        AddVar(look_.labels.value(option + QStringLiteral("#var"), name), n ? code->text() + u'~' + n->text() : code->text());
    }
    if (const auto *kinds = qobject_cast<QComboBox *>(boxes_.value(Inout))) AddVar(QStringLiteral("出入库方式"), kinds->currentText());
    if (const auto *kinds = qobject_cast<QComboBox *>(boxes_.value(Qid))) AddVar(QStringLiteral("直拨方式"), kinds->currentText());
    // levels_ always has a checked button, since button 2 is checked when it is built.
    if (levels_) AddVar(QStringLiteral("分类"), levels_->checkedButton()->text());
    if (!flows_.isEmpty()) {
        QString kinds;
        for (const auto &[flow, box] : flows_)
            if (box->isChecked()) kinds += u' ' + box->text();
        AddVar(QStringLiteral("方式"), kinds);
    }
    addReportVars();
}

void TAnalysisFrm::openLine(int page, int row)
{
    DataSet *data = data_.value(page);
    if (!data || row < 0 || row >= data->rowCount()) return;
    // Pages not listed in billPages have no bill column.
    const QString billColumn = look_.billPages.value(page);
    const int goodsIndex = data->fieldIndex(QStringLiteral("Goodsid"));
    const QString goods = goodsIndex >= 0 ? data->valueAt(row, goodsIndex).toString() : QString();
    if (billColumn.isEmpty()) {
        // A stock position opens the goods' movements.
        if (data->fieldIndex(QStringLiteral("Qty")) >= 0 && !goods.isEmpty() && look_.entry == QLatin1String("TFmStatGoodsinoutDtl")
            && function())
            function()->QryGoodsinout(goods, QString());
        return;
    }
    const QString bill = data->valueAt(row, data->fieldIndex(billColumn)).toString();
    const int kind = data->valueAt(row, data->fieldIndex(QStringLiteral("InoutId"))).toInt();
    // A page with an inQty column counts as incoming for billModule.
    const bool incoming = data->fieldIndex(QStringLiteral("inQty")) >= 0;
    const QString module = billModule(kind, incoming);
    if (bill.isEmpty() || module.isEmpty()) return;
    // The goods id, empty when the page has none, is passed along with the bill number.
    FormServices::ViewDetailData(module, QStringLiteral("BillNo"), bill, goods);
}

void TAnalysisFrm::FormShow()
{
    TBaseQueryFrm::FormShow();
    guarded([this] {
        if (DtpDate1) {
            const QDate today = IInteraction::instance().now().date();
            // Dates default to the first of the current month through today, and are set before
            // the optional first run.
            DtpDate1->setDate(QDate(today.year(), today.month(), 1));
            DtpDate2->setDate(today);
        }
        // runOnShow decides whether the window queries as soon as it shows.
        if (look_.runOnShow) runQuery();
    });
}

void TAnalysisFrm::ActQueryDataExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    runQuery();
}

void TAnalysisFrm::ActViewDetailExecute()
{
    // After checkViewDetail allows it, the current row of the current page opens as on a
    // double-click.
    if (!checkViewDetail()) return;
    const int page = PageControl->currentIndex();
    DataSet *data = data_.value(page);
    if (data) openLine(page, data->currentRow());
}

void TAnalysisFrm::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    // Every page's DataSet goes to the report, together with the current variables.
    FormServices::PrintDataSetReportPrint(data_, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TAnalysisFrm::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    QStringList titles;
    // Titles are the raw captions with any "&N " prefix removed, one per DataSet.
    for (int p = 0; p < data_.size(); ++p) titles << pageTitle(pages_.value(p).caption);
    FormServices::ExportData(data_, titles);
}

} // namespace storeroom
