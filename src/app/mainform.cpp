/*
 * Runs the main window: a list of junk file types with check marks, the commands on it and a
 * status bar. A command goes from its action to a handler here and on to the presenter or the run
 * controller, which are both given this window to work on. Changes the user makes to a row come
 * back through lvJunkItemChanged, which Updating_ silences while code rewrites rows. aAddUpdate
 * copies the presenter's command states to the actions each time the event loop is about to wait.
 * FormDestroy takes the run controller down in a fixed order.
 */
#include "app/mainform.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QThread>
#include <QVBoxLayout>

#include "app/defaultform.h"
#include "app/propform.h"
#include "app/qtdispatcher.h"
#include "forms/accessibility.h"
#include "forms/checkableitems.h"
#include "forms/foundform.h"
#include "forms/helpform.h"
#include "junktypes/defaults.h"
#include "junktypes/drives.h"
#include "junktypes/listfile.h"
#include "lists/listcommands.h"
#include "lists/listrows.h"
#include "runs/recyclebin.h"
#include "runs/runcontroller.h"
#include "wizard/typewiz.h"

namespace tidro {

namespace {

// A popup entry runs its command, follows its enabled state and shows its hint; its own
// caption stays when the command's caption changes.
void LinkMenuEntry(QAction* Entry, QAction* Command) {
  auto sync = [Entry, Command] {
    Entry->setEnabled(Command->isEnabled());
    Entry->setStatusTip(Command->statusTip());
  };
  // The signal below reports later changes only, so the first state is copied by hand.
  sync();
  QObject::connect(Command, &QAction::changed, Entry, sync);
  // Triggering a disabled action does nothing, so the entry cannot run a command that is switched
  // off.
  QObject::connect(Entry, &QAction::triggered, Command, [Command] { Command->trigger(); });
}

}  // namespace

namespace {

// The in-place editor of a row's caption says what it edits.
class TRenameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (editor) editor->setAccessibleName(QString::fromUtf8(kRenameEditorName));
    return editor;
  }
  // The whole name is selected, so that typing replaces it, however the editor got the
  // focus.
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    // The base class puts the caption into the editor, which drops any selection, so selecting has
    // to come second.
    QStyledItemDelegate::setEditorData(Editor, Index);
    if (auto* line = qobject_cast<QLineEdit*>(Editor)) line->selectAll();
  }
};

}  // namespace

// ---- Status bar ----------------------------------------------------------------------------

