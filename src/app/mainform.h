// The main window: the user's ordered list of junk file types, the commands that change
// it, and the host of the clean-up, test and count runs.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/aboutform.h"
#include "forms/formutil.h"
#include "junktypes/junkfileobj.h"
#include "junktypes/listfile.h"
#include "lists/listcommands.h"
#include "lists/mainpresenter.h"
#include "lists/mainview.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;

namespace tidro {

class TDrives;
class TQtDispatcher;
class TRecycleBinCheck;
class TRunController;
struct TSearchEnv;

// A row of the list; it owns its junk file type for as long as it exists.
class TJunkItem : public QListWidgetItem {
 public:
  std::unique_ptr<TJunkFileObj> Type;
  Qt::CheckState KnownCheck = Qt::Unchecked;  // the mark the window last handled
};

// The status bar of the main window: panel 0 (80 pixels, right-aligned) and panel 1.
class TStatusPanels : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusPanels(QWidget* Parent);
  QLabel* Panel(int Index) const { return Index == 0 ? Panel0_ : Panel1_; }

 private:
  QLabel* Panel0_;
  QLabel* Panel1_;
};

// The editor of a junk file type (the wizard): edits a copy of Type and returns the result,
// or nullptr when the user cancels. RecycleBinUnusable is the answer of the Recycle Bin
// check.
using TTypeEditor = std::function<std::unique_ptr<TJunkFileObj>(
    QWidget* Owner, const TJunkFileObj& Type, bool RecycleBinUnusable)>;

class TMainForm : public QWidget, public IMainView {
  Q_OBJECT
 public:
  // Args: the command-line parameters after the program name.
  TMainForm(const TAppContext& Context, const std::vector<std::string>& Args,
            const TAboutInfo& About);
  ~TMainForm() override;

  // Until the editor exists, New item and Edit stay disabled.
  void SetTypeEditor(TTypeEditor Editor);

  // ---- State -------------------------------------------------------------------------
  int RunState() const;
  int CurrentTypeIndex() const;
  bool IgnoreSubst() const { return IgnoreSubst_; }
  const TJunkFileObj* UndoType() const { return Presenter_->UndoType(); }
  const TProgramFiles& Files() const { return Context_.Files; }
  TRunController& Runs() { return *Runs_; }
  bool AnyRowChecked();

  // ---- Life cycle ----------------------------------------------------------------------
  // Copies of the types as the list shows them (rows with a type, first to last).
  TJunkList ListRows() { return Presenter_->ListRows(); }
  // The window became active: drawn first, then the Recycle Bin check, then the first row
  // is selected.
  void FormActivate();
  // Brings the enabling of every command up to date; runs whenever the program is idle.
  void aAddUpdate();
  // The program's hint handler: the hint of the control or menu entry under the pointer.
  void HintToStatusBar(QWidget* Receiver, const QString& Hint);
  // Appends the type after the duplicate check; takes ownership.
  void AddType(std::unique_ptr<TJunkFileObj> Type) { Presenter_->AddType(std::move(Type)); }

  // ---- IMainView ------------------------------------------------------------------------
  int AddRow(const std::string& Caption, bool Checked) override;
  void SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) override;
  void SetRowCaption(int Row, const std::string& Caption) override;
  std::unique_ptr<TJunkFileObj> TakeRow(int Row) override;
  void SwapRows(int A, int B) override;
  bool ListReadOnly() override { return ReadOnly_; }
  int RowCount() override;
  std::string RowCaption(int Row) override;
  bool RowChecked(int Row) override;
  void SetRowChecked(int Row, bool Checked) override;
  TJunkFileObj* RowType(int Row) override;
  int SelectedRow() override;
  void SelectRow(int Row) override;
  void SetListReadOnly(bool ReadOnly) override;
  bool TestModeChecked() override;
  void SetStatusText(int Panel, const std::string& Text) override;
  void SetBusyCursor(bool Busy) override;
  void SetCommand(TRunCommand Command, const std::string& Caption,
                  const std::string& Hint) override;
  IDialogs& Dialogs() override { return Context_.Dialogs; }
  void OpenLog(const std::string& HostPath) override;
  void ProcessEventsWhile(const std::function<bool()>& Busy) override;

  // ---- Controls ------------------------------------------------------------------------
  QLabel* lblTypes;
  QListWidget* lvJunk;
  QPushButton* btnCleanup;
  QCheckBox* cbTestMode;
  QPushButton* btnAbout;
  QPushButton* btnExit;
  TStatusPanels* StatusBar1;
  QAction *aCleanup, *aAbout, *aExit, *aAdd, *aRem, *aProps, *aEdit, *aDefaults, *aUndo, *aCount,
      *aUp, *aDn, *aCheckAll, *aClearAll;
  QMenu* pmMain;
  QAction *AddnewItem1, *mnuDefaults, *mnuEdit, *mnuRem, *mnuUndo, *mnuUp, *mnuDown, *mnuProps,
      *mnuCount, *mnuCheckAll, *mnuClearAll;
  QMenu* mnuMethodAll;
  QAction *mnuRecycleAll, *mnuBackupAll, *mnuDeleteAll;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void CreateControls();
  void CreateActions();
  void CreatePopupMenu();
  void FormDestroy();
  TJunkItem* Item(int Row) const;
  void lvJunkItemChanged(QListWidgetItem* Item);
  void lvJunkChange();
  void lvJunkMouseDown(QMouseEvent* Event);
  // The wizard as the presenter calls it; none until an editor is set.
  TTypeEdit TypeEdit();

  void aCleanupExecute();
  void aAboutExecute();
  void aAddExecute();
  void aEditExecute();
  void aRemExecute();
  void aUndoExecute();
  void aPropsExecute();
  void aDefaultsExecute();
  void aCountExecute();
  void aUpExecute();
  void aDnExecute();
  void aCheckAllExecute(int Tag);
  void mnuMethodAllPopup();
  void mnuMethodExecute(int Tag);

  TAppContext Context_;
  TAboutInfo About_;
  bool IgnoreSubst_;
  std::unique_ptr<TDrives> Drives_;
  TQtDispatcher* Dispatcher_;
  std::unique_ptr<TSearchEnv> Env_;
  std::unique_ptr<TRecycleBinCheck> BinCheck_;
  std::unique_ptr<TRunController> Runs_;
  std::unique_ptr<TMainPresenter> Presenter_;
  TTypeEditor TypeEditor_;
  bool ReadOnly_ = false;
  int Updating_ = 0;
  int BusyCursors_ = 0;
  bool Activated_ = false;
  QPointer<QWindow>
      OtherFocusWindow_;  // the last window of the program but this one to have the focus
  QMetaObject::Connection IdleConnection_;
};

}  // namespace tidro
