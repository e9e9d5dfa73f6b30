#pragma once

#include "Database.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace storeroom {

// Trees of two-characters-per-level codes (departments, categories) and of
// areas. Each node with data keeps its code in Qt::UserRole and its name in
// Qt::UserRole + 1; a node without data (a root such as "全部") has neither.
namespace CodeTree {

constexpr int CodeRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;

// Adds one node per row (rows ordered by code length, then code), captioned
// "[code]name": codes of two characters or fewer under root (or at the top
// level without one); longer codes under the first node, in index order,
// whose code is the code without its last two characters, else at the top
// level. Expands everything.
void fill(QTreeWidget *tree, const RowSet &rows, const QString &codeColumn, const QString &nameColumn,
          QTreeWidgetItem *root = nullptr);
// The first node in index order whose code equals the code (letter case ignored).
QTreeWidgetItem *find(QTreeWidget *tree, const QString &code);
// 0 for a top-level node.
int depth(const QTreeWidgetItem *item);
QString code(const QTreeWidgetItem *item);
QString name(const QTreeWidgetItem *item);
bool hasData(const QTreeWidgetItem *item);

// The area tree (table Area: AreaNo, Parentid, Name): every area under its
// parent whatever the order of the rows; an area whose parent is missing, or
// that sits in a parent loop, is shown at the top level. The node's code is
// the area number as text.
void fillAreas(QTreeWidget *tree, const RowSet &rows);

} // namespace CodeTree
} // namespace storeroom
