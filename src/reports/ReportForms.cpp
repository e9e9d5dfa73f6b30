#include "ReportForms.h"

#include "CommonDialogs.h"
#include "DataSet.h"
#include "ExportForm.h"
#include "FormRegistry.h"
#include "FormServices.h"
#include "QueryDialog.h"
#include "ReportDesign.h"

#include <QApplication>
#include <QPointer>

namespace storeroom {

namespace {

// One export window at a time, reused while it is open.
QPointer<TfmExport> &exportWindow()
{
    static QPointer<TfmExport> window;
    return window;
}

QList<DataSet *> dataSetsOf(const QVariant &value)
{
    QList<DataSet *> dataSets;
    for (QObject *o : value.value<QList<QObject *>>())
        if (auto *d = qobject_cast<DataSet *>(o)) dataSets << d;
    return dataSets;
}

// Arguments: "print" | "design" | "file" | "noshow", the data sets, then
// print: title, mid, did, variables[, log table, bill number];
// design: title, mid, did, variables; file: title, file name, variables;
// noshow: report id, variables, log table, bill number.
QVariant runReportWindow(QVariantList &args)
{
    const QString mode = args.value(0).toString();
    const QList<DataSet *> dataSets = dataSetsOf(args.value(1));
    TFmReportDesign window(QApplication::activeWindow());
    IReportPrint &report = window;
    if (mode == QLatin1String("design"))
        report.ssDataSetReportDesign(args.value(2).toString(), args.value(3).toString(), args.value(4).toString(), dataSets,
                                     args.value(5).toStringList());
    else if (mode == QLatin1String("file"))
        report.ssDataSetReportPrintFromFile(args.value(2).toString(), args.value(3).toString(), dataSets, args.value(4).toStringList());
    else if (mode == QLatin1String("noshow"))
        report.ssDataSetRePortPrintNoShow(args.value(2).toString(), dataSets, args.value(3).toStringList(), args.value(4).toString(),
                                          args.value(5).toString());
    else
        report.ssDataSetReportPrint(args.value(2).toString(), args.value(3).toString(), args.value(4).toString(), dataSets,
                                    args.value(5).toStringList(), args.value(6).toString(), args.value(7).toString());
    return true;
}

} // namespace

void registerReportForms(FormRegistry &registry)
{
    registry.add<TfmExport>(FormKind::Modal);
    // Arguments: the data sets (a list of objects) and their descriptions.
    DialogRegistry::instance().add(DtlExportData, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        QList<DataSet *> dataSets;
        for (QObject *o : args.value(0).value<QList<QObject *>>())
            if (auto *d = qobject_cast<DataSet *>(o)) dataSets << d;
        if (!exportWindow()) exportWindow() = new TfmExport;
        return QVariant(exportWindow()->ExportData(dataSets, args.value(1).toStringList()));
    }));
    DialogRegistry::instance().add(DtlReportPrint, std::function<QVariant(QVariantList &)>(runReportWindow));
    FormServices::setQueryDialog([](TKVQQuery &query) { return TKVQQDlgFrm::execute(query); });
}

} // namespace storeroom
