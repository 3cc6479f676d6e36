/*
 * Gives screen readers an interface for each item of the list and tree views that opt in, with its
 * check mark, state and actions. ExposeCheckableItems marks a view; when Qt asks for the view's
 * interface, CheckableItemsFactory answers for marked views only. The view's interface makes item
 * interfaces on demand and keeps them in a table, which AccessibleItem also reaches, so an item
 * keeps one identity across queries and events. Changes of the model's texts are passed on for
 * items that already have an interface. The factory has to be installed with QAccessible for any
 * of this to take effect.
 */
#include "forms/checkableitems.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QWindow>
#include <vector>

namespace tidro {

namespace {

// Name of the dynamic property that ExposeCheckableItems sets and CheckableItemsFactory reads.
const char* const kMarked = "tidroCheckableItems";

// One item (of the view's first column).
class TItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TItemAccessible(QAbstractItemView* View, const QModelIndex& Index) : View_(View), Index_(Index) {}

  const QPersistentModelIndex& Index() const { return Index_; }

  // An item interface can outlive its item or its view, as a client may still hold it; the other
  // methods test this before they touch either.
  bool isValid() const override { return View_ && Index_.isValid(); }
  // An item is not a QObject, so Qt cannot drop its interface when an object dies.
  // TItemViewAccessible has to delete it.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return View_ ? View_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return View_ ? QAccessible::queryAccessibleInterface(View_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text T) const override {
    if (!isValid()) return QString();
    switch (T) {
      case QAccessible::Name: {
        // An accessible text that is set wins over the shown text, even when it is an empty
        // string.
        const QVariant name = Index_.data(Qt::AccessibleTextRole);
        return name.isValid() ? name.toString() : Index_.data(Qt::DisplayRole).toString();
      }
      case QAccessible::Description:
        return Index_.data(Qt::AccessibleDescriptionRole).toString();
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect item = View_->visualRect(Index_);
    // visualRect is relative to the viewport, not to the view, whose frame and header would shift
    // the result.
    return QRect(View_->viewport()->mapToGlobal(item.topLeft()), item.size());
  }

  QAccessible::Role role() const override {
    // The check box role comes first, so a checkable item of a tree is reported as a check box;
    // its expanded state is still given by state().
    if (Checkable()) return QAccessible::CheckBox;
    return qobject_cast<QTreeView*>(View_.data()) ? QAccessible::TreeItem : QAccessible::ListItem;
  }

  QAccessible::State state() const override {
    QAccessible::State st;
    if (!isValid()) {
      st.invisible = true;
      return st;
    }
    const QRect viewport(View_->viewport()->mapToGlobal(QPoint(0, 0)), View_->viewport()->size());
    // Both rectangles are in screen coordinates here. An item scrolled out of the viewport is
    // invisible and offscreen, yet the rest of its state is still filled in.
    if (!viewport.intersects(rect())) st.invisible = st.offscreen = true;
    const Qt::ItemFlags flags = Index_.flags();
    if (!(flags & Qt::ItemIsEnabled)) st.disabled = true;
    if (flags & Qt::ItemIsSelectable) st.selectable = st.focusable = true;
    if (View_->selectionModel() && View_->selectionModel()->isSelected(Index_)) st.selected = true;
    if (View_->currentIndex() == Index_) st.focused = true;
    if (Checkable()) {
      st.checkable = true;
      const auto mark = Index_.data(Qt::CheckStateRole).value<Qt::CheckState>();
      // A partly checked item is reported as mixed and not as checked.
      st.checked = mark == Qt::Checked;
      st.checkStateMixed = mark == Qt::PartiallyChecked;
    }
    if (auto* tree = qobject_cast<QTreeView*>(View_.data());
        tree && Index_.model()->hasChildren(Index_)) {
      st.expandable = true;
      st.expanded = tree->isExpanded(Index_);
      st.collapsed = !st.expanded;
    }
    return st;
  }