TStatusPanels::TStatusPanels(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("StatusBar1"));
  setAccessibleName(QStringLiteral("Status bar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  Panel0_ = new QLabel(this);
  Panel0_->setObjectName(QStringLiteral("Panel0"));
  Panel0_->setFixedWidth(Px(80));
  Panel0_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Panel1_ = new QLabel(this);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  Panel1_->setMinimumWidth(1);
  // With this policy a long hint or path is cut off at the panel's edge and cannot widen the
  // window.
  Panel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  for (QLabel* panel : {Panel0_, Panel1_}) {
    panel->setTextFormat(Qt::PlainText);  // a type's name is shown, never rendered
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The frame lies just outside the contents rectangle, so the text keeps its distance
    // from the frame by an indent: contents margins narrower than the frame would push the
    // frame's top and bottom lines out of the panel, where they are not drawn.
    panel->setIndent(3);
    panel->setMinimumHeight(panel->fontMetrics().height() + 6);
  }
  layout->addWidget(Panel0_);
  layout->addWidget(Panel1_, 1);
}

// ---- Creation --------------------------------------------------------------------------

TMainForm::TMainForm(const TAppContext& Context, const std::vector<std::string>& Args,
                     const TAboutInfo& About)
    : QWidget(nullptr), Context_(Context), About_(About), IgnoreSubst_(HasIgnoreSubstSwitch(Args)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tidro"));
  setFont(FormFont());
  setMinimumSize(Px(460, 350));

  // The order matters: the search environment refers to the drives and the dispatcher, the run
  // controller to the environment and the Recycle Bin check, and the presenter to the check and
  // the controller.
  Drives_ = std::make_unique<TDrives>(Context_.Platform, IgnoreSubst_);
  Dispatcher_ = new TQtDispatcher(this);
  Env_.reset(new TSearchEnv{Context_.Platform, *Drives_, *Dispatcher_});
  // The per-user folders (the run lock, the journals; for an installed program the list,
  // the settings and the logs too) are never searched, like the program's own.
  Env_->DataFolders = WalkOwnFileFolders(Context_.Platform, Context_.Files);
  BinCheck_ = std::make_unique<TRecycleBinCheck>(Context_.Platform);
  Runs_ = std::make_unique<TRunController>(*Env_, *this, *BinCheck_, Context_.Files);
  Presenter_ = std::make_unique<TMainPresenter>(*this, Context_.Platform, Context_.Files,
                                                *BinCheck_, *Runs_);
  // New item and Edit open the junk file type wizard; tests put an editor of their own here.
  TypeEditor_ = [this](QWidget* Owner, const TJunkFileObj& Type, bool RecycleBinUnusable) {
    return EditJunkType(Owner, Context_, *Env_, Type, RecycleBinUnusable);
  };

  // The actions come first because the buttons and menu entries link to them; the menu also adds
  // two of its entries to the list widget, so it comes last.
  CreateActions();
  CreateControls();
  CreatePopupMenu();

  // The Test mode box shows whether the key exists; a first start shows it unchecked.
  cbTestMode->setChecked(Presenter_->TestModeStored());
  // The hints of every control and menu entry come to the status bar.
  qApp->installEventFilter(this);

  // The size for a first start; a stored placement replaces it in the next step.
  resize(Px(540, 440));
  LoadFormPlacement(this, Context_, "MainForm", true);
  // Rows can be added only now that the list widget exists.
  Presenter_->LoadList();

  // Remembers which other window of the program last had the focus, and forgets it when the focus
  // leaves the program. event() reads this to tell where an activation comes from.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* Now) {
    if (Now && Now != windowHandle()) OtherFocusWindow_ = Now;
    if (!Now) OtherFocusWindow_ = nullptr;  // another application
  });
  // The event loop sends this signal each time it runs out of work, so command states follow any
  // change without each change having to announce itself. The connection is kept so that
  // FormDestroy can cut it.
  IdleConnection_ = connect(QAbstractEventDispatcher::instance(),
                            &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::aAddUpdate);
  aAddUpdate();
}

TMainForm::~TMainForm() {
  FormDestroy();
}

