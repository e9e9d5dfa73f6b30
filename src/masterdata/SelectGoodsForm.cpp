/*
 * A goods picker: the filter panel, the category tree and the department combo feed one query that
 * openGoods builds, while the search box and the filter boxes move the current row to a matching
 * loaded row as the user types. A second tab loads the stock rows and prices of the current goods
 * when the user switches to it. The last category and goods code are read back through
 * ReadRunInfo, and select saves the category, goods code and department text through SaveRunInfo.
 * SelectGoodsinfo and SelectAmong keep the window after it closes and read their results from the
 * current row of AdsMain.
 */
#include "SelectGoodsForm.h"

#include "PinyinSearch.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "DataSetServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// Only goods with bUse = 1 are offered; the left join keeps goods whose category has no Mainkinds
// row, with kindName null. The query ends in a where clause, so openGoods only appends " and ..."
// conditions.
const QString kPickerSql = QStringLiteral(
    "select G.Goodsid,G.GoodsKind,M.kindName,G.CName,G.EName,G.Deptid,G.Pym,G.BarCode1,G.Barcode2,G.Specs,G.Pdcaddr,"
    "G.Unit,G.MaxPchPrice,G.MinSalePrice,G.Price,G.Price1,G.Price2,G.Price3,G.MaxStock,G.MinStock,G.bPasuePur,"
    "G.bPasueSale,G.bRebate,G.bCoverCharge,G.MakeName,G.Remark,G.bUse,G.CreateTime,G.Creater "
    "from Goods G left join Mainkinds M on G.Goodskind = M.Kindid where G.bUse = 1");

} // namespace

