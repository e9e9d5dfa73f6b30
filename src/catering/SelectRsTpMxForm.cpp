/*
 * Shows the point-of-sale outlets in a combo box, the chosen outlet's dish categories in one grid
 * and the chosen category's dishes in another, and closes with OK once a dish is current. Data
 * flows one way: changing the outlet reloads the categories, and moving the category row reloads
 * the dishes. Each level preselects the value that confirm saved under the run-info keys lb,
 * lbcode and cod, and falls back to the first row. registerRsParamDialog wraps the form as a
 * dialog kind that copies the chosen dish into the caller's argument list.
 */
#include "SelectRsTpMxForm.h"

#include "CommonDialogs.h"
#include "DataSet.h"
#include "Database.h"
#include "ICommonFunction.h"
#include "MessageBoxes.h"
#include "OutsideDatabase.h"
#include "PosLink.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Section name shared by the reads in remembered and the writes in confirm, so both use the same
// run-info entries.
const QString kClass = QStringLiteral("TFmSelectRsTpMx");

// Returns an empty string when there is no common-function object or ReadRunInfo leaves the value
// untouched; callers treat empty as "nothing remembered".
QString remembered(ICommonFunction *f, const QString &name)
{
    QString value;
    if (f) f->ReadRunInfo(kClass, name, value);
    return value;
}

} // namespace