void TMainForm::CreateActions() {
  // The captions and hints are the core's, shared with the Windows program.
  auto make = [this](QAction*& Action, TListCommand Command, QKeySequence Shortcut = {}) {
    const TCommandText& text = ListCommandText(Command);
    Action = new QAction(QString::fromUtf8(text.Caption), this);
    Action->setObjectName(QString::fromLatin1(text.Name));
    Action->setStatusTip(QString::fromUtf8(text.Hint));
    Action->setToolTip(QString());
    if (!Shortcut.isEmpty()) {
      Action->setShortcut(Shortcut);
      Action->setShortcutContext(Qt::WindowShortcut);
    }
    // A shortcut works only for an action that belongs to a widget, so each one is added to the
    // window even if no button shows it.
    addAction(Action);
  };
  using C = TListCommand;
  make(aCleanup, C::Cleanup);
  make(aAbout, C::About);
  make(aExit, C::Exit);
  make(aAdd, C::Add, QKeySequence(Qt::Key_Insert));
  make(aRem, C::Rem, QKeySequence(Qt::CTRL | Qt::Key_X));
  make(aProps, C::Props, QKeySequence(Qt::CTRL | Qt::Key_Return));
  // Return is the key of the main block and Enter that of the number pad; Qt treats them as two
  // keys. This list replaces the single shortcut set above.
  aProps->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  make(aEdit, C::Edit);
  make(aDefaults, C::Defaults);
  make(aUndo, C::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
  make(aCount, C::Count);
  make(aUp, C::Up, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
  make(aDn, C::Dn, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  make(aCheckAll, C::CheckAll);
  make(aClearAll, C::ClearAll);
  // The tags that the shared handler passes to the presenter: 1 for Check All, 0 for Uncheck All.
  aCheckAll->setData(1);
  aClearAll->setData(0);

  // F1 opens the help at its start; the main window has no topic of its own.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setObjectName(QStringLiteral("scHelp"));
  connect(help, &QShortcut::activated, this,
          [this] { THelpForm::ShowHelp(Context_.Files.HelpFileName, 0); });

  connect(aCleanup, &QAction::triggered, this, &TMainForm::aCleanupExecute);
  connect(aAbout, &QAction::triggered, this, &TMainForm::aAboutExecute);
  connect(aExit, &QAction::triggered, this, &QWidget::close);
  connect(aAdd, &QAction::triggered, this, &TMainForm::aAddExecute);
  connect(aRem, &QAction::triggered, this, &TMainForm::aRemExecute);
  connect(aProps, &QAction::triggered, this, &TMainForm::aPropsExecute);
  connect(aEdit, &QAction::triggered, this, &TMainForm::aEditExecute);
  connect(aDefaults, &QAction::triggered, this, &TMainForm::aDefaultsExecute);
  connect(aUndo, &QAction::triggered, this, &TMainForm::aUndoExecute);
  connect(aCount, &QAction::triggered, this, &TMainForm::aCountExecute);
  connect(aUp, &QAction::triggered, this, &TMainForm::aUpExecute);
  connect(aDn, &QAction::triggered, this, &TMainForm::aDnExecute);
  // Check All and Uncheck All share one handler that reads the command's tag.
  for (QAction* a : {aCheckAll, aClearAll})
    connect(a, &QAction::triggered, this, [this, a] { aCheckAllExecute(a->data().toInt()); });
}

void TMainForm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(8, 6, 8, 4);
  lblTypes = new QLabel(QString::fromUtf8(kTypesLabel), this);
  lblTypes->setObjectName(QStringLiteral("lblTypes"));
  lblTypes->setFont(FormFont(16));
  top->addWidget(lblTypes);
  layout->addLayout(top);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 0, 8, 0);
  lvJunk = new QListWidget(this);
  lvJunk->setObjectName(QStringLiteral("lvJunk"));
  ExposeCheckableItems(lvJunk);
  lvJunk->setSelectionMode(QAbstractItemView::SingleSelection);
  lvJunk->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvJunk->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  lvJunk->setContextMenuPolicy(Qt::CustomContextMenu);
  lvJunk->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lvJunk->setTextElideMode(Qt::ElideRight);
  // The selection stays visible in the list's own colours when the list loses the focus.
  QPalette palette = lvJunk->palette();
  // Many styles grey the selection of a list without focus; copying the active colours avoids
  // that.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  lvJunk->setPalette(palette);
  NameControl(lvJunk, lblTypes->text(), lblTypes);
  lvJunk->setItemDelegate(new TRenameDelegate(lvJunk));
  AddPopupMenuKeys(lvJunk);
  middle->addWidget(lvJunk);
  layout->addLayout(middle, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 8, 8, 8);
  btnCleanup = new QPushButton(this);
  btnCleanup->setObjectName(QStringLiteral("btnCleanup"));
  QFont bold = font();
  bold.setBold(true);
  btnCleanup->setFont(bold);
  btnCleanup->setMinimumWidth(Px(96));
  LinkButton(btnCleanup, aCleanup);
  cbTestMode = new QCheckBox(QString::fromUtf8(kTestModeCaption), this);
  cbTestMode->setObjectName(QStringLiteral("cbTestMode"));
  cbTestMode->setStatusTip(QString::fromUtf8(kTestModeHint));
  btnAbout = new QPushButton(this);
  btnAbout->setObjectName(QStringLiteral("btnAbout"));
  LinkButton(btnAbout, aAbout);
  btnExit = new QPushButton(this);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  LinkButton(btnExit, aExit);
  bottom->addWidget(btnCleanup);
  bottom->addSpacing(8);
  bottom->addWidget(cbTestMode);
  bottom->addStretch();
  bottom->addWidget(btnAbout);
  bottom->addWidget(btnExit);
  layout->addLayout(bottom);

  StatusBar1 = new TStatusPanels(this);
  layout->addWidget(StatusBar1);

  connect(lvJunk, &QListWidget::itemChanged, this, &TMainForm::lvJunkItemChanged);
  connect(lvJunk, &QListWidget::itemSelectionChanged, this, &TMainForm::lvJunkChange);
  connect(lvJunk, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
    // The states are brought up to date before the menu opens, so that its entries show what is
    // possible now.
    aAddUpdate();
    pmMain->popup(lvJunk->viewport()->mapToGlobal(Pos));
  });
}

