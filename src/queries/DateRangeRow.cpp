/*
 * Builds a borderless row with two calendar date editors that start on today's date from
 * IInteraction, separated by a "至" label, and hands both editors back through the reference
 * parameters.
 */
#include "DateRangeRow.h"

#include "Interaction.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace storeroom {

QWidget *dateRangeRow(QWidget *parent, QDateEdit *&from, QDateEdit *&to)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each editor gets stretch factor 1, so the two editors share the spare width and the label
    // keeps its natural size.
    auto dateBox = [row, layout](QDateEdit *&edit, const QString &name) {
        edit = new QDateEdit(IInteraction::instance().now().date(), row);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        layout->addWidget(edit, 1);
    };
    dateBox(from, QStringLiteral("DtpDate1"));
    layout->addWidget(new QLabel(QStringLiteral("至"), row));
    dateBox(to, QStringLiteral("DtpDate2"));
    return row;
}

} // namespace storeroom
