/*
 * Implements a generic bill query frame: each add* call creates one input widget, places it in the
 * filter grid and registers closures in header_ (conditions on the bill rows), detail_ (conditions
 * on goods lines) and vars_ (report variables). buildQuery replays those closures against the
 * current widget values: header parts first, then the store-room restriction, then the goods
 * conditions, inline or as a line-table subquery, then the sort order. runQuery opens AdsQueryData
 * with that SQL, then applies captions and footers and refills the report variables. FormShow
 * fills the in/out kinds, sets the date range from the first of the month to today and runs the
 * first query, so every filter must be added before the frame is shown.
 */
#include "FilterQueryFrame.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace storeroom {
namespace {

// Each grid row holds three label/box pairs, so the grid has six columns: labels at even indexes
// and boxes at odd ones.
constexpr int kColumnsPerRow = 3;

// Captions used when the field dictionary has none.
const QList<QPair<QString, QString>> kCaptions = {
    {QStringLiteral("BillNo"), QStringLiteral("单号")},         {QStringLiteral("FDate"), QStringLiteral("日期")},
    {QStringLiteral("Deptid"), QStringLiteral("仓库编号")},      {QStringLiteral("DeptName"), QStringLiteral("仓库名称")},
    {QStringLiteral("ProvNo"), QStringLiteral("供应商编号")},    {QStringLiteral("ProvCName"), QStringLiteral("供应商名称")},
    {QStringLiteral("ProvName"), QStringLiteral("供应商名称")},  {QStringLiteral("OriginNo"), QStringLiteral("原始单号")},
    {QStringLiteral("InvoiceNo"), QStringLiteral("发票号")},     {QStringLiteral("Accepter"), QStringLiteral("验收人")},
    {QStringLiteral("EmpNo"), QStringLiteral("经手人")},         {QStringLiteral("EmpcName"), QStringLiteral("姓名")},
    {QStringLiteral("EmpName"), QStringLiteral("姓名")},         {QStringLiteral("bTrans"), QStringLiteral("审核")},
    {QStringLiteral("Transfer"), QStringLiteral("审核人")},      {QStringLiteral("GoodsQty"), QStringLiteral("数量")},
    {QStringLiteral("GoodsAmt"), QStringLiteral("金额")},        {QStringLiteral("Creater"), QStringLiteral("制单人")},
    {QStringLiteral("CreateTime"), QStringLiteral("制单时间")},  {QStringLiteral("Remark"), QStringLiteral("备注")},
    {QStringLiteral("AccDeptid"), QStringLiteral("领用部门")},   {QStringLiteral("AccDeptName"), QStringLiteral("领用部门名称")},
    {QStringLiteral("InoutKindName"), QStringLiteral("方式")},   {QStringLiteral("OutDeptId"), QStringLiteral("调出仓库")},
    {QStringLiteral("OutDeptName"), QStringLiteral("调出仓库名称")}, {QStringLiteral("InDeptid"), QStringLiteral("调入仓库")},
    {QStringLiteral("InDeptName"), QStringLiteral("调入仓库名称")}, {QStringLiteral("OrgBillNo"), QStringLiteral("原始单号")}};

// Drops one trailing full-width or ASCII colon so a label can name a report variable, e.g. "物品分类："
// becomes "物品分类".
QString plainLabel(const QString &label)
{
    QString text = label;
    if (text.endsWith(u'：') || text.endsWith(u':')) text.chop(1);
    return text;
}

} // namespace