  void* interface_cast(QAccessible::InterfaceType Type) override {
    // The class has two bases, so the pointer must be converted to the action base before it
    // becomes void*; a plain this would point to the wrong part of the object.
    return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  // A screen reader's toggle sets the check mark as a click on the box does: through the
  // model, so the window hears of it as of a click.
  QStringList actionNames() const override {
    QStringList names;
    if (Checkable()) names << toggleAction();
    if (isValid() && (Index_.flags() & Qt::ItemIsSelectable)) names << setFocusAction();
    return names;
  }
  QStringList keyBindingsForAction(const QString& Action) const override {
    return Action == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList();
  }
  void doAction(const QString& Action) override {
    if (!isValid()) return;
    if (Action == toggleAction() && Checkable()) {
      // Only a fully checked item is unchecked; an unchecked or partly checked one becomes
      // checked.
      const bool on = Index_.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
      View_->model()->setData(Index_, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } else if (Action == setFocusAction()) {
      // Both calls are needed: the first chooses the item within the view, the second brings the
      // keyboard to the view.
      View_->setCurrentIndex(Index_);
      View_->setFocus();
    }
  }

 private:
  // The flag alone is not enough: without a value for the check state the item has no check mark
  // to report. isValid comes first because it guards the reads of the index.
  bool Checkable() const {
    return isValid() && (Index_.flags() & Qt::ItemIsUserCheckable) &&
           Index_.data(Qt::CheckStateRole).isValid();
  }

  // Becomes null by itself when the view is destroyed.
  QPointer<QAbstractItemView> View_;
  // Persistent, so it follows the item when rows are inserted or moved, and turns invalid when the
  // item is removed.
  QPersistentModelIndex Index_;
};

// The view: its children are its shown items, numbered as the view numbers them in its
// events (a tree view counts its header, shown or not, as child 0).
class TItemViewAccessible : public QAccessibleWidget {
 public:
  explicit TItemViewAccessible(QAbstractItemView* View)
      : QAccessibleWidget(View,
                          qobject_cast<QTreeView*>(View) ? QAccessible::Tree : QAccessible::List) {
    // A check box is not a transient object to AT-SPI, so a screen reader may keep its name
    // and description: a change of either is said.
    if (View->model())
      QObject::connect(View->model(), &QAbstractItemModel::dataChanged, &Watcher_,
                       [this](const QModelIndex& From, const QModelIndex& To,
                              const QList<int>& Roles) { TextsChanged(From, To, Roles); });
  }

  ~TItemViewAccessible() override {
    // The ids refer to interfaces registered with Qt, which would otherwise stay there after the
    // view's interface is gone.
    for (QAccessible::Id id : std::as_const(Items_))
      QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return HeaderSlots() + int(Rows().size()); }

  // Numbers below HeaderSlots() mean the header and the rest are shown rows. In a tree with a
  // header and 3 shown rows, childCount is 4, child(0) is the header, child(2) the second row, and
  // child(4) null.
  QAccessibleInterface* child(int Index) const override {
    if (Index < 0) return nullptr;
    if (Index < HeaderSlots()) return QAccessible::queryAccessibleInterface(Tree()->header());
    const std::vector<QModelIndex> rows = Rows();
    const size_t row = size_t(Index - HeaderSlots());
    return row < rows.size() ? Item(rows[row]) : nullptr;
  }

  // The reverse of child(): the second row of a tree with a header gives 1 + 1 = 2. An item that
  // is not among the shown rows, such as one in a collapsed branch, gives -1.
  int indexOfChild(const QAccessibleInterface* Child) const override {
    if (!Child) return -1;
    if (HeaderSlots() && Child->object() == Tree()->header()) return 0;
    const auto* item = dynamic_cast<const TItemAccessible*>(Child);
    if (!item || !item->isValid()) return -1;
    const std::vector<QModelIndex> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == item->Index()) return HeaderSlots() + int(i);
    return -1;
  }

  QAccessibleInterface* childAt(int X, int Y) const override {
    const QModelIndex at = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(X, Y)));
    // A hit in any column answers with the item of the first column, since only those have
    // interfaces.
    return at.isValid() ? Item(at.siblingAtColumn(0)) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    return current.isValid() ? Item(current.siblingAtColumn(0)) : nullptr;
  }

  // The interface of the item at Index, made once and kept while the item lives: the
  // models of list and tree widgets carry their item in each index, which is the key.
  QAccessibleInterface* Item(const QModelIndex& Index) const {
    const void* key = Index.internalPointer();
    // Qt's ids are never 0, so the 0 returned for a missing key means that no interface was made
    // yet.
    if (const QAccessible::Id id = Items_.value(key)) {
      auto* known = static_cast<TItemAccessible*>(QAccessible::accessibleInterface(id));
      // A new item may get the address of a deleted one. The old interface's persistent index no
      // longer matches then, and the interface is replaced rather than handed out for the wrong
      // item.
      if (known && known->Index() == Index) return known;
      Items_.remove(key);
      if (known) QAccessible::deleteAccessibleInterface(id);
    }
    if (Items_.size() >= SweepAt_) {
      Sweep();
      // The next limit grows with what survived: if 40 of 64 entries remain, the next sweep comes
      // at 2 * 40 + 64 = 144. A large living list is thus not swept at each new item.
      SweepAt_ = 2 * Items_.size() + 64;
    }
    auto* made = new TItemAccessible(View(), Index);
    // Registering hands the interface to Qt, so it is deleted through its id and not with delete.
    Items_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
  }

