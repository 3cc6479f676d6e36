/*
 * Lets the user edit a folder set through a tree in which each item stands for a node of Tree_.
 * Tree_ holds the truth: keys, clicks, menu commands and buttons change a node first, then
 * SyncTree copies the nodes' marks, children and expanded states to the items, and UpdateActions
 * refreshes the commands. Items point to their nodes through kNodeRole, and Items_ leads back from
 * node to item. Syncing_ is set while items are written, so that the signals this raises are not
 * taken for the user's. SetFolders loads the set before the window is shown, and GetFolders reads
 * it back.
 */
#include "picker/newpickform.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "forms/accessibility.h"
#include "forms/checkableitems.h"
#include "forms/formutil.h"
#include "junktypes/drives.h"
#include "picker/legendform.h"
#include "util/dialogs.h"

namespace tidro {

namespace {

constexpr int kNodeRole = Qt::UserRole;       // the node, as a pointer
constexpr int kMarkRole = Qt::UserRole + 1;   // the mark the item shows
// An invalid value means no check box; painting, size, hit test and the itemChanged handler all go
// by it.
constexpr int kStateRole = Qt::UserRole + 2;  // image of the check box; none for the root

// Draws a node's check box (its state icon) left of its picture and text.
class TStateDelegate : public QStyledItemDelegate {
 public:
  TStateDelegate(const TPickImages& Images, QObject* Parent)
      : QStyledItemDelegate(Parent), Images_(Images) {}

  // Room taken by the check box at the left of an item's cell.
  static constexpr int kStateWidth = TPickImages::Size + 3;
  // Painting and OnStateIcon share this rectangle, so the picture and the place that takes a click
  // agree. With a Size of 16, a cell at left 38, top 40 and 20 high gives x 39, y 42.
  static QRect StateRect(const QRect& Cell) {
    return QRect(Cell.left() + 1, Cell.top() + (Cell.height() - TPickImages::Size) / 2,
                 TPickImages::Size, TPickImages::Size);
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    const QVariant State = Index.data(kStateRole);
    if (!State.isValid()) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    Images_.Icon(State.toInt()).paint(Painter, StateRect(Option.rect));
    QStyleOptionViewItem Rest(Option);
    Rest.rect.setLeft(Rest.rect.left() + kStateWidth);
    QStyledItemDelegate::paint(Painter, Rest, Index);
  }

  // The check box is this delegate's own picture; the item's check state is there for
  // assistive technology only.
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    Option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
    if (Index.data(kStateRole).isValid()) {
      // Must grow by the same width paint takes away, or the column, sized to its contents, would
      // cut the text short.
      Size.rwidth() += kStateWidth;
      Size.setHeight(std::max(Size.height(), TPickImages::Size + 2));
    }
    return Size;
  }

 private:
  TPickImages Images_;
};

// The button shows the command's caption, picture and hint, follows its enabled state and
// runs it when clicked.
QPushButton* ButtonFor(QAction* Action, const char* Name, QWidget* Parent) {
  auto* Button = new QPushButton(Parent);
  Button->setObjectName(Name);
  Button->setAutoDefault(true);  // a focused button takes Return
  auto Sync = [Button, Action] {
    Button->setText(Action->text());
    Button->setIcon(Action->icon());
    Button->setToolTip(Action->toolTip());
    Button->setStatusTip(Action->statusTip());
    Button->setEnabled(Action->isEnabled());
  };
  Sync();
  // Button is the context object, so the connection ends with the button and Sync never touches a
  // deleted one.
  QObject::connect(Action, &QAction::changed, Button, Sync);
  QObject::connect(Button, &QPushButton::clicked, Action, [Action] { Action->trigger(); });
  return Button;
}

QString Text(const std::string& Utf8) {
  return QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size()));
}

}  // namespace

// Order matters: the menu and buttons made by CreateControls use the actions, so CreateActions
// runs first. The default size is set before the placement is loaded, so a stored size can replace
// it. SyncTree needs the tree widget and btnOK, and its first call makes the root item.
TNewPickForm::TNewPickForm(IPlatform& Platform, TDrives& Drives, const std::string& IniPath,
                           IDialogs& Dialogs, QWidget* Parent)
    : QDialog(Parent),
      Platform_(Platform),
      IniPath_(IniPath),
      Dialogs_(Dialogs),
      Tree_(Platform, Drives) {
  setObjectName("NewPickForm");
  setWindowTitle("Tidro - Choose folders to search");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);
  setMinimumSize(Px(320, 240));
  CreateActions();
  CreateControls();
  resize(Px(400, 400));
  LoadFormPlacement(this, Platform_, IniPath_, objectName().toStdString(), true);

  Legend_ = new TLegendForm(Platform_, IniPath_, Images_, Dialogs_, this);
  connect(Legend_, &TLegendForm::VisibilityChanged, this, &TNewPickForm::UpdateActions);

  SyncTree();
  UpdateActions();
  // aboutToBlock comes each time the event loop is about to wait, which keeps the commands right
  // even after a change that no handler here reports.
  if (auto* Dispatcher = QAbstractEventDispatcher::instance())
    connect(Dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &TNewPickForm::UpdateActions);
}

