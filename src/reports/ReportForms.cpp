#include "ReportForms.h"

#include "CommonDialogs.h"
#include "DataSet.h"
#include "ExportForm.h"
#include "FormRegistry.h"

#include <QPointer>

namespace storeroom {

namespace {

// One export window at a time, reused while it is open.
QPointer<TfmExport> &exportWindow()
{
    static QPointer<TfmExport> window;
    return window;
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
}

} // namespace storeroom