// Registers the field table with the dataset, lays out the filter panel and builds the result
// grid; with a null AdsQueryData the grid is left without a dataset.
TFilterQueryFrm::TFilterQueryFrm(Setup setup, QWidget *parent) : TBaseQueryFrm(parent), setup_(std::move(setup))
{
    setObjectName(setup_.objectName);
    setWindowTitle(setup_.caption);
    if (AdsQueryData && !setup_.fieldTable.isEmpty()) AdsQueryData->addTypeTable(setup_.fieldTable);

    grid_ = new QGridLayout(PanelBDS);
    grid_->setContentsMargins(2, 2, 2, 2);
    // Only the box columns 1, 3 and 5 stretch, so labels keep their natural width.
    for (int c = 0; c < kColumnsPerRow; ++c) grid_->setColumnStretch(2 * c + 1, 1);

    dbgQuery = new TDBGridehEx(this);
    dbgQuery->setObjectName(QStringLiteral("dbgQuery"));
    dbgQuery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (AdsQueryData) dbgQuery->setDataSet(AdsQueryData);
    resultLayout()->addWidget(dbgQuery, 1);
    setDbgrid({dbgQuery}, {setup_.layoutName});
    // Detail opens on double-click only when the result is open and has rows, so a closed or empty
    // result ignores the click.
    connect(dbgQuery, &QAbstractItemView::doubleClicked, this, [this] {
        if (AdsQueryData && AdsQueryData->isOpen() && !AdsQueryData->isEmpty()) ActViewDetail->trigger();
    });
}

// Cells fill in reading order: cell 4 gives row 1 and column 2, so its label goes in grid column 2
// and its box in column 3. An empty label leaves the label column blank but still uses up the
// cell.
void TFilterQueryFrm::place(const QString &label, QWidget *box)
{
    const int row = cell_ / kColumnsPerRow, column = 2 * (cell_ % kColumnsPerRow);
    if (!label.isEmpty()) grid_->addWidget(new QLabel(label, PanelBDS), row, column);
    grid_->addWidget(box, row, column + 1);
    ++cell_;
}

// Returns only the code editor; the name editor, when one is requested, comes back through `name`.
QLineEdit *TFilterQueryFrm::newCodeRow(const QString &label, const QString &objectName, QLineEdit **name,
                                     const std::function<void()> &pickAction)
{
    QLineEdit *code = nullptr;
    place(label, codeRow(objectName, &code, name, pickAction));
    return code;
}

// The object name uses the part after the last dot, so "a.ProvNo" gives "EdProvNo". Code matching
// is exact and case-insensitive, while number kinds compare as integers.
void TFilterQueryFrm::addCodeFilter(const QString &label, const QString &column, PickKind kind)
{
    CodeBox box;
    box.column = column;
    const QString objectName = QStringLiteral("Ed") + column.section(u'.', -1);
    std::function<void()> pickAction;
    const int index = codeBoxes_.size();
    // The index is captured instead of the box because box.code is still null here; at click time
    // codeBoxes_.value(index) returns the filled entry appended below.
    if (kind != PickKind::None && kind != PickKind::Number) pickAction = [this, index, kind] { pick(codeBoxes_.value(index), kind); };
    // QumKind, Number, Dish and None get no name editor; the other kinds, such as Depart, Employee
    // and Provider, get one.
    const bool named = kind != PickKind::None && kind != PickKind::QumKind && kind != PickKind::Number && kind != PickKind::Dish;
    box.code = newCodeRow(label, objectName, named ? &box.name : nullptr, pickAction);
    codeBoxes_ << box;
    QLineEdit *code = box.code;
    if (kind == PickKind::QumKind || kind == PickKind::Number) {
        // A number column: compared as a number; 0 stands for none.
        code->setValidator(new QIntValidator(0, 999999, code));
        header_ << [code, column](BoundSql &q) {
            // A blank box converts to 0, so blank and 0 both add no condition.
            const int number = code->text().trimmed().toInt();
            if (number != 0) q.add(QStringLiteral(" and %1 = ?").arg(column), {number});
        };
    } else {
        // Codes and numbers match exactly, whatever the letter case.
        header_ << [code, column](BoundSql &q) {
            const QString text = code->text().trimmed();
            if (!text.isEmpty()) q.add(QStringLiteral(" and lower(%1) = lower(?)").arg(column), {text});
        };
    }
    QLineEdit *name = box.name;
    vars_ << [this, label, code, name] {
        // The report shows "code~name" when a name is filled, e.g. "01~Main", and only the code
        // otherwise.
        AddVar(plainLabel(label), name && !name->text().isEmpty() ? code->text() + u'~' + name->text() : code->text());
    };
}