 private:
  // The cast holds because the constructor accepts only item views.
  QAbstractItemView* View() const { return static_cast<QAbstractItemView*>(widget()); }
  QTreeView* Tree() const { return qobject_cast<QTreeView*>(widget()); }
  int HeaderSlots() const { return Tree() && Tree()->header() ? 1 : 0; }

  // The shown items of the first column, top to bottom.
  std::vector<QModelIndex> Rows() const {
    std::vector<QModelIndex> rows;
    const QAbstractItemModel* model = View()->model();
    if (!model) return rows;
    const QModelIndex root = View()->rootIndex();
    if (QTreeView* tree = Tree()) {
      // indexBelow goes down into expanded branches only, so the children of a collapsed item are
      // left out.
      for (QModelIndex i = model->index(0, 0, root); i.isValid(); i = tree->indexBelow(i))
        rows.push_back(i);
    } else {
      const auto* list = qobject_cast<const QListView*>(View());
      // Hidden rows are skipped for list views; a view that is neither a tree nor a list has all
      // its rows counted.
      for (int r = 0; r < model->rowCount(root); ++r)
        if (!list || !list->isRowHidden(r)) rows.push_back(model->index(r, 0, root));
    }
    return rows;
  }

  void TextsChanged(const QModelIndex& From, const QModelIndex& To, const QList<int>& Roles) {
    if (!QAccessible::isActive() || From.column() != 0) return;
    // An empty role list is the model's way of saying that any role may have changed.
    const auto changed = [&](int Role) { return Roles.isEmpty() || Roles.contains(Role); };
    const bool name = changed(Qt::DisplayRole) || changed(Qt::AccessibleTextRole);
    const bool description = changed(Qt::AccessibleDescriptionRole);
    for (int row = From.row(); row <= To.row(); ++row) {
      const QModelIndex index = From.siblingAtRow(row);
      const QAccessible::Id id = Items_.value(index.internalPointer());
      auto* item = static_cast<TItemAccessible*>(QAccessible::accessibleInterface(id));
      // The comparison also rejects an entry left by a deleted item at the same address; Item or
      // Sweep removes it later.
      if (!item || item->Index() != index) continue;  // nobody asked for it yet
      if (name) {
        QAccessibleEvent event(item, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
      if (description) {
        QAccessibleEvent event(item, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
      }
    }
  }

  // Drops the interfaces of items that are gone.
  void Sweep() const {
    for (auto it = Items_.begin(); it != Items_.end();) {
      auto* face = QAccessible::accessibleInterface(it.value());
      if (face && face->isValid()) {
        ++it;
        continue;
      }
      // With no interface behind the id, Qt has already dropped it and only the table entry is
      // left to erase. erase returns the next position, so the loop goes on without a step of its
      // own.
      if (face) QAccessible::deleteAccessibleInterface(it.value());
      it = Items_.erase(it);
    }
  }

  // Mutable because the const queries of QAccessibleInterface fill and prune it.
  mutable QHash<const void*, QAccessible::Id> Items_;
  mutable qsizetype SweepAt_ = 64;
  QObject Watcher_;  // the model's signals reach this interface while both live
};

}  // namespace

void ExposeCheckableItems(QAbstractItemView* View) {
  View->setProperty(kMarked, true);
  // Qt may have made its own interface for the view while it was being made (with a screen
  // reader on); dropped, the next question for it comes to the factory.
  QAccessibleInterface* known = QAccessible::queryAccessibleInterface(View);
  // The mark is already set at this point, so the query may itself have made the right interface.
  // That one is kept, and so are its items when this is called twice for a view.
  if (known && !dynamic_cast<TItemViewAccessible*>(known))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

QAccessibleInterface* CheckableItemsFactory(const QString&, QObject* Object) {
  auto* view = qobject_cast<QAbstractItemView*>(Object);
  // Null leaves an unmarked view to the other factories and to Qt's own interface. The class name
  // is ignored, as the mark alone decides.
  if (!view || !view->property(kMarked).toBool()) return nullptr;
  return new TItemViewAccessible(view);
}

QAccessibleInterface* AccessibleItem(QAbstractItemView* View, const QModelIndex& Index) {
  if (!Index.isValid()) return nullptr;
  // The query makes the view's interface if there is none yet. For an unmarked view the cast fails
  // and the result is null, so callers must test it.
  auto* face = dynamic_cast<TItemViewAccessible*>(QAccessible::queryAccessibleInterface(View));
  return face ? face->Item(Index.siblingAtColumn(0)) : nullptr;
}

}  // namespace tidro