void TMainForm::CreatePopupMenu() {
  pmMain = new QMenu(this);
  pmMain->setObjectName(QStringLiteral("pmMain"));
  pmMain->setFont(FormFont());
  // The entries, their captions and order are the core's (PopupEntryTexts); a separator
  // comes before each entry that follows one there.
  const auto& texts = PopupEntryTexts();
  size_t next = 0;
  // Pairs each call with the next caption that is no separator, so the calls below must keep the
  // order of PopupEntryTexts and not outnumber its captions. A call moved out of order would put
  // one command's caption on another.
  auto entry = [this, &texts, &next](QAction*& Entry, QAction* Command,
                                     QList<QKeySequence> Shortcuts = {}) {
    while (texts[next].Separator) {
      pmMain->addSeparator();
      ++next;
    }
    const TPopupEntryText& text = texts[next++];
    Entry = new QAction(QString::fromUtf8(text.Caption), pmMain);
    Entry->setObjectName(QString::fromLatin1(text.Name));
    if (!Shortcuts.isEmpty()) {
      Entry->setShortcuts(Shortcuts);
      // The entries' own shortcuts act while the list has the focus.
      Entry->setShortcutContext(Qt::WidgetShortcut);
    }
    LinkMenuEntry(Entry, Command);
    pmMain->addAction(Entry);
  };
  entry(AddnewItem1, aAdd, {QKeySequence(Qt::Key_Insert)});
  entry(mnuDefaults, aDefaults);
  entry(mnuEdit, aEdit);
  entry(mnuRem, aRem, {QKeySequence(Qt::CTRL | Qt::Key_X)});
  entry(mnuUndo, aUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
  entry(mnuUp, aUp, {QKeySequence(Qt::CTRL | Qt::Key_H)});
  entry(mnuDown, aDn, {QKeySequence(Qt::CTRL | Qt::Key_L)});
  entry(mnuProps, aProps,
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  entry(mnuCount, aCount);
  entry(mnuCheckAll, aCheckAll);
  entry(mnuClearAll, aClearAll);
  mnuMethodAll = pmMain->addMenu(QString::fromUtf8(kMethodAllCaption));
  mnuMethodAll->setObjectName(QString::fromLatin1(kMethodAllName));
  mnuMethodAll->menuAction()->setObjectName(QStringLiteral("mnuMethodAllEntry"));
  mnuMethodAll->setFont(FormFont());
  // Indexed by the tag in MethodEntryTexts: 0 is the Recycle Bin entry, 1 the backup entry, 2 the
  // delete entry. A new tag needs a place in this array.
  QAction** methodEntries[] = {&mnuRecycleAll, &mnuBackupAll, &mnuDeleteAll};
  for (const TMethodEntryText& text : MethodEntryTexts()) {
    QAction*& Entry = *methodEntries[text.Tag];
    Entry = mnuMethodAll->addAction(QString::fromUtf8(text.Caption));
    Entry->setObjectName(QString::fromLatin1(text.Name));
    Entry->setStatusTip(QString::fromUtf8(text.Hint));
    Entry->setData(text.Tag);
    // Captured by value, because the handler runs long after the loop variable is gone.
    const int tag = text.Tag;
    connect(Entry, &QAction::triggered, this, [this, tag] { mnuMethodExecute(tag); });
  }
  connect(mnuMethodAll, &QMenu::aboutToShow, this, &TMainForm::mnuMethodAllPopup);
  // Clears the last entry's hint, which would otherwise stay in the status bar after the menu
  // closes.
  connect(pmMain, &QMenu::aboutToHide, this, [this] { HintToStatusBar(this, QString()); });
  // Ctrl+H and Ctrl+L work in the list itself; the other entries' keys are the commands'
  // own, which act in the whole window.
  lvJunk->addActions({mnuUp, mnuDown});
}

void TMainForm::SetTypeEditor(TTypeEditor Editor) {
  TypeEditor_ = std::move(Editor);
  aAddUpdate();
}

// ---- Loading and saving ----------------------------------------------------------------

// ---- Activation, closing, destruction --------------------------------------------------

bool TMainForm::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) {
    // The first activation, and a return from another non-modal window of the program;
    // not a return from a modal dialog or from another application.
    bool qualifies = !Activated_;
    // OtherFocusWindow_ is null after a return from another application, so the search is skipped
    // and such a return does not qualify. Coming back from the help window, if it is open without
    // being modal, does.
    if (Activated_ && OtherFocusWindow_) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || w->windowHandle() != OtherFocusWindow_) continue;
        const Qt::WindowType type = w->windowType();
        qualifies = w->windowModality() == Qt::NonModal && !w->isModal() && type != Qt::Popup &&
                    type != Qt::ToolTip && type != Qt::SplashScreen;
      }
    }
    Activated_ = true;
    // Cleared so that the next activation is judged by what happens from here on, not by an old
    // focus change.
    OtherFocusWindow_ = nullptr;
    // Queued, so that FormActivate, which processes events itself, runs after this event has been
    // handled.
    if (qualifies) QMetaObject::invokeMethod(this, &TMainForm::FormActivate, Qt::QueuedConnection);
  }
  return QWidget::event(Event);
}

