/*
 * Routes the data-set commands of module windows (query, print, report design, export and grid
 * layout) to dialogs found by dialog kind, and opens a record in its own module. Each dialog opens
 * through the main window's common function service when there is one, otherwise through the
 * shared DialogRegistry. The query dialog is a process-wide std::function slot that setQueryDialog
 * fills and QueryData tests before each use. ViewDetailData turns a module key into a ModuleList
 * id and checks the user's right. It then opens the module through NewPackage and passes the
 * record on when the form implements IViewDetailBill.
 */
#include "FormServices.h"

#include "FormRegistry.h"

#include "CommonDialogs.h"
#include "DataSet.h"
#include "DataSetServices.h"
#include "DbGridEhEx.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "QueryCondition.h"

#include <QRegularExpression>

namespace storeroom::FormServices {
namespace {

QueryDialog &queryDialog()
{
    // A function-local static, so the slot exists and starts empty before the first setQueryDialog
    // call.
    static QueryDialog dialog;
    return dialog;
}

QVariant objects(const QList<DataSet *> &dataSets)
{
    // The dialogs receive the data sets as QObject pointers, so each one is upcast into a list
    // that QVariant::fromValue can carry.
    QList<QObject *> list;
    for (DataSet *d : dataSets) list << d;
    return QVariant::fromValue(list);
}

QVariant openKind(TCommonDlgType kind, QVariantList &args)
{
    // The common function service wins. The registry is used only when there is no main form or it
    // has no service. Both get args by reference, so the dialog may write back into it.
    if (IMainForm *main = mainForm())
        if (ICommonFunction *f = main->GetFunction()) return f->OpenDialog(kind, args);
    return DialogRegistry::instance().open(kind, args);
}

} // namespace

int moduleIdOf(Database &db, const QString &package, const QString &moduleName, int *count)
{
    // Both names are compared without letter case, and a null ModuleBpl compares as an empty
    // string. Ordering by ModuleId makes the first row the lowest id when names repeat.
    const RowSet rows = db.select(QStringLiteral("select ModuleId from ModuleList where lower(coalesce(ModuleBpl, '')) = lower(?) "
                                                 "and lower(ModuleName) = lower(?) order by ModuleId"),
                                  {package, moduleName});
    if (count) *count = rows.size();
    // 0 means no such module. Callers treat any id below 1 as missing.
    return rows.isEmpty() ? 0 : int(rows[0].integer(QStringLiteral("ModuleId")));
}

void setQueryDialog(QueryDialog dialog)
{
    // Installing an empty function makes the next QueryData show the class-not-found box and
    // return false.
    queryDialog() = std::move(dialog);
}

bool QueryData(DataSet &dataSet, const QString &caption, const QString &sql)
{
    // There must be a statement to filter: the data set's own, or the replacement passed in.
    if (dataSet.sql().trimmed().isEmpty() && sql.trimmed().isEmpty()) return false;
    TKVQQuery query;
    query.Field = DataSetServices::queryFieldDescriptors(dataSet);
    query.DateBetween = false;
    if (!caption.isEmpty()) query.QryFormCaption = caption;
    // An empty std::function converts to false, so no dialog is installed yet.
    if (!queryDialog()) {
        Msgbox(QStringLiteral("Load TKVQQDlgFrm Error,Please Check!\r") + QStringLiteral("Class TKVQQDlgFrm not found"),
               QStringLiteral("System info"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    if (!queryDialog()(query)) return false;
    // Closed before the statement and condition change, so open() runs the new query.
    dataSet.close();
    if (!sql.trimmed().isEmpty()) dataSet.setSql(sql);
    // The condition stays a bound fragment joined to the statement's own WHERE.
    dataSet.setCondition(query.QueryTerm.condition, query.QueryTerm.params);
    // An open failure shows the error and the SQL text. The result is still true, because the
    // operator accepted the dialog.
    try {
        dataSet.open();
    } catch (const StoreroomError &e) {
        Msgbox(QStringLiteral("Query Error,Errors Description :\r") + e.message() + QStringLiteral("\rSql Text :\r")
                   + dataSet.sql(),
               QStringLiteral("System Infomation"), MsgButtons::Ok, MsgIcon::Error);
    }
    return true;
}

void PrintDataSetReportPrint(const QList<DataSet *> &dataSets, const QString &title, const QString &mid,
                             const QString &did, const QStringList &vars)
{
    // The order matters to the report dialog: mode word, data sets, then two texts, did and
    // variables. Print passes title and mid in the slots where design passes name and caption.
    QVariantList args{QStringLiteral("print"), objects(dataSets), title, mid, did, vars};
    openKind(DtlReportPrint, args);
}

void PrintDataSetReportDesign(const QList<DataSet *> &dataSets, const QString &name, const QString &caption,
                              const QString &did, const QStringList &vars)
{
    QVariantList args{QStringLiteral("design"), objects(dataSets), name, caption, did, vars};
    openKind(DtlReportPrint, args);
}

void ExportData(const QList<DataSet *> &dataSets, const QStringList &titles)
{
    QVariantList args{objects(dataSets), titles};
    openKind(DtlExportData, args);
}

bool SetLayout(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
               const QStringList &componentNames, const QString &names)
{
    QList<QObject *> list;
    for (TDBGridehEx *g : grids) list << g;
    QVariantList args{cfgFile, collection, QVariant::fromValue(list), componentNames, names};
    // An invalid or non-boolean reply from the dialog converts to false.
    return openKind(DtlSetLayout, args).toBool();
}

void ViewDetailData(const QString &moduleFile, const QString &primaryKey, const QString &primaryVal,
                    const QString &goodsId)
{
    IMainForm *main = mainForm();
    if (!main || !main->GetQry()) return;
    const ModuleKey key = ModuleKey::parse(moduleFile);
    int count = 0;
    const int moduleId = moduleIdOf(*main->GetQry(), key.package, key.moduleName, &count);
    // Duplicates only bring a warning; the lowest id found is still used.
    if (count > 1) MsginfoBox(QStringLiteral("警告!,多个相同的模块名存在,请联系开发商!"));
    if (moduleId < 1) {
        MsginfoBox(QStringLiteral("模块列表里不存在") + key.moduleName + QStringLiteral("包的") + key.package
                   + QStringLiteral("文件!,请联系开发商"));
        return;
    }
    ICommonFunction *f = main->GetFunction();
    // A missing service counts the same as a refused right.
    if (!f || !f->CheckUserPriv(moduleId, 1)) {
        MsgErrBox(QStringLiteral("[") + main->GetLogonInfo()->UserID + QStringLiteral("]没有授权,请联系系统管理员!"));
        return;
    }
    QWidget *form = main->NewPackage(key.package, key.moduleName, moduleId, false);
    // If the launcher returned null or a form without IViewDetailBill, the module opens but no
    // record is shown.
    if (auto *view = dynamic_cast<IViewDetailBill *>(form)) view->ViewDetailData(moduleFile, primaryKey, primaryVal, goodsId);
}

} // namespace storeroom::FormServices