TFmSelectGoodsinfo::TFmSelectGoodsinfo(QWidget *parent) : TSelectFmBillBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectGoodsinfo"));
    setWindowTitle(QStringLiteral("选择物品资料"));
    ActSearch->setText(QStringLiteral("&Q查询"));
    ActSearch->setDesignEnabled(true);

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("输入商品编号、商品名称、英文名称、拼音码、条码"));
    edSearch->setToolTip(edSearch->placeholderText());
    ToolBar1->addWidget(edSearch);

    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("PanelFilter"));
    auto *fl = new QGridLayout(filters);
    fl->setContentsMargins(0, 0, 0, 0);
    // Labels go in even grid columns and boxes in the following odd ones: column 2 puts the label
    // at 4 and the box at 5, which leaves 6 and 7 for the category button and name. Every box gets
    // this window's event filter, and eventFilter recognises them by their parent's name
    // PanelFilter, so Enter in any of them runs the search again.
    auto box = [&](const char *name, const QString &label, int row, int col) {
        auto *e = new QLineEdit(filters);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        fl->addWidget(new QLabel(label, filters), row, col * 2);
        fl->addWidget(e, row, col * 2 + 1);
        return e;
    };
    edGoodsid = box("edGoodsid", QStringLiteral("商品编号："), 0, 0);
    edGoodsName = box("edGoodsName", QStringLiteral("商品名称："), 0, 1);
    edKind = box("edKind", QStringLiteral("商品分类："), 0, 2);
    // The category name box is built outside the helper, so it has no event filter and takes no
    // part in filtering; it only shows the name picked with the button.
    edKindName = new QLineEdit(filters);
    edKindName->setReadOnly(true);
    auto *kindButton = new QToolButton(filters);
    kindButton->setText(QStringLiteral("..."));
    fl->addWidget(kindButton, 0, 6);
    fl->addWidget(edKindName, 0, 7);
    edPym = box("edPym", QStringLiteral("拼音码："), 1, 0);
    edBarCode = box("edBarCode", QStringLiteral("条形码："), 1, 1);
    EdSpecs = box("EdSpecs", QStringLiteral("规格："), 1, 2);
    edPdcaddr = box("edPdcaddr", QStringLiteral("产地："), 2, 0);
    edMakeName = box("edMakeName", QStringLiteral("生产厂家："), 2, 1);
    clientLayout()->addWidget(filters);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("PanelLeft"));
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    CmbDeptid = new QComboBox(left);
    CmbDeptid->setObjectName(QStringLiteral("CmbDeptid"));
    ll->addWidget(CmbDeptid);
    tvMainkindsInfo = new QTreeWidget(left);
    tvMainkindsInfo->setObjectName(QStringLiteral("tvMainkindsInfo"));
    tvMainkindsInfo->setHeaderHidden(true);
    ll->addWidget(tvMainkindsInfo, 1);
    PageMain = new QTabWidget(splitter);
    // Tab 0 is the goods grid; PageMainChange loads stock and prices only when another tab becomes
    // current.
    DbgSelectGoods = new TDBGridehEx(PageMain);
    DbgSelectGoods->setObjectName(QStringLiteral("DbgSelectGoods"));
    DbgSelectGoods->installEventFilter(this);
    PageMain->addTab(DbgSelectGoods, QStringLiteral("商品资料"));
    DbgStock = new TDBGridehEx(PageMain);
    DbgStock->setObjectName(QStringLiteral("DbgStock"));
    PageMain->addTab(DbgStock, QStringLiteral("商品库存"));
    auto *prices = new QWidget(PageMain);
    auto *pl = new QFormLayout(prices);
    EdPrice = new QLineEdit(prices);
    EdPrice->setReadOnly(true);
    EdPrice1 = new QLineEdit(prices);
    EdPrice1->setReadOnly(true);
    pl->addRow(QStringLiteral("平日价："), EdPrice);
    pl->addRow(QStringLiteral("假日价："), EdPrice1);
    PageMain->addTab(prices, QStringLiteral("价格信息"));
    splitter->addWidget(left);
    splitter->addWidget(PageMain);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 640});
    clientLayout()->addWidget(splitter, 1);

    connect(edSearch, &QLineEdit::textEdited, this, [this] { edSearchChange(); });
    edSearch->installEventFilter(this);
    connect(tvMainkindsInfo, &QTreeWidget::itemClicked, this, [this] { guarded([this] { tvMainkindsInfoClick(); }); });
    connect(CmbDeptid, &QComboBox::activated, this, [this] { guarded([this] { CmbDeptidChange(); }); });
    connect(PageMain, &QTabWidget::currentChanged, this, [this] { guarded([this] { PageMainChange(); }); });
    connect(kindButton, &QToolButton::clicked, this, [this] {
        QString kind, name;
        if (ICommonFunction *f = function(); f && f->SelectMainKinds(kind, name)) {
            edKind->setText(kind);
            edKindName->setText(name);
        }
    });
    // Keeps only the ASCII digits, so typing or pasting 12a3 leaves 123 in the category box.
    connect(edKind, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString digits;
        for (QChar c : text)
            if (c >= u'0' && c <= u'9') digits += c;
        if (digits != text) edKind->setText(digits);
    });
    // Typing in a filter box moves to the first row beginning with the text.
    const QList<QPair<QLineEdit *, QStringList>> typeAhead{
        {edGoodsid, {QStringLiteral("Goodsid")}},
        {edGoodsName, {QStringLiteral("CName"), QStringLiteral("EName")}},
        {edPym, {QStringLiteral("Pym")}},
        {edBarCode, {QStringLiteral("BarCode1"), QStringLiteral("Barcode2")}},
        {EdSpecs, {QStringLiteral("Specs")}},
        {edPdcaddr, {QStringLiteral("Pdcaddr")}},
        {edMakeName, {QStringLiteral("MakeName")}},
    };
    // Each box searches only its own columns; the column list is copied into the lambda, so it
    // outlives the local typeAhead list.
    for (const auto &[edit, columns] : typeAhead)
        connect(edit, &QLineEdit::textEdited, this, [this, columns](const QString &text) { locateBeginning(columns, text); });
    // A double-click on either grid returns the current goods row of AdsMain, not a stock row;
    // select returns false when there are no goods, and then the window stays open.
    connect(DbgSelectGoods, &QAbstractItemView::doubleClicked, this, [this] {
        if (select()) closeWithResult(ModalOk);
    });
    connect(DbgStock, &QAbstractItemView::doubleClicked, this, [this] {
        if (select()) closeWithResult(ModalOk);
    });

    if (AdsMain) {
        // The goods list is read-only here. The stored goods code is read before the first search,
        // so SelectGoodsinfo can move to it later.
        AdsMain->setReadOnly(true);
        DbgSelectGoods->setDataSet(AdsMain);
        AdsStock = new DataSet(db(), this);
        DbgStock->setDataSet(AdsStock);
        if (ICommonFunction *f = function()) f->ReadRunInfo(GetClassNameEx(), QStringLiteral("Goodsid"), sGoodsid);
        ScopedWait wait(QStringLiteral("正在进入物品资料系统..."));
        fillTreeAndStores();
        ActSearchExecute();
    }
    setDbgrid({DbgSelectGoods, DbgStock}, {QStringLiteral("物品资料"), QStringLiteral("物品库存料")});
    SetGridFooter(DbgSelectGoods, {QStringLiteral("Goodsid"), QStringLiteral("CName")}, {5, 3});
    SetGridFooter(DbgStock, {QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});
    resize(980, 600);
}

