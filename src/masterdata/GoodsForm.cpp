/*
 * Maintains goods master data through a window with a kind tree and a goods list. TFmGoods shows
 * the Mainkinds tree beside Goods rows joined to their kind name; clicking a node reloads the
 * goods whose kind starts with that node's code. TFmGoodsEd is one edit dialog, created lazily and
 * bound to the list's AdsMain, so the dialog and the list share the current row and its edit
 * state. On insert with auto-numbering, the dialog takes the next code from MasterDataRules.
 * DoSave checks for duplicate codes, asks before changing a code, and writes the row, the
 * rewritten references and a changed unit in one transaction. The list fills default flags on new
 * rows, keeps Pym in step with CName, blocks deleting goods that are still in use, and can
 * regenerate pinyin for all loaded rows.
 */
#include "GoodsForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MasterDataRules.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace storeroom {

namespace {

// Wrapped as one derived table G: a condition of the query dialog names
// columns such as Remark, bUse, CreateTime or Creater, which Mainkinds has too.
const QString kGoodsSql = QStringLiteral(
    "select * from (select G.Goodsid,G.GoodsKind,M.kindName,G.CName,G.EName,G.Deptid,G.Pym,G.BarCode1,G.Barcode2,G.Specs,"
    "G.Pdcaddr,G.Unit,G.MaxPchPrice,G.MinSalePrice,G.Price,G.Price1,G.Price2,G.Price3,G.MaxStock,G.MinStock,G.bPasuePur,"
    "G.bPasueSale,G.bRebate,G.bCoverCharge,G.MakeName,G.Remark,G.bUse,G.CreateTime,G.Creater,G.bStock,G.lossRate "
    "from Goods G left join Mainkinds M on G.Goodskind = M.Kindid) G");

// Asked before a code change is saved; any answer other than Yes cancels the save.
const QString kChangeQuestion = QStringLiteral(
    "您需要更改物品编号吗?\r\n物品编号更改后,以前的所有单据的物品编号都将更改\r\n\r\n=======>是否继续");

} // namespace

// ---- edit dialog --------------------------------------------------------------