TFmSelectRsTpMx::TFmSelectRsTpMx(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectRsTpMx"));
    setWindowTitle(QStringLiteral("选择菜式编码"));
    FisDialog = true;
    bSelect = true;
    resize(760, 480);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("菜式大类:"), this));
    CbOutlet = new QComboBox(this);
    CbOutlet->setObjectName(QStringLiteral("CbOutlet"));
    top->addWidget(CbOutlet, 1);
    v->addLayout(top);
    auto *grids = new QHBoxLayout;
    AdsCategories = new DataSet(db(), this);
    AdsCategories->setReadOnly(true);
    AdsDishes = new DataSet(db(), this);
    AdsDishes->setReadOnly(true);
    dbgCategories = new TDBGridehEx(this);
    dbgCategories->setObjectName(QStringLiteral("dbgCategories"));
    dbgCategories->setDataSet(AdsCategories);
    dbgDishes = new TDBGridehEx(this);
    dbgDishes->setObjectName(QStringLiteral("dbgDishes"));
    dbgDishes->setDataSet(AdsDishes);
    for (TDBGridehEx *g : {dbgCategories, dbgDishes}) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids->addWidget(dbgCategories, 1);
    grids->addWidget(dbgDishes, 2);
    v->addLayout(grids, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *choose = new QPushButton(QStringLiteral("&X选择"), this);
    choose->setObjectName(QStringLiteral("BtnSelect"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    bottom->addWidget(choose);
    bottom->addWidget(cancel);
    v->addLayout(bottom);
    setDbgrid({dbgCategories, dbgDishes}, {QStringLiteral("菜式大类"), QStringLiteral("菜式")});

    // The outlet combo drives the category grid, and the category grid's current row drives the
    // dish grid; both handlers run inside guarded.
    connect(CbOutlet, &QComboBox::currentIndexChanged, this, [this](int i) { guarded([this, i] { chooseOutlet(i); }); });
    connect(AdsCategories, &DataSet::currentRowChanged, this, [this] { guarded([this] { chooseCategory(); }); });
    // A double-click on a dish does the same as the select button.
    connect(dbgDishes, &QAbstractItemView::doubleClicked, this, [this] { confirm(); });
    connect(choose, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
}

bool TFmSelectRsTpMx::open()
{
    RowSet outlets;
    try {
        // Refusal gets its own message as it stands; any other StoreroomError is treated as a bad
        // connection and prefixed with the hint to reset the connection settings.
        outlets = PosLink::outlets(PosLink::shared(db()));
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return false;
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("连接餐饮系统数据库有误,请重新设置连接参数!\r\n") + e.message());
        return false;
    }
    // lb holds the outlet's deptid as saved by confirm; it is matched against each outlet's id
    // below.
    const QString last = remembered(function(), QStringLiteral("lb"));
    // Signals are blocked while the combo is refilled, so clearing it and adding the first item do
    // not load categories for a half-built list.
    QSignalBlocker block(CbOutlet);
    CbOutlet->clear();
    int chosen = 0;
    for (const Row &r : outlets) {
        const QString id = r.text(QStringLiteral("deptid"));
        // Records the combo index the matching outlet is about to take. Example: if the remembered
        // id belongs to the third outlet, chosen becomes 2; with no match it stays 0.
        if (id == last) chosen = CbOutlet->count();
        // The item shows "id-name", and its user data keeps the bare deptid that chooseOutlet
        // passes on.
        CbOutlet->addItem(id + QLatin1Char('-') + r.text(QStringLiteral("deptname")), id);
    }
    block.unblock();
    // Resetting to -1 first makes the next call always emit currentIndexChanged, even when chosen
    // equals the index the combo already took while blocked. The -1 signal itself is ignored by
    // chooseOutlet.
    CbOutlet->setCurrentIndex(-1);
    // An empty outlet list leaves nothing selected, so no categories are loaded.
    CbOutlet->setCurrentIndex(outlets.isEmpty() ? -1 : chosen);
    return true;
}

void TFmSelectRsTpMx::chooseOutlet(int index)
{
    // Ignores the -1 index that open sets on purpose and that an empty combo reports.
    if (index < 0) return;
    OutsideDatabase &pos = PosLink::shared(db());
    AdsCategories->openRows(PosLink::categories(pos, CbOutlet->itemData(index).toString()));
    dbgCategories->setColumnCaption(QStringLiteral("tp_mx"), QStringLiteral("大类编码"));
    dbgCategories->setColumnCaption(QStringLiteral("note"), QStringLiteral("大类名称"));
    dbgCategories->setFooters({QStringLiteral("tp_mx"), QStringLiteral("note")}, {FooterKind::Caption, FooterKind::Count});
    const QString lastCategory = remembered(function(), QStringLiteral("lbcode"));
    // Falls back to the first category when nothing was remembered or the remembered code is not
    // under this outlet.
    if (lastCategory.isEmpty() || !AdsCategories->locate(QStringLiteral("tp_mx"), lastCategory)) AdsCategories->first();
    // Called directly, so the dish grid is refilled for this outlet's categories after the
    // category row is placed.
    chooseCategory();
}

void TFmSelectRsTpMx::chooseCategory()
{
    // With no categories, the dishes are replaced by an empty set, so the dishes of a previous
    // outlet do not stay on screen.
    if (AdsCategories->isEmpty()) {
        AdsDishes->openRows(RowSet{});
        return;
    }
    AdsDishes->openRows(PosLink::dishes(PosLink::shared(db()), AdsCategories->text(QStringLiteral("tp_mx"))));
    const QStringList fields{QStringLiteral("cod"), QStringLiteral("nm"), QStringLiteral("pc"), QStringLiteral("dw"), QStringLiteral("cost")};
    const QStringList captions{QStringLiteral("小类编码"), QStringLiteral("小类名称"), QStringLiteral("单价"), QStringLiteral("单位"),
                               QStringLiteral("成本单价")};
    for (int i = 0; i < fields.size(); ++i) dbgDishes->setColumnCaption(fields[i], captions[i]);
    // Same fallback as for categories: the remembered dish code, else the first dish.
    const QString lastDish = remembered(function(), QStringLiteral("cod"));
    if (lastDish.isEmpty() || !AdsDishes->locate(QStringLiteral("cod"), lastDish)) AdsDishes->first();
}

void TFmSelectRsTpMx::confirm()
{
    // Does nothing when no dish is current, so the dialog cannot close with OK and an empty dish.
    if (!AdsDishes->isOpen() || AdsDishes->isEmpty()) return;
    // Stores the outlet id, the category code and the dish code in that order; open, chooseOutlet
    // and chooseCategory read them back to preselect on the next use.
    if (ICommonFunction *f = function()) {
        f->SaveRunInfo(kClass, QStringLiteral("lb"), CbOutlet->currentData().toString());
        f->SaveRunInfo(kClass, QStringLiteral("lbcode"), AdsCategories->text(QStringLiteral("tp_mx")));
        f->SaveRunInfo(kClass, QStringLiteral("cod"), AdsDishes->text(QStringLiteral("cod")));
    }
    closeWithResult(ModalOk);
}

void registerRsParamDialog()
{
    // The handler returns whether a dish was picked, and fills args only in that case; otherwise
    // args are left as they came.
    DialogRegistry::instance().add(DtlGetRsParam, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        auto *form = new TFmSelectRsTpMx;
        form->setAttribute(Qt::WA_DeleteOnClose, false); // the chosen row is read after the close
        // guard becomes null if the form is destroyed while the modal loop runs, so the reads
        // below are skipped in that case.
        QPointer<TFmSelectRsTpMx> guard(form);
        bool picked = false;
        // Short-circuit order matters: showModal is not reached when open has already shown its
        // error box.
        if (form->open() && form->showModal() == ModalOk && guard && !form->AdsDishes->isEmpty()) {
            while (args.size() < 5) args << QVariant();
            args[0] = form->AdsDishes->text(QStringLiteral("cod"));
            args[1] = form->AdsDishes->text(QStringLiteral("nm"));
            args[2] = form->AdsDishes->text(QStringLiteral("dw"));
            // Price and cost are read as decimals and passed on as variants, after code, name and
            // unit in slots 0 to 2.
            args[3] = form->AdsDishes->decimal(QStringLiteral("pc")).toVariant();
            args[4] = form->AdsDishes->decimal(QStringLiteral("cost")).toVariant();
            picked = true;
        }
        // The form has no parent and does not delete itself on close, so it is released here once
        // its values have been copied.
        if (guard) guard->deleteLater();
        return QVariant(picked);
    }));
}

} // namespace storeroom