void TFmSelectGoodsinfo::FormShow()
{
    TSelectFmBillBaseFm::FormShow();
    edSearch->setFocus();
}

void TFmSelectGoodsinfo::fillTreeAndStores()
{
    QString kind;
    if (ICommonFunction *f = function()) f->ReadRunInfo(GetClassNameEx(), QStringLiteral("GoodsKind"), kind);
    tvMainkindsInfo->clear();
    // Categories are ordered by code length and then by code, so shorter codes come first.
    CodeTree::fill(tvMainkindsInfo,
                   db().select(QStringLiteral("select * from Mainkinds where bUse = 1 order by length(KindId), KindId")),
                   QStringLiteral("KindId"), QStringLiteral("KindName"));
    if (tvMainkindsInfo->topLevelItemCount() > 0) tvMainkindsInfo->setCurrentItem(tvMainkindsInfo->topLevelItem(0));
    CmbDeptid->clear();
    // The empty first item carries no data, which CmbDeptidChange turns into an empty MyDeptid,
    // meaning no department filter.
    CmbDeptid->addItem(QString());
    // coalesce makes a null bSys count as 0, so only departments with bSys set to something other
    // than 0 are left out.
    for (const Row &r : db().select(QStringLiteral("select DepartId, CName from Depart where coalesce(bSys, 0) = 0 order by DepartId")))
        CmbDeptid->addItem(r.text(QStringLiteral("DepartId")) + u'-' + r.text(QStringLiteral("CName")),
                           r.text(QStringLiteral("DepartId")));
    // When the stored category is found it becomes current; otherwise the first top-level item
    // stays selected. Selecting it here does not reload the goods, because only a click runs
    // tvMainkindsInfoClick.
    if (QTreeWidgetItem *node = kind.isEmpty() ? nullptr : CodeTree::find(tvMainkindsInfo, kind))
        tvMainkindsInfo->setCurrentItem(node);
}