TFmGoodsEd::TFmGoodsEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmGoodsEd"));
    setWindowTitle(QStringLiteral("物品资料编辑"));
    auto *grid = new QGridLayout;
    int row = 0, col = 0;
    // Lays out label and control pairs, two pairs to a grid row; for example the third pair goes
    // to row 1, label in column 0 and control in column 1.
    auto place = [&](const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label, this), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    // A max of 0 leaves the edit's default maximum length.
    auto line = [this](const QString &name, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        if (max > 0) e->setMaxLength(max);
        return e;
    };
    // Builds edit, "..." button and optional extra widget in one row and hands the button back
    // through the reference so the caller can connect it.
    auto withButton = [this](QLineEdit *edit, QToolButton *&button, QWidget *extra = nullptr) {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        button = new QToolButton(box);
        button->setText(QStringLiteral("..."));
        h->addWidget(button);
        if (extra) h->addWidget(extra, 1);
        return box;
    };

    EdGoodsid = line(QStringLiteral("EdGoodsid"), 20);
    ckAuto = new QCheckBox(QStringLiteral("自动"), this);
    ckAuto->setToolTip(QStringLiteral("自动编号"));
    ckAuto->setChecked(true);
    codeBox_ = new QWidget(this); // disabling the box disables the bound edit whatever the binder does
    auto *codeLayout = new QHBoxLayout(codeBox_);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(EdGoodsid);
    // Starts locked because ckAuto starts checked, which means the code is assigned automatically.
    codeBox_->setEnabled(false);
    auto *codeRow = new QWidget(this);
    auto *codeRowLayout = new QHBoxLayout(codeRow);
    codeRowLayout->setContentsMargins(0, 0, 0, 0);
    codeRowLayout->addWidget(codeBox_, 1);
    codeRowLayout->addWidget(ckAuto);
    place(QStringLiteral("物品编号："), codeRow);

    EdKindid = line(QStringLiteral("EdKindid"), 12);
    EdKindName = line(QStringLiteral("EdKindName"), 0);
    EdKindName->setReadOnly(true);
    // The kind code is edited or picked with the button, and the read-only name next to it follows
    // the kind field.
    place(QStringLiteral("分类："), withButton(EdKindid, BtnKind, EdKindName));
    EdCName = line(QStringLiteral("EdCName"), 100);
    place(QStringLiteral("中文名："), EdCName);
    place(QStringLiteral("英文名："), line(QStringLiteral("EdEName"), 100));
    EdPym = line(QStringLiteral("EdPym"), 30);
    place(QStringLiteral("拼音码："), EdPym);
    place(QStringLiteral("助记码:"), line(QStringLiteral("EdBarCode1"), 30));
    place(QStringLiteral("条码："), line(QStringLiteral("EdBarcode2"), 30));
    place(QStringLiteral("规格："), line(QStringLiteral("EdSpecs"), 40));
    EdUnit = new QComboBox(this);
    EdUnit->setObjectName(QStringLiteral("EdUnit"));
    EdUnit->setEditable(true);
    place(QStringLiteral("单位："), EdUnit);
    place(QStringLiteral("产地："), line(QStringLiteral("EdPdcaddr"), 50));
    place(QStringLiteral("采购价："), line(QStringLiteral("EdMaxPchPrice"), 0));
    place(QStringLiteral("最低销售价："), line(QStringLiteral("EdMinSalePrice"), 0));
    place(QStringLiteral("平日价："), line(QStringLiteral("EdPrice"), 0));
    place(QStringLiteral("假日价："), line(QStringLiteral("EdPrice1"), 0));
    place(QStringLiteral("特价："), line(QStringLiteral("EdPrice3"), 0));
    place(QStringLiteral("最高库存："), line(QStringLiteral("EdMaxStock"), 0));
    place(QStringLiteral("最低库存："), line(QStringLiteral("EdMinStock"), 0));
    place(QStringLiteral("生产厂商："), line(QStringLiteral("EdMakeName"), 80));
    place(QStringLiteral("备注："), line(QStringLiteral("EdRemark"), 50));
    EdDeptid = line(QStringLiteral("EdDeptid"), 10);
    place(QStringLiteral("库存点："), withButton(EdDeptid, BtnDept));
    place(QStringLiteral("标准损耗率%:"), line(QStringLiteral("Edlossrate"), 0));
    place(QStringLiteral("创建时间："), line(QStringLiteral("EdCreateTime"), 0));
    place(QStringLiteral("资料创建："), line(QStringLiteral("EdCreater"), 0));
    clientLayout()->addLayout(grid);

    auto *checks = new QHBoxLayout;
    const QList<QPair<QString, QString>> flags{
        {QStringLiteral("CkbUse"), QStringLiteral("资料有效")},         {QStringLiteral("CkbCoverCharge"), QStringLiteral("收服务费")},
        {QStringLiteral("CkbRebate"), QStringLiteral("可以打折")},      {QStringLiteral("CkbPasueSale"), QStringLiteral("暂停销售")},
        {QStringLiteral("CkbPasuePur"), QStringLiteral("暂停采购")},    {QStringLiteral("CkbStock"), QStringLiteral("减库存")},
    };
    for (const auto &[name, text] : flags) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(name);
        checks->addWidget(c);
    }
    clientLayout()->addLayout(checks);
    clientLayout()->addWidget(new QLabel(QStringLiteral("注意：库存点为空的话，表示该商品可在所有仓库,特价：一般为特殊\n部门，如：茶室部所用单价。"), this));
    clientLayout()->addStretch(1);

    connect(ckAuto, &QCheckBox::clicked, this, [this] { ckAutoClick(); });
    connect(BtnKind, &QToolButton::clicked, this, [this] { guarded([this] { EdKindidButtonClick(); }); });
    connect(BtnDept, &QToolButton::clicked, this, [this] { guarded([this] { EdDeptidButtonClick(); }); });
    connect(EdCName, &QLineEdit::editingFinished, this, [this] { guarded([this] { EdCNameExit(); }); });
    connect(EdUnit->lineEdit(), &QLineEdit::editingFinished, this, [this] { EdunitExit(); });
    // The unit list offers the units already used by goods; a StoreroomError here is ignored, so
    // the dialog still opens, with an empty list.
    try {
        for (const Row &r : db().select(QStringLiteral("select distinct Unit from Goods where Unit is not null and Unit <> '' "
                                                       "order by Unit")))
            EdUnit->addItem(r.text(QStringLiteral("Unit")));
    } catch (const StoreroomError &) {
    }
    resize(720, 560);
}