TNewPickForm::~TNewPickForm() {
  // Nothing may reach this window's handlers while its parts go.
  tvDirSel->viewport()->removeEventFilter(this);
  // tvDirSel is a child widget and dies in the base class destructor, after Tree_ and Items_ are
  // gone; a handler called then would read destroyed members.
  tvDirSel->removeEventFilter(this);
  disconnect(tvDirSel, nullptr, this, nullptr);
  disconnect(Legend_, nullptr, this, nullptr);
  delete Legend_;  // stores its own position
  // UpdateActions and hideEvent test Legend_ for null, so a call that still comes, for instance
  // while an error is shown, skips the deleted window.
  Legend_ = nullptr;
  try {
    SaveFormPlacement(this, Platform_, IniPath_, objectName().toStdString(), true);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

void TNewPickForm::CreateActions() {
  auto Make = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    auto* A = new QAction(QString::fromUtf8(Caption), this);
    A->setObjectName(Name);
    A->setToolTip(QString::fromUtf8(Hint));
    A->setStatusTip(QString::fromUtf8(Hint));
    if (Image >= 0) A->setIcon(Images_.Icon(Image));
    addAction(A);
    return A;
  };
  aAllSubs = Make("aAllSubs", "&ALL subfolders",
                  "Search all subfolders that exist now and any created later", fmAllSubs);
  aNoSubs = Make("aNoSubs", "&NO subfolders",
                 "Search no subfolders, whether existing now or created later", fmNoSubs);
  aExistSubs =
      Make("aExistSubs", "&Listed subfolders",
           "Search all subfolders that exist now, but not any created later", fmListedSubs);
  aFolder = Make("aFolder", "Select &Folder", "Check to search the folder itself", -1);
  // A trigger flips the action's own check mark first; UpdateActions, run after the change, sets
  // it again from the node.
  aFolder->setCheckable(true);
  aFolder->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
  aLegend = Make("aLegend", "Le&gend", "Display a legend for the folder icons", -1);
  aLegend->setCheckable(true);

  connect(aAllSubs, &QAction::triggered, this, [this] { ActOnSelected(&TNewPickForm::DoAllSubs); });
  connect(aNoSubs, &QAction::triggered, this, [this] { ActOnSelected(&TNewPickForm::DoNoSubs); });
  connect(aExistSubs, &QAction::triggered, this,
          [this] { ActOnSelected(&TNewPickForm::DoExistSubs); });
  connect(aFolder, &QAction::triggered, this, [this] { ActOnSelected(&TNewPickForm::DoFolder); });
  connect(aLegend, &QAction::triggered, this, &TNewPickForm::LegendExecute);
}

void TNewPickForm::CreateControls() {
  pnlFullPath = new QLabel(this);
  pnlFullPath->setObjectName("pnlFullPath");
  pnlFullPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlFullPath->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pnlFullPath->setTextFormat(Qt::PlainText);
  pnlFullPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  pnlFullPath->setMinimumHeight(pnlFullPath->fontMetrics().height() + 6);

  tvDirSel = new QTreeWidget(this);
  tvDirSel->setObjectName("tvDirSel");
  ExposeCheckableItems(tvDirSel);
  tvDirSel->setAccessibleName(QStringLiteral("Folders"));
  tvDirSel->setHeaderHidden(true);
  tvDirSel->setColumnCount(1);
  tvDirSel->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvDirSel->header()->setStretchLastSection(false);
  tvDirSel->setRootIsDecorated(false);
  tvDirSel->setIndentation(19);
  tvDirSel->setIconSize(QSize(TPickImages::Size, TPickImages::Size));
  tvDirSel->setItemDelegate(new TStateDelegate(Images_, tvDirSel));
  tvDirSel->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvDirSel->setSelectionMode(QAbstractItemView::SingleSelection);
  tvDirSel->setUniformRowHeights(true);
  tvDirSel->setContextMenuPolicy(Qt::CustomContextMenu);
  // Without tracking, moves arrive only while a button is held, and OverStateIcon_ would go stale
  // between presses.
  tvDirSel->viewport()->setMouseTracking(true);
  tvDirSel->installEventFilter(this);
  tvDirSel->viewport()->installEventFilter(this);
  connect(tvDirSel, &QTreeWidget::itemExpanded, this, &TNewPickForm::ItemExpanded);
  connect(tvDirSel, &QTreeWidget::itemCollapsed, this, &TNewPickForm::ItemCollapsed);
  connect(tvDirSel, &QTreeWidget::itemSelectionChanged, this, &TNewPickForm::SelectionChanged);
  // A check mark changed from outside (the toggle action of assistive technology, the
  // select key) toggles the folder like Space.
  connect(tvDirSel, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) {
    // itemChanged comes for other data of an item too, such as its icon. Only a check state that
    // differs from the node's is an outside change: an item turned to Checked while
    // Node->Checked() is false toggles the node, and SyncTree then brings the rest in line.
    TFolderNode* Node = NodeOf(Item);
    if (Syncing_ || !Node || Node->IsRoot() || !Item->data(0, kStateRole).isValid() ||
        (Item->checkState(0) == Qt::Checked) == Node->Checked())
      return;
    Tree_.ToggleFolder(*Node, TToggleHow::Toggle);
    SyncTree();
    UpdateActions();
  });

  pmDirSel = new QMenu(this);
  pmDirSel->setObjectName("pmDirSel");
  pmDirSel->addAction(aFolder);
  pmDirSel->addSeparator();
  pmDirSel->addAction(aAllSubs);
  pmDirSel->addAction(aNoSubs);
  pmDirSel->addAction(aExistSubs);
  pmDirSel->addSeparator();
  pmDirSel->addAction(aLegend);
  AddPopupMenuKeys(tvDirSel);
  connect(tvDirSel, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& Pos) { pmDirSel->popup(tvDirSel->viewport()->mapToGlobal(Pos)); });

  MakeOkCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), btnOK, btnCancel);
  btnOK->setToolTip("Close this form and accept changes");
  btnCancel->setToolTip("Close this form without accepting changes");

  auto* Subfolders = new QVBoxLayout;
  Subfolders->addWidget(ButtonFor(aAllSubs, "btnAllSubs", this));
  Subfolders->addWidget(ButtonFor(aNoSubs, "btnNoSubs", this));
  Subfolders->addWidget(ButtonFor(aExistSubs, "btnExistSubs", this));
  auto* Closing = new QVBoxLayout;
  Closing->addWidget(btnOK);
  Closing->addWidget(btnCancel);
  Closing->addWidget(ButtonFor(aLegend, "btnLegend", this));
  auto* Bottom = new QHBoxLayout;
  Bottom->addLayout(Subfolders);
  Bottom->addStretch();
  Bottom->addLayout(Closing);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(6, 6, 6, 6);
  Layout->setSpacing(6);
  Layout->addWidget(pnlFullPath);
  Layout->addWidget(tvDirSel, 1);
  Layout->addLayout(Bottom);
}