// Each non-empty filter adds one " and " condition, and its parameters are appended in the same
// order as its ? marks; a new condition must keep that order. The goods code must match exactly,
// ignoring case, while text fields match anywhere in the value. The category box and kindPrefix
// are prefix matches: 01 selects 01 and 0102.
void TFmSelectGoodsinfo::openGoods(const QString &kindPrefix)
{
    if (!AdsMain) return;
    QString sql = kPickerSql;
    QVariantList params;
    const QString like = db().dialect().likeNoCase();
    auto contains = [&](const QString &column, const QString &text) {
        sql += QStringLiteral(" and %1 %2 ? escape '\\'").arg(column, like);
        params << u'%' + SqlDialect::escapeLike(text) + u'%';
    };
    if (!edGoodsid->text().isEmpty()) {
        sql += QStringLiteral(" and lower(G.Goodsid) = lower(?)");
        params << edGoodsid->text();
    }
    if (!edGoodsName->text().isEmpty()) contains(QStringLiteral("G.CName"), edGoodsName->text());
    // The category box, like the tree, means the category and its sub-categories.
    if (!edKind->text().isEmpty()) {
        sql += QStringLiteral(" and lower(G.GoodsKind) like lower(?) escape '\\'");
        params << SqlDialect::escapeLike(edKind->text()) + u'%';
    }
    if (!edPym->text().isEmpty()) {
        // pinyinCondition supplies both the condition text and its parameters, and they are
        // appended together so the placeholders stay in step.
        const QueryClause byInitials = pinyinCondition(db(), QStringLiteral("G.Pym"), QStringLiteral("G.Goodsid"), edPym->text());
        sql += QStringLiteral(" and ") + byInitials.condition;
        params << byInitials.params;
    }
    // Either bar code may carry the text.
    if (!edBarCode->text().isEmpty()) {
        const QString p = u'%' + SqlDialect::escapeLike(edBarCode->text()) + u'%';
        sql += QStringLiteral(" and (G.BarCode1 %1 ? escape '\\' or G.Barcode2 %1 ? escape '\\')").arg(like);
        params << p << p;
    }
    if (!EdSpecs->text().isEmpty()) contains(QStringLiteral("G.Specs"), EdSpecs->text());
    if (!edPdcaddr->text().isEmpty()) contains(QStringLiteral("G.Pdcaddr"), edPdcaddr->text());
    if (!edMakeName->text().isEmpty()) contains(QStringLiteral("G.MakeName"), edMakeName->text());
    if (!MyDeptid.isEmpty()) {
        // A department filter still lets through goods that have no department at all.
        sql += QStringLiteral(" and (lower(G.Deptid) = lower(?) or G.Deptid is null or G.Deptid = '')");
        params << MyDeptid;
    }
    if (!kindPrefix.isEmpty()) {
        sql += QStringLiteral(" and lower(G.GoodsKind) like lower(?) escape '\\'");
        params << SqlDialect::escapeLike(kindPrefix) + u'%';
    }
    // In restricted mode an empty list adds 1=0, so no rows are returned; otherwise one ? is added
    // per code, so {A1, B2} gives "in (?,?)".
    if (restricted_) {
        if (only_.isEmpty()) sql += QStringLiteral(" and 1=0");
        else {
            QStringList marks;
            for (const QString &code : only_) {
                marks << QStringLiteral("?");
                params << code;
            }
            sql += QStringLiteral(" and G.Goodsid in (%1)").arg(marks.join(u','));
        }
    }
    AdsMain->close();
    AdsMain->setSql(sql + QStringLiteral(" order by G.Goodsid"), params);
    AdsMain->open();
    // After opening, the saved grid layout and the Goods field properties are applied, with errors
    // from the latter ignored; then GoodsKind and Deptid are hidden again.
    LoadGridLayout();
    try {
        DataSetServices::loadFieldProperty({QStringLiteral("Goods")}, {AdsMain});
    } catch (const StoreroomError &) {
    }
    AdsMain->notifyFieldsChanged();
    for (const char *hidden : {"GoodsKind", "Deptid"})
        if (int c = DbgSelectGoods->columnOfField(QString::fromLatin1(hidden)); c >= 0) DbgSelectGoods->setColumnHidden(c, true);
    DbgSelectGoods->recalculateFooters();
}

void TFmSelectGoodsinfo::ActSearchExecute()
{
    openGoods(QString());
}

void TFmSelectGoodsinfo::tvMainkindsInfoClick()
{
    QTreeWidgetItem *node = tvMainkindsInfo->currentItem();
    // The tree code is passed as kindPrefix while openGoods still reads every filter box, so the
    // tree, the category box and the other filters all apply together, joined by and.
    openGoods(CodeTree::hasData(node) ? CodeTree::code(node) : QString());
}