// Binds each control found by object name to its field and skips names with no widget. It needs
// the dataset to be set first, and editDialog sets it before calling.
void TFmGoodsEd::bindControls()
{
    if (!binder()) return;
    static const QList<QPair<const char *, const char *>> fields{
        {"EdGoodsid", "Goodsid"},     {"EdKindid", "GoodsKind"},   {"EdKindName", "kindName"},     {"EdCName", "CName"},
        {"EdEName", "EName"},         {"EdPym", "Pym"},            {"EdBarCode1", "BarCode1"},     {"EdBarcode2", "Barcode2"},
        {"EdSpecs", "Specs"},         {"EdUnit", "Unit"},          {"EdPdcaddr", "Pdcaddr"},       {"EdMaxPchPrice", "MaxPchPrice"},
        {"EdMinSalePrice", "MinSalePrice"}, {"EdPrice", "Price"},  {"EdPrice1", "Price1"},         {"EdPrice3", "Price3"},
        {"EdMaxStock", "MaxStock"},   {"EdMinStock", "MinStock"},  {"EdMakeName", "MakeName"},     {"EdRemark", "Remark"},
        {"EdDeptid", "Deptid"},       {"Edlossrate", "lossrate"},  {"EdCreateTime", "CreateTime"}, {"EdCreater", "Creater"},
        {"CkbUse", "bUse"},           {"CkbCoverCharge", "bCoverCharge"}, {"CkbRebate", "bRebate"},
        {"CkbPasueSale", "bPasueSale"}, {"CkbPasuePur", "bPasuePur"}, {"CkbStock", "bStock"},
    };
    for (const auto &[control, field] : fields)
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(control))) binder()->bind(w, QString::fromLatin1(field));
    // Drops the earlier link so that calling this again does not stack a second state handler.
    for (const auto &c : links_) disconnect(c);
    links_.clear();
    if (DataSet *ds = dataSet()) {
        // Each change into Insert state tries to assign an automatic code.
        links_ << connect(ds, &DataSet::stateChanged, this, [this] {
            if (dataSet() && dataSet()->state() == DataSet::State::Insert) guarded([this] { DsBillBaseEdStateChange(); });
        });
    }
}

void TFmGoodsEd::ckAutoClick()
{
    // Checked means automatic numbering, so the code box is locked; unchecked unlocks it for
    // typing.
    codeBox_->setEnabled(!ckAuto->isChecked());
}

void TFmGoodsEd::DsBillBaseEdStateChange()
{
    DataSet *ds = dataSet();
    // Acts only while inserting with ckAuto checked and the code still empty, so a code already
    // typed or assigned is kept.
    if (!ds || ds->state() != DataSet::State::Insert || !ckAuto->isChecked()) return;
    if (!ds->text(QStringLiteral("Goodsid")).isEmpty()) return;
    const QString kind = ds->text(QStringLiteral("GoodsKind"));
    // A kind code shorter than six characters is refused with an error, and the row keeps an empty
    // code; for example, a kind "0102" gets no code.
    if (kind.size() < 6) {
        MsgErrBox(QStringLiteral("请选择你要新增物品的所属小类!"));
        return;
    }
    ds->setValue(QStringLiteral("Goodsid"), MasterDataRules::nextGoodsCode(db(), kind));
}

void TFmGoodsEd::EdKindidButtonClick()
{
    DataSet *ds = dataSet();
    ICommonFunction *f = function();
    if (!ds || !f) return;
    // The pick is written only if the dataset is in an editing state afterwards; otherwise nothing
    // changes.
    EnsureEditing();
    if (!ds->isEditing()) return;
    QString kind, name;
    if (!f->SelectMainKinds(kind, name)) return;
    ds->setValue(QStringLiteral("GoodsKind"), kind);
    // Both the code and the name are set so the read-only name edit follows the new kind.
    ds->setValue(QStringLiteral("kindName"), name);
}

void TFmGoodsEd::EdDeptidButtonClick()
{
    DataSet *ds = dataSet();
    ICommonFunction *f = function();
    if (!ds || !f) return;
    EnsureEditing();
    if (!ds->isEditing()) return;
    QString dept, name;
    // Only the department code is stored; the picked name is discarded.
    if (f->SelectDepartInfo(dept, name)) ds->setValue(QStringLiteral("Deptid"), dept);
}