// Assigns the shared members ChkDate1, DtpDate1, ChkDate2 and DtpDate2, which FormShow resets to
// the first of the month through today, so a frame holds one such range.
void TFilterQueryFrm::addDateRange(const QString &label, const QString &column)
{
    auto *row = new QWidget(PanelBDS);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto dateBox = [this, row, layout](QCheckBox *&check, QDateEdit *&edit, const QString &name) {
        check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("Chk") + name);
        edit = new QDateEdit(IInteraction::instance().now().date(), row);
        edit->setObjectName(QStringLiteral("Dtp") + name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        layout->addWidget(check);
        layout->addWidget(edit, 1);
    };
    dateBox(ChkDate1, DtpDate1, QStringLiteral("Date1"));
    layout->addWidget(new QLabel(QStringLiteral("至"), row));
    dateBox(ChkDate2, DtpDate2, QStringLiteral("Date2"));
    place(label, row);
    // Only both dates make a range; the second day counts whole.
    header_ << [this, column](BoundSql &q) {
        // If either box is unchecked, the whole date condition is dropped.
        if (!ChkDate1->isChecked() || !ChkDate2->isChecked()) return;
        // A range ending on day D binds an upper limit of D+1 at midnight, so rows at any time on
        // D are included.
        q.add(QStringLiteral(" and %1 >= ? and %1 < ?").arg(column),
              {DtpDate1->date().startOfDay(), DtpDate2->date().addDays(1).startOfDay()});
    };
    vars_ << [this, label] {
        const bool on = ChkDate1->isChecked() && ChkDate2->isChecked();
        // An inactive range still adds the variable, with an empty value.
        AddVar(plainLabel(label), on ? DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
                                           + DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd"))
                                     : QString());
    };
}

// The combo starts empty; fillInoutKinds fills it when the frame is shown.
void TFilterQueryFrm::addInoutKindFilter(const QString &label, const QString &column)
{
    CbInoutKind = new QComboBox(PanelBDS);
    CbInoutKind->setObjectName(QStringLiteral("CbInoutKind"));
    place(label, CbInoutKind);
    header_ << [this, column](BoundSql &q) {
        // Items read "id-Remark" and only the text before the first dash is parsed; the blank
        // first item fails toInt, so it adds no condition.
        const QString kind = CbInoutKind->currentText().section(u'-', 0, 0).trimmed();
        bool ok = false;
        const int id = kind.toInt(&ok);
        if (ok) q.add(QStringLiteral(" and %1 = ?").arg(column), {id});
    };
    vars_ << [this, label] { AddVar(plainLabel(label), CbInoutKind->currentText()); };
}

// Returns at once when no in/out kind filter was added. It lists only kinds with idir = -1,
// ordered by id, after a blank item that means no filter.
void TFilterQueryFrm::fillInoutKinds()
{
    if (!CbInoutKind) return;
    CbInoutKind->clear();
    CbInoutKind->addItem(QString());
    const RowSet rows = db().select(QStringLiteral("select inoutid, Remark from inoutkinds where idir = -1 order by inoutid"));
    for (const Row &r : rows) {
        // Kind 32 (supplier return) has its own bill.
        if (r.integer(QStringLiteral("inoutid")) == 32) continue;
        CbInoutKind->addItem(r.text(QStringLiteral("inoutid")) + u'-' + r.text(QStringLiteral("Remark")));
    }
}