void TMainForm::FormActivate() {
  if (!isVisible()) show();
  // Gives the window a chance to appear and be painted before the presenter starts on its
  // activation work.
  QCoreApplication::processEvents();
  Presenter_->Activated();
  aAddUpdate();
}

// Closing is the presenter's decision: when Close returns false the event is ignored and the
// window stays. The Exit command takes the same path, since it is connected to the window's close.
void TMainForm::closeEvent(QCloseEvent* Event) {
  if (!Presenter_->Close()) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (THelpForm* help = THelpForm::Current()) help->close();
}

// The idle signal and the event filter go first, so that neither calls into a window being taken
// apart. Then the runs are shut down, the presenter is detached from the controller, and only then
// is the controller deleted; deleting it sooner would leave the presenter with a dangling
// reference. The code after that must do without Runs_.
void TMainForm::FormDestroy() {
  QObject::disconnect(IdleConnection_);
  qApp->removeEventFilter(this);
  if (Runs_) Runs_->Shutdown();
  Presenter_->DetachRuns();
  Runs_.reset();
  // Override cursors belong to the whole application and are stacked, so those still set by this
  // window must be taken off one by one.
  while (BusyCursors_ > 0)
    SetBusyCursor(false);
  // When the Test mode setting cannot be stored, the window placement is not written either.
  if (!Presenter_->StoreTestMode(cbTestMode->isChecked())) return;
  try {
    // This runs from the destructor, so an error is shown here and must not travel further.
    SaveFormPlacement(this, Context_, "MainForm", true);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

// ---- Rows ------------------------------------------------------------------------------

TJunkItem* TMainForm::Item(int Row) const {
  // The cast is sound because AddRow, which creates the rows, makes each of them a TJunkItem. A
  // row outside the list gives nullptr, which the row methods below turn into an empty result or
  // no action.
  return Row >= 0 && Row < lvJunk->count() ? static_cast<TJunkItem*>(lvJunk->item(Row)) : nullptr;
}

int TMainForm::AddRow(const std::string& Caption, bool Checked) {
  // Everything is set before the item joins the list, because an item outside a list sends no
  // change signal. The row has no type until SetRowType is called, and KnownCheck starts equal to
  // the mark.
  auto* item = new TJunkItem;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // A row added while the list is read-only gets the same limits as the rows already there.
  if (!ReadOnly_) flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
  item->setFlags(flags);
  item->setText(Q(Caption));
  const Qt::CheckState mark = Checked ? Qt::Checked : Qt::Unchecked;
  item->setCheckState(mark);
  item->KnownCheck = mark;
  lvJunk->addItem(item);
  return lvJunk->row(item);
}

void TMainForm::SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) {
  if (TJunkItem* item = Item(Row)) item->Type = std::move(Type);
}

void TMainForm::SetRowCaption(int Row, const std::string& Caption) {
  TJunkItem* item = Item(Row);
  if (!item) return;
  // Without this, lvJunkItemChanged would take the new caption for a name typed by the user and
  // pass it to RenameRow.
  ++Updating_;
  item->setText(Q(Caption));
  --Updating_;
}

// Taking an item out of the list makes the caller its owner. The type is moved out first, so
// deleting the item does not delete it as well, and the caller can keep it.
std::unique_ptr<TJunkFileObj> TMainForm::TakeRow(int Row) {
  auto* item = static_cast<TJunkItem*>(lvJunk->takeItem(Row));
  if (!item) return nullptr;
  auto type = std::move(item->Type);
  delete item;
  return type;
}

int TMainForm::RowCount() {
  return lvJunk->count();
}

std::string TMainForm::RowCaption(int Row) {
  const TJunkItem* item = Item(Row);
  return item ? S(item->text()) : std::string();
}

bool TMainForm::RowChecked(int Row) {
  const TJunkItem* item = Item(Row);
  return item && item->checkState() == Qt::Checked;
}

void TMainForm::SetRowChecked(int Row, bool Checked) {
  // Updating_ is left alone on purpose of the signal: a mark changed here goes through
  // lvJunkItemChanged and reaches the presenter just like one set by a click.
  if (TJunkItem* item = Item(Row)) item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

// The row keeps ownership; the pointer is good only until the row is deleted or given another
// type.
TJunkFileObj* TMainForm::RowType(int Row) {
  TJunkItem* item = Item(Row);
  return item ? item->Type.get() : nullptr;
}

int TMainForm::SelectedRow() {
  const auto selected = lvJunk->selectedItems();
  return selected.isEmpty() ? -1 : lvJunk->row(selected.first());
}

// Any number outside the list, such as -1, clears the selection.
void TMainForm::SelectRow(int Row) {
  if (Row >= 0 && Row < RowCount()) {
    lvJunk->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
    lvJunk->scrollToItem(lvJunk->item(Row));
  } else {
    lvJunk->clearSelection();
  }
}

bool TMainForm::AnyRowChecked() {
  return Runs_->AnyRowChecked();
}

void TMainForm::lvJunkItemChanged(QListWidgetItem* Changed) {
  // A counter and not a flag, so that one silenced section may lie within another.
  if (Updating_ > 0) return;
  auto* item = static_cast<TJunkItem*>(Changed);
  // The signal does not say what has changed. Ticking a row makes its state differ from
  // KnownCheck, so the presenter is told and KnownCheck catches up; after a rename the two are
  // equal and only the name comparison below applies.
  if (item->checkState() != item->KnownCheck) {
    item->KnownCheck = item->checkState();
    AnnounceCheckChange(lvJunk, lvJunk->indexFromItem(item));
    Presenter_->CheckMarkChanged(lvJunk->row(item));
  }
  // The user finished editing the row's caption.
  if (item->Type && item->text() != Q(item->Type->Name))
    Presenter_->RenameRow(lvJunk->row(item), S(item->text()));
}

void TMainForm::lvJunkMouseDown(QMouseEvent* Event) {
  // A press on a row's check box selects the row first; the list then toggles the mark, so
  // that the row just touched is the one the commands act on.
  QListWidgetItem* item = lvJunk->itemAt(Event->position().toPoint());
  // Leaves the press to the list when it is not the left button, hits no row, hits the selected
  // row, or hits a row whose mark is locked by a read-only list.
  if (Event->button() != Qt::LeftButton || !item || item->isSelected() ||
      !(item->flags() & Qt::ItemIsUserCheckable))
    return;
  // The style works out the check box from this description of the row, so it has to name the
  // features that are drawn; without the indicator flag there would be no box to find.
  QStyleOptionViewItem option;
  option.initFrom(lvJunk->viewport());
  option.rect = lvJunk->visualItemRect(item);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.checkState = item->checkState();
  option.text = item->text();
  const QRect box =
      lvJunk->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, lvJunk);
  // A press beside the box needs no help, since the list selects the row by itself.
  if (box.contains(Event->position().toPoint())) SelectRow(lvJunk->row(item));
}

void TMainForm::lvJunkChange() {
  // The presenter says whether this selection change matters for the commands.
  if (Presenter_->SelectionChanged()) aAddUpdate();
}

void TMainForm::SetListReadOnly(bool ReadOnly) {
  ReadOnly_ = ReadOnly;
  // Neither the captions nor the check marks can be changed while a run reads them.
  lvJunk->setEditTriggers(ReadOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::SelectedClicked |
                                         QAbstractItemView::EditKeyPressed);
  // Changing an item's flags sends the same signal as an edit, so it is silenced for the whole
  // loop.
  ++Updating_;
  for (int row = 0; row < RowCount(); ++row) {
    TJunkItem* item = Item(row);
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(Qt::ItemIsUserCheckable, !ReadOnly);
    flags.setFlag(Qt::ItemIsEditable, !ReadOnly);
    item->setFlags(flags);
  }
  --Updating_;
}

// ---- Command enabling and hints -------------------------------------------------------------

int TMainForm::RunState() const {
  // Without a controller, as during destruction, the program counts as idle.
  return Runs_ ? Runs_->RunState : rsIdle;
}

int TMainForm::CurrentTypeIndex() const {
  return Runs_ ? Runs_->CurrentTypeIndex : -1;
}

void TMainForm::aAddUpdate() {
  // Nothing to ask once FormDestroy has deleted the controller.
  if (!Runs_) return;
  const TCommandStates c = Presenter_->CommandStates();
  aCleanup->setEnabled(c.Cleanup);
  cbTestMode->setEnabled(c.TestMode);
  aAdd->setEnabled(c.Add);
  aDefaults->setEnabled(c.Defaults);
  aRem->setEnabled(c.Rem);
  aEdit->setEnabled(c.Edit);
  aProps->setEnabled(c.Props);
  aCount->setEnabled(c.Count);
  aUndo->setEnabled(c.Undo);
  aUp->setEnabled(c.Up);
  aDn->setEnabled(c.Dn);
  aCheckAll->setEnabled(c.CheckAll);
  aClearAll->setEnabled(c.ClearAll);
  mnuMethodAll->menuAction()->setEnabled(c.MethodAll);
  aAbout->setEnabled(c.About);
  aExit->setEnabled(c.Exit);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The press is not consumed: the row gets selected here and the list then toggles the mark
  // itself.
  if (Watched == lvJunk->viewport() && Event->type() == QEvent::MouseButtonPress)
    lvJunkMouseDown(static_cast<QMouseEvent*>(Event));
  // The filter sits on the application, so hints meant for any widget pass here. Returning true
  // ends their delivery, and no widget handles the hint a second time.
  if (Event->type() == QEvent::StatusTip) {
    HintToStatusBar(qobject_cast<QWidget*>(Watched), static_cast<QStatusTipEvent*>(Event)->tip());
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TMainForm::HintToStatusBar(QWidget* Receiver, const QString& Hint) {
  // During a clean-up run the status bar belongs to the run.
  if (RunState() == rsCleaning) return;
  QWidget* window = Receiver ? Receiver->window() : nullptr;
  // A popup menu shows its hints in the window it belongs to.
  while (auto* menu = qobject_cast<QMenu*>(window)) {
    // A menu without a parent is its own window, so going on would never end.
    if (!menu->parentWidget()) break;
    window = menu->parentWidget()->window();
  }
  // Hints go to this window's second panel or to the status bar of the wizard, known by its object
  // name; for other windows they are dropped.
  if (window == this) {
    StatusBar1->Panel(1)->setText(Hint);
  } else if (window && window->objectName() == QLatin1String("TypeWiz")) {
    if (auto* bar = window->findChild<QStatusBar*>()) bar->showMessage(Hint);
  }
}

// ---- Run host ----------------------------------------------------------------------------

bool TMainForm::TestModeChecked() {
  return cbTestMode->isChecked();
}

void TMainForm::SetStatusText(int Panel, const std::string& Text) {
  // Any number other than 0 means the second panel.
  StatusBar1->Panel(Panel == 0 ? 0 : 1)->setText(Q(Text));
}

// Calls may be nested: after two calls with true and one with false the busy cursor is still
// shown. A call with false and nothing to undo is ignored, so a cursor set elsewhere is not
// removed.
void TMainForm::SetBusyCursor(bool Busy) {
  if (Busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++BusyCursors_;
  } else if (BusyCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --BusyCursors_;
  }
}

void TMainForm::SetCommand(TRunCommand Command, const std::string& Caption,
                           const std::string& Hint) {
  // Whatever is not the clean-up command is taken as Count.
  QAction* action = Command == TRunCommand::Cleanup ? aCleanup : aCount;
  // A running command is stopped with Esc (or Alt+S, which its button underlines).
  const bool stop = Caption == kStopCaption;
  action->setText(stop ? QStringLiteral("&Stop") : Q(Caption));
  // Esc belongs to the command only while it reads Stop. Clearing the shortcut afterwards loses
  // nothing, since CreateActions gives neither of these two commands one.
  action->setShortcut(stop ? QKeySequence(Qt::Key_Escape) : QKeySequence());
  action->setStatusTip(Q(Hint));
  aAddUpdate();
}

void TMainForm::OpenLog(const std::string& HostPath) {
  const int error = Context_.Platform.ShellOpen(HostPath);
  if (error != 0)
    Context_.Dialogs.ShowException("Cannot open \"" + HostPath + "\". " +
                                   Context_.Platform.SysErrorMessage(error));
}

// Waits without freezing the window. Handlers can run inside this loop, so callers must expect the
// window's state to have changed when it returns. The short sleep keeps the wait from using a
// whole processor, and the second test skips it once the work is done.
void TMainForm::ProcessEventsWhile(const std::function<bool()>& Busy) {
  while (Busy()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (Busy()) QThread::msleep(2);
  }
}

// ---- Commands --------------------------------------------------------------------------

void TMainForm::aCleanupExecute() {
  Runs_->aCleanupExecute();
}

void TMainForm::aCountExecute() {
  Runs_->aCountExecute();
}

void TMainForm::aAboutExecute() {
  TAboutForm form(this, About_);
  form.exec();
}

// With no editor set the result is an empty function, which the presenter can test for. Otherwise
// TypeEditor_ is looked up at the time of the call, with this window as the owner.
TTypeEdit TMainForm::TypeEdit() {
  if (!TypeEditor_) return {};
  return [this](const TJunkFileObj& Type, bool RecycleBinUnusable) {
    return TypeEditor_(this, Type, RecycleBinUnusable);
  };
}

void TMainForm::aAddExecute() {
  Presenter_->aAddExecute(TypeEdit());
}

void TMainForm::aEditExecute() {
  Presenter_->aEditExecute(TypeEdit());
}

void TMainForm::aRemExecute() {
  Presenter_->aRemExecute();
}

void TMainForm::aUndoExecute() {
  Presenter_->aUndoExecute();
}

void TMainForm::aPropsExecute() {
  // The presenter picks the type and decides whether to show it; the function passed in only opens
  // the dialog.
  Presenter_->aPropsExecute([this](const TJunkFileObj& Type) {
    TPropForm form(this, Context_, *Drives_);
    form.ShowType(Type);
    form.exec();
  });
}

void TMainForm::aDefaultsExecute() {
  Presenter_->aDefaultsExecute([this](bool RecycleBinUnusable) -> std::unique_ptr<TJunkFileObj> {
    TDefaultForm form(this, Context_, *Drives_, RecycleBinUnusable);
    // A cancelled dialog gives nullptr, the same answer as a dialog with no row selected.
    if (form.exec() != QDialog::Accepted) return nullptr;
    return form.ChosenType();
  });
}

void TMainForm::SwapRows(int A, int B) {
  TJunkItem* a = Item(A);
  TJunkItem* b = Item(B);
  if (!a || !b) return;
  // Caption, check mark and type travel together.
  ++Updating_;
  // The first row's text and mark are saved before being overwritten. Without the silencing,
  // giving row A the caption of row B would count as a rename of A's type, which is exchanged only
  // further down.
  const QString text = a->text();
  const Qt::CheckState mark = a->checkState();
  a->setText(b->text());
  a->setCheckState(b->checkState());
  b->setText(text);
  b->setCheckState(mark);
  std::swap(a->Type, b->Type);
  // Goes along with the mark; otherwise the next signal from either row could report a change of
  // mark that nobody made.
  std::swap(a->KnownCheck, b->KnownCheck);
  --Updating_;
}

void TMainForm::aUpExecute() {
  Presenter_->aUpExecute();
}

void TMainForm::aDnExecute() {
  Presenter_->aDnExecute();
}

void TMainForm::aCheckAllExecute(int Tag) {
  Presenter_->aCheckAllExecute(Tag);
}

void TMainForm::mnuMethodAllPopup() {
  // Asked again at each opening of the submenu, because the state of the Recycle Bin check may
  // differ from the last time.
  mnuRecycleAll->setEnabled(!Presenter_->RecycleBinUnusable());
}

void TMainForm::mnuMethodExecute(int Tag) {
  Presenter_->mnuMethodExecute(Tag);
}

}  // namespace tidro