void TFmSelectGoodsinfo::CmbDeptidChange()
{
    // The empty first item has no data, so toString gives an empty string and the department
    // filter is dropped.
    MyDeptid = CmbDeptid->currentData().toString();
    ActSearchExecute();
}

// Columns are tried in the given order and rows from the top, and the first value that starts with
// the text (case ignored) becomes current. Returns moveTo's result, or false when the text is
// empty, the data set is closed, or nothing matches. Unknown column names are skipped.
bool TFmSelectGoodsinfo::locateBeginning(const QStringList &columns, const QString &text)
{
    if (!AdsMain || !AdsMain->isOpen() || text.isEmpty()) return false;
    for (const QString &column : columns) {
        const int f = AdsMain->fieldIndex(column);
        for (int r = 0; f >= 0 && r < AdsMain->rowCount(); ++r)
            if (AdsMain->valueAt(r, f).toString().startsWith(text, Qt::CaseInsensitive)) return AdsMain->moveTo(r);
    }
    return false;
}

void TFmSelectGoodsinfo::edSearchChange()
{
    // Only rows already loaded are searched: typing ab moves to a row whose Goodsid is AB12 before
    // any row whose name starts with ab.
    locateBeginning({QStringLiteral("Goodsid"), QStringLiteral("CName"), QStringLiteral("EName"), QStringLiteral("Pym"),
                     QStringLiteral("BarCode1"), QStringLiteral("Barcode2")},
                    edSearch->text());
}

void TFmSelectGoodsinfo::PageMainChange()
{
    // Runs only on a tab change, so the stock and prices follow the goods row that was current
    // when the user switched away from tab 0.
    if (PageMain->currentIndex() == 0 || !AdsMain || AdsMain->isEmpty()) return;
    const QString goods = AdsMain->text(QStringLiteral("Goodsid"));
    AdsStock->close();
    AdsStock->setSql(QStringLiteral("select g.FDate, d.CName DeptName, g.Goodsid, g1.CName GoodsName, g.Unit, g.Price, g.Qty, g.Amount "
                                    "from GoodsStock g join Goods g1 on g.Goodsid = g1.Goodsid "
                                    "left join Depart d on g.Deptid = d.DepartId where g.Goodsid = ? order by g.Deptid, g.FDate"),
                     {goods});
    AdsStock->open();
    try {
        DataSetServices::loadFieldProperty({QStringLiteral("GoodsStock")}, {AdsStock});
    } catch (const StoreroomError &) {
    }
    DbgStock->recalculateFooters();
    // Prices are read again from Goods by code; when no row is found, both boxes are emptied.
    const auto prices = db().selectOne(QStringLiteral("select Price, Price1 from Goods where Goodsid = ?"), {goods});
    EdPrice->setText(prices ? prices->decimal(QStringLiteral("Price")).toString() : QString());
    EdPrice1->setText(prices ? prices->decimal(QStringLiteral("Price1")).toString() : QString());
}

void TFmSelectGoodsinfo::restrictTo(const QStringList &codes)
{
    // Hides the filter panel, the tree panel and the search action, so the list is limited to the
    // given codes; a department already held in MyDeptid still applies.
    only_ = codes;
    restricted_ = true;
    for (const char *panel : {"PanelFilter", "PanelLeft"})
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(panel))) w->setVisible(false);
    ActSearch->setVisible(false);
    ActSearchExecute();
}

