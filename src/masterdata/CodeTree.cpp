/*
 * Builds tree items that keep a code and a name in item data, and fills trees from row sets. fill
 * hangs each code under the node whose code is its own without the last two characters, which it
 * finds by a linear search with find, so parent rows must come before their children. fillAreas
 * first collects every row and then links areas by parent number, checking each chain for loops.
 */
#include "CodeTree.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace storeroom::CodeTree {

namespace {
QTreeWidgetItem *makeItem(const QString &code, const QString &name)
{
    auto *item = new QTreeWidgetItem(QStringList{u'[' + code + u']' + name});
    item->setData(0, CodeRole, code);
    item->setData(0, NameRole, name);
    return item;
}
} // namespace

void fill(QTreeWidget *tree, const RowSet &rows, const QString &codeColumn, const QString &nameColumn,
          QTreeWidgetItem *root)
{
    for (const Row &r : rows) {
        const QString code = r.text(codeColumn);
        QTreeWidgetItem *item = makeItem(code, r.text(nameColumn));
        // "0101" is placed under the node "01"; if "01" is not in the tree yet, "0101" goes to the
        // top level and not under root. Codes of one or two characters go under root.
        QTreeWidgetItem *parent = code.size() > 2 ? find(tree, code.left(code.size() - 2)) : root;
        if (parent) parent->addChild(item);
        else tree->addTopLevelItem(item);
    }
    tree->expandAll();
}

QTreeWidgetItem *find(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (hasData(*it) && code.compare((*it)->data(0, CodeRole).toString(), Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

int depth(const QTreeWidgetItem *item)
{
    int d = 0;
    // Counts ancestors, so a data-less root also counts: a first-level department under "全部" has
    // depth 1. A null item gives 0.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent()) ++d;
    return d;
}

QString code(const QTreeWidgetItem *item) { return item ? item->data(0, CodeRole).toString() : QString(); }
QString name(const QTreeWidgetItem *item) { return item ? item->data(0, NameRole).toString() : QString(); }
bool hasData(const QTreeWidgetItem *item) { return item && item->data(0, CodeRole).isValid(); }

void fillAreas(QTreeWidget *tree, const RowSet &rows)
{
    QHash<qlonglong, QTreeWidgetItem *> items;
    QHash<qlonglong, qlonglong> parents;
    QList<qlonglong> order;
    for (const Row &r : rows) {
        const qlonglong no = r.integer(QStringLiteral("AreaNo"));
        // When area numbers repeat, the first row wins and later duplicates are ignored.
        if (items.contains(no)) continue;
        items.insert(no, makeItem(QString::number(no), r.text(QStringLiteral("Name"))));
        parents.insert(no, r.integer(QStringLiteral("Parentid")));
        order << no;
    }
    // A parent chain that never reaches the top (a loop) hangs at the top level.
    auto reachesTop = [&](qlonglong no) {
        QSet<qlonglong> seen;
        // The walk stops at 0 or at a number that is not in the table. For the chain 5→3→5, the
        // seen set holds 5 and then 3, meets 5 again and returns false.
        while (no != 0 && items.contains(no)) {
            if (seen.contains(no)) return false;
            seen.insert(no);
            no = parents.value(no);
        }
        return true;
    };
    for (qlonglong no : order) {
        const qlonglong parent = parents.value(no);
        // A self-parent, a missing parent, or a chain that runs into a loop all send the area to
        // the top level.
        if (parent != 0 && parent != no && items.contains(parent) && reachesTop(no)) items[parent]->addChild(items[no]);
        else tree->addTopLevelItem(items[no]);
    }
    tree->expandAll();
}

} // namespace storeroom::CodeTree