// Returns true when editing may go on. An empty name, or one equal to the stored value, skips the
// similar-name check; answering No selects the name and puts focus back on it.
bool TFmGoodsEd::EdCNameExit()
{
    DataSet *ds = dataSet();
    const QString name = EdCName->text();
    if (!ds || name.isEmpty() || name == ds->oldValue(QStringLiteral("CName")).toString()) return true;
    const QList<MasterDataRules::CodeAndName> similar = MasterDataRules::goodsWithSimilarName(db(), name);
    if (similar.isEmpty()) return true;
    if (MsgYesnoBox(QStringLiteral("存在以下重名或相似物品,是否继续?\r-------------------------\r") + MasterDataRules::listLines(similar))
        == MrYes)
        return true;
    EdCName->selectAll();
    EdCName->setFocus();
    return false;
}

void TFmGoodsEd::EdunitExit()
{
    const QString unit = EdUnit->currentText().trimmed();
    // A typed unit that is not in the list, compared exactly, is added for the rest of the
    // session.
    if (!unit.isEmpty() && EdUnit->findText(unit) < 0) EdUnit->addItem(unit);
}

void TFmGoodsEd::DisplayInfo()
{
    // Reapplies the code lock each time the dialog shows a row, since ckAuto keeps its state
    // between uses.
    codeBox_->setEnabled(!ckAuto->isChecked());
}

// Checks run in this order: duplicate code on insert, fill Pym, empty code on edit, then the
// code-change checks and confirmation, then the transaction. Any failure returns false with the
// reason in msg and writes nothing.
bool TFmGoodsEd::DoSave(QString &msg)
{
    DataSet *ds = dataSet();
    if (!ds) return false;
    Database &d = db();
    const bool inserting = ds->state() == DataSet::State::Insert;
    const QString newCode = ds->text(QStringLiteral("Goodsid")).trimmed();
    const QString oldCode = ds->oldValue(QStringLiteral("Goodsid")).toString().trimmed();
    const QString newUnit = ds->text(QStringLiteral("Unit"));
    const QString oldUnit = ds->oldValue(QStringLiteral("Unit")).toString();
    const QString duplicateHead = QStringLiteral("存在以下重编号物品,他们是:\r-------------------------\r");

    if (inserting) {
        const auto taken = MasterDataRules::goodsWithCode(d, newCode);
        if (!taken.isEmpty()) {
            msg = duplicateHead + MasterDataRules::listLines(taken);
            return false;
        }
    }
    // Pinyin initials are filled whenever the name has none.
    if (ds->text(QStringLiteral("Pym")).isEmpty() && !ds->text(QStringLiteral("CName")).isEmpty())
        ds->setValue(QStringLiteral("Pym"), pinyinHead(ds->text(QStringLiteral("CName"))).left(30), DataSet::Notify::No);

    if (!inserting && newCode.isEmpty()) {
        msg = QStringLiteral("物品编号不能为空!");
        return false;
    }
    // Exact: a change of letter case alone must rewrite the references too.
    const bool codeChanged = !inserting && newCode != oldCode;
    if (codeChanged) {
        // Searches other goods with the new code, leaving out this row by its old code.
        const auto taken = MasterDataRules::otherGoodsWithCode(d, newCode, oldCode);
        if (!taken.isEmpty()) {
            msg = duplicateHead + MasterDataRules::listLines(taken);
            return false;
        }
        if (MsgYesnoBox(kChangeQuestion) != MrYes) {
            msg = QStringLiteral("物品编号没有更改,保存已取消。");
            return false;
        }
    }
    // The unit is rewritten only when an existing row had a unit and it changed, for example "kg"
    // to "g"; inserts and rows with no earlier unit skip it.
    const bool unitChanged = !inserting && !oldUnit.isEmpty() && !newCode.isEmpty() && oldUnit != newUnit;

    // The goods row, its references and its unit everywhere commit together.
    ScopedWait wait(codeChanged ? QStringLiteral("正在更改物品编码...") : QStringLiteral("正在保存数据..."));
    try {
        // commit() is reached only after all three writes succeed; an exception skips it and goes
        // to the catch.
        Transaction tx(d);
        if (codeChanged) MasterDataRules::rewriteGoodsReferences(d, oldCode, newCode);
        // Writes to the dialog's unique table, falling back to Goods when none was given.
        ds->writeUpdates(FsUniqueTable.isEmpty() ? QStringLiteral("Goods") : FsUniqueTable);
        if (unitChanged) MasterDataRules::rewriteGoodsUnit(d, newCode, newUnit);
        tx.commit();
        // The cache marks the row as applied only after the database commit has succeeded.
        ds->commitUpdates();
        return true;
    } catch (const StoreroomError &e) {
        // The row was posted into the cache; drop it so the list shows what the database holds.
        ds->cancelUpdates();
        msg = QStringLiteral("保存数据失败,原因如下:\r") + e.message();
        return false;
    }
}

