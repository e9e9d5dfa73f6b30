/*
 * Connects the code fields of a bill head's master data set to lookups in four code tables. add
 * registers a field with the bill and hooks its change notification, so each edit runs typed,
 * which searches with find and writes back the stored code and its name. pick fills the same
 * fields through the selection dialogs of the bill's ICommonFunction. Both write with notification
 * off, and typed also guards itself with busy_, so writing the watched field does not start a new
 * lookup. exists is the exact, case-insensitive check.
 */
#include "BillHeadLookups.h"

#include "ICommonFunction.h"
#include "MdBaseBill.h"
#include "SqlDialect.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace storeroom {
namespace {

// The table and column names of one code kind. otherName is an optional third column that find
// also searches.
struct CodeTable {
    const char *table, *code, *name, *otherName;
    bool inUseFlag; // the table marks rows no longer in use
};

CodeTable tableOf(HeadCodeKind kind)
{
    switch (kind) {
    case HeadCodeKind::Depart: return {"Depart", "Departid", "CName", nullptr, false};
    case HeadCodeKind::Provider: return {"Provider", "ProvNo", "ProvCName", nullptr, true};
    case HeadCodeKind::Employee: return {"Employees", "EmpNo", "EmpCName", "EmpEName", false};
    // QumKind leaves the switch and takes the final return, which also serves any value not
    // listed.
    case HeadCodeKind::QumKind: break;
    }
    return {"Qumkinds", "Qid", "Qname", nullptr, false};
}

} // namespace

BillHeadLookups::BillHeadLookups(TMdFmBaseBill *bill) : QObject(bill), bill_(bill) {}

bool BillHeadLookups::browsing() const { return bill_->FEditModes == EmBrowse; }

void BillHeadLookups::add(const QString &field, HeadCodeKind kind, const QString &nameField, const QString &caption,
                          Check check)
{
    bill_->addHeadCode(field, kind, caption);
    entries_ << Entry{field, kind, nameField, std::move(check)};
    // The lambda captures the index rather than a pointer into entries_, because appending later
    // entries may reallocate the list.
    const int index = entries_.size() - 1;
    if (bill_->AdsMaster)
        bill_->AdsMaster->onFieldChange(field, [this, index](DataSet &, const QString &) { typed(entries_[index]); });
}

std::optional<BillHeadLookups::Found> BillHeadLookups::find(Database &d, HeadCodeKind kind, const QString &typed)
{
    const CodeTable t = tableOf(kind);
    const QString code = QString::fromLatin1(t.code);
    const QString name = QString::fromLatin1(t.name);
    const QString table = QString::fromLatin1(t.table);
    std::optional<Row> row;
    if (kind == HeadCodeKind::QumKind) {
        // A way of direct issue is found by its number only.
        bool ok = false;
        // Text that is not a number finds nothing, rather than matching id 0.
        const int id = typed.toInt(&ok);
        if (!ok) return std::nullopt;
        row = d.selectOne(QStringLiteral("select %1, %2 from %3 where %1 = ?").arg(code, name, table), {id});
    } else {
        // Code, name and, for employees, the other name are matched as case-insensitive prefixes.
        // The escape clause together with escapeLike makes % and _ in the typed text match
        // literally.
        QString where = QStringLiteral("lower(%1) like lower(?) escape '\\' or lower(%2) like lower(?) escape '\\'").arg(code, name);
        const QString pattern = SqlDialect::escapeLike(typed) + u'%';
        QVariantList params{pattern, pattern};
        if (t.otherName) {
            where += QStringLiteral(" or lower(%1) like lower(?) escape '\\'").arg(QString::fromLatin1(t.otherName));
            params << pattern;
        }
        // The last parameter is the raw text for the ordering: an exact code match sorts first,
        // then rows go by code, and limit 1 keeps one. For example, typing 12 prefers code 12 over
        // 120. Only the provider table adds the bUse = 1 filter.
        params << typed;
        row = d.selectOne(QStringLiteral("select %1, %2 from %3 where (%4)%5 "
                                         "order by case when lower(%1) = lower(?) then 0 else 1 end, %1 limit 1")
                              .arg(code, name, table, where, t.inUseFlag ? QStringLiteral(" and bUse = 1") : QString()),
                          params);
    }
    if (!row) return std::nullopt;
    return Found{row->value(code), row->text(name)};
}