// SyncItem adds items but never removes one, so this relies on Tree_ keeping the nodes already
// shown.
void TNewPickForm::SetFolders(const TFolderList& Folders) {
  Tree_.SetFolders(Folders);
  SyncTree();
  UpdateActions();
}

void TNewPickForm::GetFolders(TFolderList& Folders) const {
  Tree_.GetFolders(Folders);
}

TFolderNode* TNewPickForm::NodeOf(const QTreeWidgetItem* Item) const {
  if (!Item) return nullptr;
  return static_cast<TFolderNode*>(Item->data(0, kNodeRole).value<void*>());
}

QTreeWidgetItem* TNewPickForm::ItemOf(const TFolderNode& Node) const {
  return Items_.value(&Node, nullptr);
}

TFolderNode* TNewPickForm::SelectedNode() const {
  const auto Selected = tvDirSel->selectedItems();
  return Selected.isEmpty() ? nullptr : NodeOf(Selected.first());
}

// Only x is compared with the box, so the full height of the row counts as a hit. With a Size of
// 16 and a cell starting at 38, x from 39 to 54 hits; 55 is already the gap before the picture.
bool TNewPickForm::OnStateIcon(const QPoint& Pos) const {
  QTreeWidgetItem* Item = tvDirSel->itemAt(Pos);
  if (!Item || !Item->data(0, kStateRole).isValid()) return false;
  const QRect Box = TStateDelegate::StateRect(tvDirSel->visualItemRect(Item));
  return Pos.x() >= Box.left() && Pos.x() <= Box.right();
}