// ---- list window -----------------------------------------------------------------

TFmGoods::TFmGoods(QWidget *parent) : TTreeListFm(parent)
{
    setObjectName(QStringLiteral("FmGoods"));
    setWindowTitle(QStringLiteral("物品资料管理"));
    tree->setObjectName(QStringLiteral("tvMainkindsInfo"));
    grid->setObjectName(QStringLiteral("DbgGoods"));
    propertyTable_ = QStringLiteral("Goods");
    ActGenPY = new QAction(QStringLiteral("&G.生成拼音码"), this);
    ActGenPY->setObjectName(QStringLiteral("ActGenPY"));
    ActGenPY->setToolTip(QStringLiteral("根据品名生成拼音码"));
    MenuOther->addAction(ActGenPY);
    connect(ActGenPY, &QAction::triggered, this, [this] { guarded([this] { ActGenPYExecute(); }); });
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入物品资料管理系统..."));
        AdsMain->setSql(kGoodsSql + QStringLiteral(" order by G.Goodsid"));
        SetUniqueTable(QStringLiteral("Goods"));
        AdsMain->open();
        // kindName comes from the join to Mainkinds, so it cannot be edited in the grid.
        AdsMain->field(QStringLiteral("kindName")).readOnly = true;
        for (const char *f : {"Creater", "CreateTime"}) AdsMain->field(QString::fromLatin1(f)).readOnly = true;
        // New rows take the kind of the selected tree node, get 0 for the four pause and charge
        // flags and 1 for bUse and bStock, all set without notifications.
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            if (QTreeWidgetItem *node = selectedNode()) {
                ds.setValue(QStringLiteral("GoodsKind"), CodeTree::code(node), DataSet::Notify::No);
                ds.setValue(QStringLiteral("kindName"), CodeTree::name(node), DataSet::Notify::No);
            }
            for (const char *f : {"bPasuePur", "bPasueSale", "bRebate", "bCoverCharge"})
                ds.setValue(QString::fromLatin1(f), 0, DataSet::Notify::No);
            ds.setValue(QStringLiteral("bUse"), 1, DataSet::Notify::No);
            ds.setValue(QStringLiteral("bStock"), 1, DataSet::Notify::No);
        });
        // Any change to CName overwrites Pym while editing; DoSave fills Pym only when it is still
        // empty.
        AdsMain->onFieldChange(QStringLiteral("CName"), [](DataSet &ds, const QString &) {
            if (ds.isEditing())
                ds.setValue(QStringLiteral("Pym"), pinyinHead(ds.text(QStringLiteral("CName"))).left(30), DataSet::Notify::No);
        });
        FillDataToTree();
    }
    // Rows whose bUse is false are drawn grey; other rows keep the default colour.
    setRowTextColour([this](int row) {
        const int f = AdsMain ? AdsMain->fieldIndex(QStringLiteral("bUse")) : -1;
        return f >= 0 && !AdsMain->valueAt(row, f).toBool() ? QColor(Qt::gray) : QColor();
    });
    setDbgrid({grid}, {QStringLiteral("物品资料")});
    setFooters({QStringLiteral("Goodsid"), QStringLiteral("CName")}, {5, 3});
    applyFieldProperties();
    if (const int c = grid->columnOfField(QStringLiteral("Goodsid")); c >= 0) grid->setColumnWidth(c, 130);
}

void TFmGoods::FormShow()
{
    TTreeListFm::FormShow();
    applyFieldProperties();
}