bool BillHeadLookups::exists(Database &d, HeadCodeKind kind, const QString &code)
{
    const CodeTable t = tableOf(kind);
    if (kind == HeadCodeKind::QumKind) {
        bool ok = false;
        const int id = code.trimmed().toInt(&ok);
        // Qid is compared as a number after trimming, so " 7 " matches 7.
        return ok && d.selectOne(QStringLiteral("select 1 from Qumkinds where Qid = ?"), {id}).has_value();
    }
    // Other kinds compare the whole trimmed code without regard to case, with no prefix matching,
    // unlike find.
    return d.selectOne(QStringLiteral("select 1 from %1 where lower(%2) = lower(?)").arg(QLatin1String(t.table), QLatin1String(t.code)),
                       {code.trimmed()})
        .has_value();
}

void BillHeadLookups::typed(const Entry &entry)
{
    // busy_ blocks re-entry while this call writes the field it watches. The rollback restores the
    // flag even when check throws.
    if (browsing() || busy_) return;
    const QScopedValueRollback<bool> reset(busy_, true);
    DataSet &master = *bill_->AdsMaster;
    const QString text = master.text(entry.field).trimmed();
    if (text.isEmpty()) {
        // Clearing the code also clears the name.
        master.setValue(entry.nameField, QVariant(), DataSet::Notify::No);
        return;
    }
    const auto found = find(bill_->db(), entry.kind, text);
    if (!found) {
        master.setValue(entry.nameField, QStringLiteral("没有找到"), DataSet::Notify::No);
        return;
    }
    // check runs before anything is written, so a Refusal thrown here leaves both fields as they
    // are and leaves typed to its caller.
    if (entry.check) entry.check(found->code.toString());
    // The typed text is replaced by the table's stored code. For example, typed abc becomes ABC01
    // when that is the best prefix match.
    master.setValue(entry.field, found->code, DataSet::Notify::No);
    master.setValue(entry.nameField, found->name, DataSet::Notify::No);
}

bool BillHeadLookups::pick(const QString &field)
{
    ICommonFunction *f = bill_->function();
    if (browsing() || !f) return false;
    // Field names match without regard to case; the first entry registered for a field is used.
    const auto it = std::find_if(entries_.cbegin(), entries_.cend(),
                                 [&](const Entry &e) { return e.field.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == entries_.cend()) return false;
    QVariant code;
    QString codeText, name;
    bool chosen = false;
    switch (it->kind) {
    case HeadCodeKind::Depart: chosen = f->SelectDepartInfo(codeText, name); break;
    case HeadCodeKind::Provider: chosen = f->SelectProvInfo(codeText, name); break;
    case HeadCodeKind::Employee: chosen = f->SelectEmpInfo(codeText, name); break;
    case HeadCodeKind::QumKind: {
        int id = 0;
        chosen = f->SelectQumKinds(id, name);
        // A QumKind id is kept as an int for the data set and as text for check.
        codeText = QString::number(id);
        code = id;
        break;
    }
    }
    if (!chosen) return false;
    // The other kinds store the picked code as text.
    if (!code.isValid()) code = codeText;
    if (it->check) {
        try {
            it->check(codeText);
        } catch (const Refusal &) {
            // A refusal is swallowed and reported as nothing taken. Unlike typed, pick then leaves
            // both fields unchanged.
            return false;
        }
    }
    DataSet &master = *bill_->AdsMaster;
    // When the data set refuses the code, the name is not written either.
    if (!master.setValue(it->field, code, DataSet::Notify::No)) return false;
    master.setValue(it->nameField, name, DataSet::Notify::No);
    return true;
}

QLineEdit *headLineEdit(QWidget *parent, const QString &name, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QToolButton *headPickButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    return b;
}

QHBoxLayout *headCodeBox(QLineEdit *code, QToolButton *button, QLineEdit *name)
{
    auto *box = new QHBoxLayout;
    box->setSpacing(1);
    // The code box is capped at 90 pixels; the name field takes the remaining width through
    // stretch 1.
    code->setMaximumWidth(90);
    box->addWidget(code);
    box->addWidget(button);
    box->addWidget(name, 1);
    return box;
}

} // namespace storeroom