// Writes nodes to items, never the other way, and has to follow each change of Tree_ that the
// window should show. Syncing_ is a plain flag, not a counter: a nested call would clear it early
// and let the outer call's signals through as user actions.
void TNewPickForm::SyncTree() {
  Syncing_ = true;
  QTreeWidgetItem* RootItem = ItemOf(Tree_.Root());
  if (!RootItem) {
    RootItem = new QTreeWidgetItem(tvDirSel);
    RootItem->setData(0, kNodeRole, QVariant::fromValue<void*>(&Tree_.Root()));
    RootItem->setText(0, Text(Tree_.Root().Name()));
    Items_.insert(&Tree_.Root(), RootItem);
  }
  SyncItem(RootItem, Tree_.Root());
  Syncing_ = false;
  btnOK->setEnabled(Tree_.OkEnabled());
}

// The recursive step of SyncTree. Marks, check states and expanded states are compared before they
// are written, so an unchanged item raises no signal. A new item has no kMarkRole yet, which
// differs from a real mark, so its picture is set on the first pass.
void TNewPickForm::SyncItem(QTreeWidgetItem* Item, TFolderNode& Node) {
  if (Item->data(0, kMarkRole) != QVariant(Node.Mark())) {
    Item->setIcon(0, Images_.Icon(Node.Mark()));
    Item->setData(0, kMarkRole, Node.Mark());
    // A screen reader says the mark in words.
    Item->setData(0, Qt::AccessibleDescriptionRole, QString::fromUtf8(MarkWords(Node.Mark())));
  }
  const QVariant State =
      Node.IsRoot() ? QVariant() : QVariant(Node.Checked() ? kImageTicked : kImageUnticked);
  if (Item->data(0, kStateRole) != State) {
    Item->setData(0, kStateRole, State);
    if (!Node.IsRoot()) {
      // Checkable for assistive technology, with the folder's check mark as its state.
      Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
      Item->setCheckState(0, Node.Checked() ? Qt::Checked : Qt::Unchecked);
      AnnounceCheckChange(tvDirSel, tvDirSel->indexFromItem(Item));
    }
  }
  // A folder known to have children but not yet loaded has no child items, so the expand button is
  // forced on; opening it is what loads them. Once loaded, the button depends on the items
  // present.
  const auto Policy = !Node.HasChildren() ? QTreeWidgetItem::DontShowIndicator
                      : Node.Loaded()     ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                          : QTreeWidgetItem::ShowIndicator;
  if (Item->childIndicatorPolicy() != Policy) Item->setChildIndicatorPolicy(Policy);
  // Children are loaded all at once, so an item has none or all of them.
  if (Item->childCount() == 0 && Node.ChildCount() > 0) {
    QList<QTreeWidgetItem*> Children;
    for (size_t i = 0; i < Node.ChildCount(); ++i) {
      TFolderNode& Child = Node.Child(i);
      auto* C = new QTreeWidgetItem(QStringList{Text(Child.Name())});
      C->setData(0, kNodeRole, QVariant::fromValue<void*>(&Child));
      Items_.insert(&Child, C);
      Children.append(C);
    }
    Item->addChildren(Children);
  }
  for (int i = 0; i < Item->childCount(); ++i)
    SyncItem(Item->child(i), *NodeOf(Item->child(i)));
  // Set last, when the children are in place; the resulting signal is ignored because Syncing_ is
  // true.
  if (Item->isExpanded() != Node.Expanded()) Item->setExpanded(Node.Expanded());
}

void TNewPickForm::ItemExpanded(QTreeWidgetItem* Item) {
  if (Syncing_) return;
  // Expand comes before SyncTree, which adds the items of newly loaded children. If the node did
  // not end up expanded, SyncItem closes the item again.
  if (TFolderNode* Node = NodeOf(Item)) Tree_.Expand(*Node);
  SyncTree();
}

void TNewPickForm::ItemCollapsed(QTreeWidgetItem* Item) {
  if (Syncing_) return;
  TFolderNode* Node = NodeOf(Item);
  if (Node && !Tree_.Collapse(*Node)) {
    // The root stays open.
    Syncing_ = true;
    // Syncing_ keeps this from reaching ItemExpanded, which would run Expand and a full sync for a
    // node that never closed.
    Item->setExpanded(true);
    Syncing_ = false;
  }
}

void TNewPickForm::SelectionChanged() {
  const TFolderNode* Node = SelectedNode();
  pnlFullPath->setText(Node ? " " + Text(TFolderTree::NodePath(*Node)) : QString());
  UpdateActions();
}