// Audited maps to 1 and unaudited to 0; "所有" adds no condition. The buttons are members, so a
// frame has one audit-state filter.
void TFilterQueryFrm::addAuditState(const QString &column)
{
    auto *row = new QWidget(PanelBDS);
    row->setObjectName(QStringLiteral("RgState"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(row);
    RbAll = new QRadioButton(QStringLiteral("所有"), row);
    RbAudited = new QRadioButton(QStringLiteral("已审"), row);
    RbUnaudited = new QRadioButton(QStringLiteral("未审"), row);
    for (QRadioButton *b : {RbAll, RbAudited, RbUnaudited}) {
        group->addButton(b);
        layout->addWidget(b);
    }
    RbAll->setChecked(true);
    place(QStringLiteral("单据状态"), row);
    header_ << [this, column](BoundSql &q) {
        if (RbAudited->isChecked()) q.add(QStringLiteral(" and %1 = ?").arg(column), {1});
        else if (RbUnaudited->isChecked()) q.add(QStringLiteral(" and %1 = ?").arg(column), {0});
    };
    vars_ << [this] {
        AddVar(QStringLiteral("单据状态"), RbAudited->isChecked()     ? RbAudited->text()
                                           : RbUnaudited->isChecked() ? RbUnaudited->text()
                                                                      : RbAll->text());
    };
}

void TFilterQueryFrm::addCategoryFilter()
{
    // A missing ICommonFunction or a cancelled pick leaves both boxes unchanged.
    EdKindId = newCodeRow(QStringLiteral("物品分类："), QStringLiteral("EdKindId"), &EdKindName, [this] {
        ICommonFunction *f = function();
        QString code = EdKindId->text().trimmed(), name;
        if (!f || !f->SelectMainKinds(code, name)) return;
        EdKindId->setText(code);
        EdKindName->setText(name);
    });
    // The category and its sub-categories: codes starting with the chosen one.
    detail_ << [this](BoundSql &q) {
        const QString kind = EdKindId->text().trimmed();
        // A disabled or empty box adds nothing.
        if (!EdKindId->isEnabled() || kind.isEmpty()) return;
        // The code is escaped before the trailing %, so "01" matches "01", "0101" and so on;
        // likeNoCase supplies the dialect's case-insensitive LIKE operator.
        q.add(QStringLiteral(" and g.GoodsKind %1 ? escape '\\'").arg(db().dialect().likeNoCase()),
              {SqlDialect::escapeLike(kind) + u'%'});
    };
    vars_ << [this] { AddVar(QStringLiteral("物品分类"), EdKindId->text() + u'~' + EdKindName->text()); };
}

void TFilterQueryFrm::addPurchaseOrderFilter(const QString &label, const QString &column)
{
    // The purchase-order box has no picker and no name editor.
    EdPBillNo = newCodeRow(label, QStringLiteral("EdPBillNo"), nullptr, {});
    header_ << [this, column](BoundSql &q) {
        const QString text = EdPBillNo->text().trimmed();
        if (text.isEmpty()) return;
        // Prefix match on the bill number: the escaped text followed by %.
        q.add(QStringLiteral(" and %1 %2 ? escape '\\'").arg(column, db().dialect().likeNoCase()),
              {SqlDialect::escapeLike(text) + u'%'});
    };
    vars_ << [this, label] { AddVar(plainLabel(label), EdPBillNo->text()); };
}

void TFilterQueryFrm::addGoodsFilter(const QString &label)
{
    EdGoodsId = newCodeRow(label, QStringLiteral("EdGoodsId"), nullptr, [this] {
        ICommonFunction *f = function();
        QString code, name, unit, specs, pdcAddr;
        if (!f || !f->SelectGoodsinfo(code, name, unit, specs, pdcAddr, QString())) return;
        // Each pick adds a code, so several picks make a list.
        EdGoodsId->setText(EdGoodsId->text() + u',' + code);
    });
    EdGoodsId->setPlaceholderText(QStringLiteral("多个物品编码用逗号 (,)分开。"));
    detail_ << [this](BoundSql &q) {
        // "A1, ,B2" yields A1 and B2, giving "in (lower(?), lower(?))" with two parameters; a
        // single code uses plain equality, and no codes add nothing.
        const QStringList codes = goodsCodes(EdGoodsId->text());
        if (codes.size() == 1) {
            q.add(QStringLiteral(" and lower(s1.Goodsid) = lower(?)"), {codes.first()});
        } else if (codes.size() > 1) {
            QStringList marks;
            QVariantList values;
            for (const QString &code : codes) {
                marks << QStringLiteral("lower(?)");
                values << code;
            }
            q.add(QStringLiteral(" and lower(s1.Goodsid) in (%1)").arg(marks.join(QStringLiteral(", "))), values);
        }
    };
    vars_ << [this, label] { AddVar(plainLabel(label), EdGoodsId->text()); };
}

// Each column gets its own "%text%" parameter. With `all` set, every column must contain the text
// (AND); otherwise any one column is enough (OR). `columns` must not be empty, since first() names
// the box and its widgets_ key, which is lower-cased.
void TFilterQueryFrm::addContainsFilter(const QString &label, const QStringList &columns, bool all)
{
    QLineEdit *box = newCodeRow(label, QStringLiteral("Ed") + columns.first().section(u'.', -1), nullptr, {});
    widgets_.insert(columns.first().toLower(), box);
    header_ << [this, box, columns, all](BoundSql &q) {
        const QString text = box->text().trimmed();
        if (text.isEmpty()) return;
        QStringList parts;
        QVariantList values;
        for (const QString &column : columns) {
            parts << QStringLiteral("%1 %2 ? escape '\\'").arg(column, db().dialect().likeNoCase());
            values << u'%' + SqlDialect::escapeLike(text) + u'%';
        }
        q.add(QStringLiteral(" and (") + parts.join(all ? QStringLiteral(" and ") : QStringLiteral(" or ")) + u')', values);
    };
    vars_ << [this, label, box] { AddVar(plainLabel(label), box->text()); };
}

void TFilterQueryFrm::addGoodsNameFilter(const QString &label)
{
    QLineEdit *box = newCodeRow(label, QStringLiteral("EdGoodsName"), nullptr, {});
    // Registered under "g.cname"; the condition goes to detail_, so it matches goods on the bill's
    // lines.
    widgets_.insert(QStringLiteral("g.cname"), box);
    detail_ << [this, box](BoundSql &q) {
        const QString text = box->text().trimmed();
        if (!text.isEmpty())
            q.add(QStringLiteral(" and g.cName %1 ? escape '\\'").arg(db().dialect().likeNoCase()),
                  {u'%' + SqlDialect::escapeLike(text) + u'%'});
    };
    vars_ << [this, label, box] { AddVar(plainLabel(label), box->text()); };
}

// Checked adds column = 1; unchecked adds nothing rather than column = 0.
void TFilterQueryFrm::addFlagFilter(const QString &caption, const QString &column)
{
    auto *box = new QCheckBox(caption, PanelBDS);
    box->setObjectName(QStringLiteral("Chk") + column.section(u'.', -1));
    widgets_.insert(column.toLower(), box);
    // With an empty label the checkbox sits alone in the box column of its cell.
    place(QString(), box);
    header_ << [box, column](BoundSql &q) {
        if (box->isChecked()) q.add(QStringLiteral(" and %1 = ?").arg(column), {1});
    };
    vars_ << [this, caption, box] { AddVar(caption, box->isChecked() ? QStringLiteral("是") : QString()); };
}

// The blank first item has no data, so currentData() is invalid and no condition is added; any
// other choice binds its value as the parameter.
void TFilterQueryFrm::addChoiceFilter(const QString &label, const QString &column, const QList<QPair<QString, QVariant>> &choices)
{
    auto *box = new QComboBox(PanelBDS);
    box->setObjectName(QStringLiteral("Cb") + column.section(u'.', -1));
    box->addItem(QString());
    for (const auto &[text, value] : choices) box->addItem(text, value);
    widgets_.insert(column.toLower(), box);
    place(label, box);
    header_ << [box, column](BoundSql &q) {
        const QVariant value = box->currentData();
        if (value.isValid()) q.add(QStringLiteral(" and %1 = ?").arg(column), {value});
    };
    vars_ << [this, label, box] { AddVar(plainLabel(label), box->currentText()); };
}

void TFilterQueryFrm::addDayFilter(const QString &label, const QString &column)
{
    auto *row = new QWidget(PanelBDS);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("Chk") + column.section(u'.', -1));
    auto *date = new QDateEdit(IInteraction::instance().now().date(), row);
    date->setObjectName(QStringLiteral("Dtp") + column.section(u'.', -1));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    layout->addWidget(check);
    layout->addWidget(date, 1);
    // widgets_ stores the row container for this key, not the date editor.
    widgets_.insert(column.toLower(), row);
    place(label, row);
    // A checked box selects that one whole day: from its midnight up to the next midnight.
    header_ << [check, date, column](BoundSql &q) {
        if (check->isChecked())
            q.add(QStringLiteral(" and %1 >= ? and %1 < ?").arg(column), {date->date().startOfDay(), date->date().addDays(1).startOfDay()});
    };
    vars_ << [this, label, check, date] {
        AddVar(plainLabel(label), check->isChecked() ? date->date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    };
}

// Each choice pairs a caption with a ready SQL fragment, which is appended as-is when its button
// is checked. The first button starts checked, so its fragment applies by default.
void TFilterQueryFrm::addRadioFilter(const QString &label, const QList<QPair<QString, QString>> &choices)
{
    auto *row = new QWidget(PanelBDS);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(row);
    QList<QPair<QRadioButton *, QString>> buttons;
    for (int i = 0; i < choices.size(); ++i) {
        auto *b = new QRadioButton(choices[i].first, row);
        b->setObjectName(QStringLiteral("Rb%1").arg(i));
        group->addButton(b);
        layout->addWidget(b);
        buttons << qMakePair(b, choices[i].second);
    }
    if (!buttons.isEmpty()) buttons.first().first->setChecked(true);
    place(label, row);
    header_ << [buttons](BoundSql &q) {
        for (const auto &[b, condition] : buttons)
            if (b->isChecked()) q.add(condition);
    };
    vars_ << [this, label, buttons] {
        for (const auto &[b, condition] : buttons)
            if (b->isChecked()) AddVar(plainLabel(label), b->text());
    };
}

// The current code is passed in as the picker's starting value. QumKind goes through an integer
// and writes the chosen number back as text. Dish discards the unit and prices it returns. A
// failed or cancelled pick changes neither box.
void TFilterQueryFrm::pick(CodeBox box, PickKind kind)
{
    ICommonFunction *f = function();
    if (!f || !box.code) return;
    QString code = box.code->text().trimmed(), name;
    bool ok = false;
    switch (kind) {
    case PickKind::Depart: ok = f->SelectDepartInfo(code, name); break;
    case PickKind::Employee: ok = f->SelectEmpInfo(code, name); break;
    case PickKind::Provider: ok = f->SelectProvInfo(code, name); break;
    case PickKind::QumKind: {
        int id = code.toInt();
        ok = f->SelectQumKinds(id, name);
        code = QString::number(id);
        break;
    }
    case PickKind::Dish: {
        QString unit;
        Decimal price, costPrice;
        ok = f->SelectRsParam(code, name, unit, price, costPrice);
        break;
    }
    case PickKind::None:
    case PickKind::Number: break;
    }
    if (!ok) return;
    box.code->setText(code);
    if (box.name) box.name->setText(name);
}

// Finds the first code box whose column matches case-insensitively, or null when none does.
QLineEdit *TFilterQueryFrm::codeBox(const QString &column) const
{
    for (const CodeBox &b : codeBoxes_)
        if (b.column.compare(column, Qt::CaseInsensitive) == 0) return b.code;
    return nullptr;
}

// Can also return null for a matching box that was created without a name editor.
QLineEdit *TFilterQueryFrm::nameBox(const QString &column) const
{
    for (const CodeBox &b : codeBoxes_)
        if (b.column.compare(column, Qt::CaseInsensitive) == 0) return b.name;
    return nullptr;
}

// Splits on commas, trims each part and drops blank parts.
QStringList TFilterQueryFrm::goodsCodes(const QString &text)
{
    QStringList codes;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) codes << part.trimmed();
    return codes;
}

// Every part appends " and ...", so setup_.select must already end in a WHERE clause, and
// parameters are bound in the order they are added.
BoundSql TFilterQueryFrm::buildQuery() const
{
    BoundSql q;
    q.sql = setup_.select;
    for (const Part &part : header_) part(q);
    // An operator limited to some store-rooms sees only their bills.
    if (!logon().bckAcc && !setup_.storeColumns.isEmpty()) {
        QStringList sides;
        for (const QString &column : setup_.storeColumns) {
            const QueryClause clause = BuildStoreFilter(column);
            sides << clause.condition;
            q.params += clause.params;
        }
        q.sql += QStringLiteral(" and (") + sides.join(QStringLiteral(" or ")) + u')';
    }
    // Goods conditions are collected separately so that they can be wrapped in the line-table
    // subquery.
    BoundSql lines;
    for (const Part &part : detail_) part(lines);
    // Without a line table the goods conditions refer to the statement's own goods alias.
    if (setup_.detailTable.isEmpty()) q.add(lines.sql, lines.params);
    else if (!lines.sql.isEmpty()) {
        // A bill is listed when at least one of its lines matches.
        q.add(QStringLiteral(" and %1.BillNo in (select s1.BillNo from %2 s1 left join Goods g on s1.Goodsid = g.Goodsid where 1=1%3)")
                  .arg(setup_.alias, setup_.detailTable, lines.sql),
              lines.params);
    }
    // The default sorts by BillNo on the statement alias; a non-empty orderBy is appended as-is,
    // so it must carry its own "order by".
    q.sql += setup_.orderBy.isEmpty() ? QStringLiteral(" order by %1.BillNo").arg(setup_.alias) : setup_.orderBy;
    return q;
}

// Returns false when there is no dataset or opening throws StoreroomError, and shows the error
// message in that case. Captions, footers and report variables change only after a successful
// open.
bool TFilterQueryFrm::runQuery()
{
    if (!AdsQueryData) return false;
    const BoundSql q = buildQuery();
    AdsQueryData->close();
    AdsQueryData->setSql(q.sql, q.params);
    try {
        AdsQueryData->open();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询数据失败,原因如下:\r") + e.message());
        return false;
    }
    applyFieldLook();
    fillReportVars();
    return true;
}

// Captions apply in order: built-in kCaptions first, then setup_.captions overriding them, then
// the field table's stored properties. Fields the result lacks are skipped.
void TFilterQueryFrm::applyFieldLook()
{
    for (const auto &[field, caption] : kCaptions)
        if (AdsQueryData->hasField(field)) AdsQueryData->field(field).caption = caption;
    for (const auto &[field, caption] : std::as_const(setup_.captions))
        if (AdsQueryData->hasField(field)) AdsQueryData->field(field).caption = caption;
    if (!setup_.fieldTable.isEmpty()) DataSetServices::loadFieldProperty({setup_.fieldTable}, {AdsQueryData});
    // GoodsAmt shows the number of decimals set in logon().pointlen.
    if (setup_.formatAmount && AdsQueryData->hasField(QStringLiteral("GoodsAmt")))
        AdsQueryData->field(QStringLiteral("GoodsAmt")).displayDecimals = logon().pointlen;
    AdsQueryData->notifyFieldsChanged();
    LoadGridLayout();
    // value(i) gives a default for a short footerKinds list, so those fields get no caption
    // instead of an out-of-range read.
    for (int i = 0; i < setup_.footerFields.size(); ++i)
        if (setup_.footerKinds.value(i) == int(FooterKind::Caption)) dbgQuery->setFooterCaption(setup_.footerFields[i], setup_.footerCaption);
    SetGridFooter(dbgQuery, setup_.footerFields, setup_.footerKinds);
}

// Clears the variable list, then each vars_ closure adds one variable, in the order the filters
// were added.
void TFilterQueryFrm::fillReportVars()
{
    InitVarList();
    for (const auto &add : std::as_const(vars_)) add();
}

// The base form's show runs first. DtpDate1 is non-null only when addDateRange was called, so
// frames without a range skip the date reset. The wait notice lasts until the first query returns.
void TFilterQueryFrm::FormShow()
{
    TBaseQueryFrm::FormShow();
    guarded([this] {
        fillInoutKinds();
        if (DtpDate1) {
            const QDate today = IInteraction::instance().now().date();
            DtpDate1->setDate(QDate(today.year(), today.month(), 1));
            DtpDate2->setDate(today);
        }
        ScopedWait wait(setup_.waitText);
        runQuery();
    });
}

void TFilterQueryFrm::ActQueryDataExecute()
{
    // Logs the module title, then queries again with the current filters.
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    runQuery();
}

// With guardEmpty, checkViewDetail decides; otherwise an open dataset is enough. The current row's
// key field value picks the detail to open.
void TFilterQueryFrm::ActViewDetailExecute()
{
    if (setup_.guardEmpty) {
        if (!checkViewDetail()) return;
    } else if (!AdsQueryData || !AdsQueryData->isOpen()) {
        MsgErrBox(QStringLiteral("数据集没有打开!"));
        return;
    }
    FormServices::ViewDetailData(setup_.detailModule, setup_.keyField, AdsQueryData->text(setup_.keyField), QString());
}

} // namespace storeroom
