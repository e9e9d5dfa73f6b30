/*
 * Defines the direct-allocation category list window, its edit dialog and a picker. The list reads
 * Qumkinds into AdsMain. New and Edit let the base put the row into editing, then show one dialog
 * bound to the same data set and cancel any edit still open afterwards. pick shows the list as a
 * modal selector and reads the chosen row, and registerQumKindsForms exposes the list as an MDI
 * child and the picker through the dialog registry.
 */
#include "QumKindsForm.h"

#include "CommonDialogs.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "IMainForm.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace storeroom {

TFmQumKindsEd::TFmQumKindsEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmQumKindsEd"));
    setWindowTitle(QStringLiteral("直拨类别"));
    auto *form = new QFormLayout;
    EdQid = new QSpinBox(this);
    EdQid->setObjectName(QStringLiteral("EdQid"));
    // The spin box allows 0, but RefuseSave rejects any Qid below 1 on save.
    EdQid->setRange(0, 999999);
    EdQname = new QLineEdit(this);
    EdQname->setObjectName(QStringLiteral("EdQname"));
    EdQname->setMaxLength(20);
    form->addRow(QStringLiteral("编号:"), EdQid);
    form->addRow(QStringLiteral("名称:"), EdQname);
    clientLayout()->addLayout(form);
    clientLayout()->addStretch(1);
    resize(360, 200);
}

void TFmQumKindsEd::bindControls()
{
    // No binder means no data set attached yet; the controls are then left unbound.
    if (!binder()) return;
    binder()->bind(EdQid, QStringLiteral("Qid"));
    binder()->bind(EdQname, QStringLiteral("Qname"));
}

bool TFmQumKindsEd::RefuseSave(QString &msg)
{
    // A missing data set is never refused here.
    if (dataSet() && dataSet()->integer(QStringLiteral("Qid")) <= 0) {
        msg = QStringLiteral("编号必须大于0!");
        return true;
    }
    return false;
}

TFmQumKinds::TFmQumKinds(QWidget *parent) : TFmBillBaseFmEx(parent)
{
    setObjectName(QStringLiteral("FmQumKinds"));
    setWindowTitle(QStringLiteral("直拨类别"));
    DBGrid = new TDBGridehEx(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    clientLayout()->addWidget(DBGrid);
    if (AdsMain) {
        AdsMain->setSql(QStringLiteral("select Qid, Qname from Qumkinds order by Qid"));
        SetUniqueTable(QStringLiteral("Qumkinds")); // its catalogue types the fields, also of an empty list
        AdsMain->open();
        AdsMain->field(QStringLiteral("Qid")).caption = QStringLiteral("编号");
        AdsMain->field(QStringLiteral("Qname")).caption = QStringLiteral("名称");
        AdsMain->field(QStringLiteral("Qname")).required = true;
        // Captions and the required flag are set after open, so the change is announced for the
        // grid to pick up.
        AdsMain->notifyFieldsChanged();
        DBGrid->setDataSet(AdsMain);
    }
    setDbgrid({DBGrid}, {QStringLiteral("直拨类别")});
    SetGridFooter(DBGrid, {QStringLiteral("Qid"), QStringLiteral("Qname")}, {5, 3});
    resize(520, 400);
}

TFmQumKindsEd *TFmQumKinds::editDialog()
{
    // One dialog is created on first use with no parent and reused; it shares AdsMain and takes
    // the unique table at creation, so later changes to FsUniqueTable do not reach it.
    if (!dialog_) {
        dialog_ = new TFmQumKindsEd;
        dialog_->setDataSet(AdsMain);
        dialog_->FsUniqueTable = FsUniqueTable;
        dialog_->bindControls();
    }
    return dialog_;
}

void TFmQumKinds::runEditDialog()
{
    // When the base refused to start editing (for instance when the user lacks the right), no
    // dialog is shown.
    if (!AdsMain || !AdsMain->isEditing()) return;
    editDialog()->showModal();
    // A dialog closed without saving leaves the row in edit state, so the edit is dropped before
    // the footers are recalculated.
    if (AdsMain->isEditing()) AdsMain->cancel();
    DBGrid->recalculateFooters();
}

void TFmQumKinds::ActNewExecute()
{
    TFmBillBaseFmEx::ActNewExecute();
    // Proposes the next number: with Qid values 1, 2 and 5 the new row gets 6.
    if (AdsMain && AdsMain->isEditing())
        AdsMain->setValue(QStringLiteral("Qid"), AdsMain->maxInteger(QStringLiteral("Qid")) + 1, DataSet::Notify::No);
    runEditDialog();
}

void TFmQumKinds::ActEditExecute()
{
    TFmBillBaseFmEx::ActEditExecute();
    runEditDialog();
}

bool TFmQumKinds::pick(int &id, QString &name)
{
    auto *form = new TFmQumKinds;
    form->setAttribute(Qt::WA_DeleteOnClose, false); // the chosen row is read after the close
    form->bSelect = true;
    form->FisDialog = true;
    form->setWindowTitle(QStringLiteral("选择直拨类别"));
    // The QPointer tells whether the form still exists after the modal loop before its data set is
    // read.
    QPointer<TFmQumKinds> guard(form);
    const int result = form->showModal();
    bool picked = false;
    // A pick counts only for an OK close with a current row; otherwise id and name are left as
    // they were.
    if (guard && result == ModalOk && form->AdsMain && !form->AdsMain->isEmpty()) {
        id = int(form->AdsMain->integer(QStringLiteral("Qid")));
        name = form->AdsMain->text(QStringLiteral("Qname"));
        picked = true;
    }
    if (guard) guard->deleteLater();
    return picked;
}

void registerQumKindsForms(FormRegistry &registry)
{
    registry.add<TFmQumKinds>(FormKind::MdiChild);
    // Arguments are in-out: args[0] is the id and args[1] the name. The list is padded to two
    // entries before writing, and false leaves it unchanged.
    DialogRegistry::instance().add(DtlQumKinds, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        int id = args.value(0).toInt();
        QString name = args.value(1).toString();
        if (!TFmQumKinds::pick(id, name)) return QVariant(false);
        while (args.size() < 2) args << QVariant();
        args[0] = id;
        args[1] = name;
        return QVariant(true);
    }));
}

} // namespace storeroom