// Runs whenever the event loop falls idle, so it must stay cheap. With nothing selected,
// ActionStates gets a null node. setChecked does not emit triggered, so no command runs from here.
// Legend_ is null early in construction and late in destruction, hence the test.
void TNewPickForm::UpdateActions() {
  const TPickActionStates S = TFolderTree::ActionStates(SelectedNode());
  aFolder->setEnabled(S.FolderEnabled);
  aFolder->setChecked(S.FolderChecked);
  aAllSubs->setEnabled(S.AllSubsEnabled);
  aNoSubs->setEnabled(S.NoSubsEnabled);
  aExistSubs->setEnabled(S.ExistSubsEnabled);
  aLegend->setChecked(Legend_ && Legend_->isVisible());
}

void TNewPickForm::ActOnSelected(void (TNewPickForm::*Change)(TFolderNode&)) {
  TFolderNode* Node = SelectedNode();
  if (!Node) return;
  (this->*Change)(*Node);
  SyncTree();
  UpdateActions();
}

void TNewPickForm::DoAllSubs(TFolderNode& Node) {
  Tree_.SetSubfolderMark(Node, fmAllSubs);
}

void TNewPickForm::DoNoSubs(TFolderNode& Node) {
  Tree_.SetSubfolderMark(Node, fmNoSubs);
}

void TNewPickForm::DoExistSubs(TFolderNode& Node) {
  Tree_.ListedSubfolders(Node);
}

void TNewPickForm::DoFolder(TFolderNode& Node) {
  Tree_.ToggleFolder(Node, TToggleHow::Toggle);
}

// The place must be chosen before show, or the window would appear and then jump. The closing
// UpdateActions sets the command's check mark from the window's real state, since the trigger has
// already flipped it.
void TNewPickForm::LegendExecute() {
  if (Legend_->isHidden()) {
    // Shown where it was, over the other windows; the first time beside this window.
    Legend_->PlaceFirstTimeBeside(*this);
    Legend_->show();
    Legend_->raise();
  } else {
    Legend_->hide();
  }
  UpdateActions();
}

bool TNewPickForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == tvDirSel && Event->type() == QEvent::KeyPress)
    return TreeKey(static_cast<QKeyEvent*>(Event));
  if (Watched == tvDirSel->viewport()) {
    switch (Event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return TreeMouse(static_cast<QMouseEvent*>(Event));
      default:
        break;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

bool TNewPickForm::TreeKey(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Asterisk:
      // The expand-everything key would read whole drives.
      return true;
    case Qt::Key_Space:
      // Space is swallowed even with no node selected. If the view got it, it could flip the
      // item's check state itself, and the itemChanged handler would toggle the node a second
      // time.
      if (TFolderNode* Node = SelectedNode()) {
        Tree_.ToggleFolder(*Node, TToggleHow::Toggle);
        SyncTree();
        UpdateActions();
      }
      return true;
    default:
      return false;
  }
}

bool TNewPickForm::TreeMouse(QMouseEvent* Event) {
  const QPoint Pos = Event->position().toPoint();
  // Every movement and press records whether the pointer is over a check box.
  OverStateIcon_ = OnStateIcon(Pos);
  if (Event->type() == QEvent::MouseMove) return false;
  // Swallowed after selecting, so the view's own press handling cannot change the selection; the
  // context menu request is a separate event and still arrives.
  if (Event->button() == Qt::RightButton && Event->type() == QEvent::MouseButtonPress) {
    // The popup menu acts on the node under the pointer, or on nothing.
    if (QTreeWidgetItem* Item = tvDirSel->itemAt(Pos)) {
      tvDirSel->setCurrentItem(Item);
    } else {
      tvDirSel->clearSelection();
      tvDirSel->setCurrentItem(nullptr);
    }
    return true;
  }
  if (Event->button() == Qt::LeftButton && OverStateIcon_) {
    // A press on a check box selects its node and toggles it; a double click toggles twice
    // and never opens or closes the node.
    tvDirSel->setCurrentItem(tvDirSel->itemAt(Pos));
    if (TFolderNode* Node = SelectedNode()) {
      Tree_.ToggleFolder(*Node, TToggleHow::Toggle);
      SyncTree();
      UpdateActions();
    }
    // Swallowing the press also keeps the view from changing the check state itself, which would
    // come back through itemChanged.
    return true;
  }
  return false;
}

void TNewPickForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  tvDirSel->setFocus();
}

// A spontaneous hide comes from the window system, for example when the window is minimised; the
// legend is not hidden from here then.
void TNewPickForm::hideEvent(QHideEvent* Event) {
  // The legend belongs to this window and closes with it.
  if (Legend_ && !Event->spontaneous()) Legend_->hide();
  QDialog::hideEvent(Event);
}

}  // namespace tidro