void TFmGoods::FillDataToTree()
{
    tree->clear();
    // Ordering by length and then code puts shorter codes first, for example "01" before "0101".
    CodeTree::fill(tree, db().select(QStringLiteral("select * from Mainkinds where bUse = 1 order by length(KindId), KindId")),
                   QStringLiteral("KindId"), QStringLiteral("KindName"));
}

void TFmGoods::treeClicked()
{
    // A prefix match on the kind code with letter case ignored; for example node "0102" gives the
    // parameter "0102%", which matches 0102 and 010201. Characters that LIKE treats as wildcards
    // are escaped so they match literally.
    if (QTreeWidgetItem *node = selectedNode())
        reload(kGoodsSql + QStringLiteral(" where lower(G.GoodsKind) like lower(?) escape '\\' order by G.Goodsid"),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(kGoodsSql + QStringLiteral(" order by G.Goodsid"));
}

// One dialog serves the list. dialog_ is a QPointer, so a deleted dialog is created again. The
// dataset is set before bindControls because binding reads it, and FsUniqueTable is copied so
// DoSave writes to the same table.
TFmGoodsEd *TFmGoods::editDialog()
{
    if (!dialog_) {
        dialog_ = new TFmGoodsEd;
        dialog_->setDataSet(AdsMain);
        dialog_->FsUniqueTable = FsUniqueTable;
        dialog_->bindControls();
    }
    return dialog_;
}

void TFmGoods::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    if (!AdsMain || !AdsMain->isEditing()) return;
    const bool created = !dialog_;
    TFmGoodsEd *ed = editDialog();
    // The first insert reached Insert state before the dialog existed, so its state handler missed
    // it and the code is assigned here; later inserts go through the connected handler.
    if (created) ed->DsBillBaseEdStateChange(); // the insert happened before the dialog existed
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    grid->recalculateFooters();
}

void TFmGoods::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    grid->recalculateFooters();
}

void TFmGoods::ActDeleteExecute()
{
    if (AdsMain && !AdsMain->isEmpty()) {
        // A non-empty reason from goodsInUse blocks the delete and is shown; an empty reason lets
        // the delete go ahead.
        const QString reason = MasterDataRules::goodsInUse(db(), AdsMain->text(QStringLiteral("Goodsid")));
        if (!reason.isEmpty()) {
            MsgErrBox(reason);
            return;
        }
    }
    TTreeListFm::ActDeleteExecute();
    grid->recalculateFooters();
}

void TFmGoods::ActRefreshExecute()
{
    // The selected kind code is remembered because rebuilding the tree loses the selection; the
    // node is selected again only if that code still exists.
    const QString current = CodeTree::code(selectedNode());
    TTreeListFm::ActRefreshExecute();
    FillDataToTree();
    if (QTreeWidgetItem *node = CodeTree::find(tree, current)) tree->setCurrentItem(node);
    applyFieldProperties();
}

void TFmGoods::ActGenPYExecute()
{
    // Needs an open, non-empty list and an enabled Edit action, so no pinyin is written while
    // editing is unavailable.
    if (!AdsMain || !AdsMain->isOpen() || AdsMain->isEmpty() || !ActEdit->isEnabled()) return;
    if (MsgYesnoBox(QStringLiteral("注意:采用自动生成拼音码功能,会把现有的物品拼音码覆盖!\r\n是否继续?")) != MrYes) return;
    const int remembered = AdsMain->currentRow();
    setEnabled(false);
    try {
        QList<MasterDataRules::CodeAndName> pinyin;
        // Walks every loaded row, which means only the rows of the current tree filter, and moves
        // the current row as it goes; all codes and initials are written in one call.
        for (int r = 0; r < AdsMain->rowCount(); ++r) {
            AdsMain->moveTo(r);
            pinyin << MasterDataRules::CodeAndName{AdsMain->text(QStringLiteral("Goodsid")),
                                                   pinyinHead(AdsMain->text(QStringLiteral("CName")))};
        }
        MasterDataRules::setGoodsPinyin(db(), pinyin);
        MsginfoBox(QStringLiteral("完成."));
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
    if (FIMainForm) FIMainForm->SetEditModes(EmBrowse);
    setEnabled(true);
    AdsMain->refresh();
    // Returns to the remembered row index after the refresh only if that index still lies inside
    // the reloaded rows.
    if (remembered >= 0 && remembered < AdsMain->rowCount()) AdsMain->moveTo(remembered);
}

} // namespace storeroom
