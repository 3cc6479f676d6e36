// Lists and trees whose items carry check marks, as a screen reader reads them. Qt's own
// interface for an item view says that an item is checkable, but Qt 6.4's AT-SPI bridge drops
// that state (it passes no "checkable" for any object), so Orca says "checked" for a checked
// row and nothing at all for a cleared one. The views marked here get an interface of the
// program's own: a checkable item is a check box, which the bridge passes as such, with its
// state whether on or off; the other items stay list or tree items. The items are numbered as
// Qt's views number them in their focus and selection events.
#pragma once

#include <QAccessible>

class QAbstractItemView;
class QModelIndex;

namespace tidro {

// Marks View (a QListWidget or a QTreeWidget, one column) for the interface below; call it
// right after the view is made.
void ExposeCheckableItems(QAbstractItemView* View);

// The factory that makes the interface of a marked view; installed once with the others.
QAccessibleInterface* CheckableItemsFactory(const QString& ClassName, QObject* Object);

// The accessible interface of the item at Index of View, or nullptr.
QAccessibleInterface* AccessibleItem(QAbstractItemView* View, const QModelIndex& Index);

}  // namespace tidro