bool TFmSelectGoodsinfo::select()
{
    // Returns false when there are no goods, so callers keep the window open.
    if (!AdsMain || AdsMain->isEmpty()) return false;
    if (ICommonFunction *f = function()) {
        if (QTreeWidgetItem *node = tvMainkindsInfo->currentItem(); CodeTree::hasData(node))
            f->SaveRunInfo(GetClassNameEx(), QStringLiteral("GoodsKind"), CodeTree::code(node));
        if (const QString g = AdsMain->text(QStringLiteral("Goodsid")); !g.isEmpty())
            f->SaveRunInfo(GetClassNameEx(), QStringLiteral("Goodsid"), g);
        // The department is saved as the combo's display text, id-name, not as the bare id.
        if (!CmbDeptid->currentText().isEmpty()) f->SaveRunInfo(GetClassNameEx(), QStringLiteral("Deptid"), CmbDeptid->currentText());
    }
    return true;
}

bool TFmSelectGoodsinfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && AdsMain) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter in the search box accepts the current goods, Enter in a filter box runs the search
        // again, and Down and Up move the current row and always count as handled.
        if (watched == edSearch) {
            if (enter) {
                if (select()) closeWithResult(ModalOk);
                return true;
            }
            if (key == Qt::Key_Down) return AdsMain->next() || true;
            if (key == Qt::Key_Up) return AdsMain->prior() || true;
        } else if (watched == DbgSelectGoods && enter) {
            if (select()) closeWithResult(ModalOk);
            return true;
        } else if (enter && qobject_cast<QLineEdit *>(watched) && watched->parent()
                   && watched->parent()->objectName() == QStringLiteral("PanelFilter")) {
            guarded([this] { ActSearchExecute(); });
            return true;
        }
    }
    return TSelectFmBillBaseFm::eventFilter(watched, event);
}

bool TFmSelectGoodsinfo::SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                                         Decimal &price1, Decimal &price2, bool &pausePurchase, bool &pauseSale,
                                         const QString &deptId)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    FisDialog = true;
    // A given department fixes the filter: the matching combo entry is selected (case ignored),
    // the list is reloaded, and the combo is disabled so the user cannot change it.
    if (!deptId.isEmpty()) {
        MyDeptid = deptId;
        const int i = CmbDeptid->findData(deptId, Qt::UserRole, Qt::MatchFixedString);
        if (i >= 0) CmbDeptid->setCurrentIndex(i);
        ActSearchExecute();
        CmbDeptid->setEnabled(false);
    }
    // Moves to the first goods whose code begins with the last code chosen, when one is loaded.
    if (!sGoodsid.isEmpty()) locateBeginning({QStringLiteral("Goodsid")}, sGoodsid);
    const int result = showModal();
    // On ModalOk with a current row, every output is filled from that row; on any other result
    // they are left unchanged.
    if (result != ModalOk || !AdsMain || AdsMain->isEmpty()) return false;
    goodsId = AdsMain->text(QStringLiteral("Goodsid"));
    name = AdsMain->text(QStringLiteral("CName"));
    unit = AdsMain->text(QStringLiteral("Unit"));
    specs = AdsMain->text(QStringLiteral("Specs"));
    pdcAddr = AdsMain->text(QStringLiteral("Pdcaddr"));
    price1 = AdsMain->decimal(QStringLiteral("Price"));
    price2 = AdsMain->decimal(QStringLiteral("Price1"));
    pausePurchase = AdsMain->flag(QStringLiteral("bPasuePur"));
    pauseSale = AdsMain->flag(QStringLiteral("bPasueSale"));
    return true;
}

bool TFmSelectGoodsinfo::SelectAmong(QString &goodsId, const QStringList &codes)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    FisDialog = true;
    // When the restricted list comes back empty, the method returns false without showing the
    // window.
    restrictTo(codes);
    if (!AdsMain || AdsMain->isEmpty()) return false;
    // goodsId is both input and output: on entry it moves to the first listed code that starts
    // with it, and on ModalOk it receives the chosen code.
    if (!goodsId.isEmpty()) locateBeginning({QStringLiteral("Goodsid")}, goodsId);
    if (showModal() != ModalOk || AdsMain->isEmpty()) return false;
    goodsId = AdsMain->text(QStringLiteral("Goodsid"));
    return true;
}

} // namespace storeroom
