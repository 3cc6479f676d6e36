// The junk file type wizard: the six-page editor of a junk file type (Name, Directories,
// Deletes with the restriction panel, Protects, Summary, Counts).
//
// Use (one wizard per New item or Edit command):
//
//   TTypeWiz Wizard(this, Context, Env);
//   Wizard.LoadJunkType(Type, RecycleBinUnusable);   // only reads Type
//   if (Wizard.exec() == QDialog::Accepted)
//     Keep(TJunkFileObj::CreateCopy(*Wizard.GetJunkType()));
//
// EditJunkType below does exactly this.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "forms/formutil.h"
#include "junktypes/junkfileobj.h"
#include "junktypes/typewizrules.h"
#include "runs/junkdelthread.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tidro {

class IOutFile;
class TCompareCombo;
class THintPanel;
class TRestrictionEditor;
class IStopEvent;

class TTypeWiz : public QDialog {
  Q_OBJECT
 public:
  // Env gives the platform, the drives and the road to the main thread for the count.
  TTypeWiz(QWidget* Owner, const TAppContext& Context, TSearchEnv& Env);
  // Stops and waits for a count still running, stores the placement, frees the held type
  // and deletes the count list file.
  ~TTypeWiz() override;

  // Fills the controls from Type (which is only read); call once, before showing.
  void LoadJunkType(const TJunkFileObj& JunkType, bool RecycleBinUnusable);
  // Builds a new record from the controls; the wizard keeps it (until the next call or its
  // destruction).
  TJunkFileObj* GetJunkType();
  // Back, Next and Finish by the page and the input.
  void UpdateButtons();
  // The restriction panel's completeness test; true when DeletesPageShown is false.
  bool RestrictionsValid(bool DeletesPageShown) const;
  static bool IsLocalDrivesRow(const QTreeWidgetItem* Row);

  int Page() const;
  // The panel's controls as plain values.
  TRestrictionPanel PanelState() const;
  const std::string& LocalDrivesText() const { return LocalDrivesText_; }
  const std::string& CountListFileName() const { return CountListFileName_; }
  // True from the start of a count until its termination handler has run.
  bool Counting() const { return Counting_; }
  // The help context of the page shown.
  int HelpContext() const { return Page() + kWizHelpContextBase; }

  // Runs the modal windows the wizard opens (entry dialogs, folder picker, file list).
  // Tests replace it to fill them in; by default it is QDialog::exec.
  std::function<int(QDialog*)> ExecDialog;

  // ---- Controls -------------------------------------------------------------------------
  QStackedWidget* nbWizard;
  // Name page
  QLineEdit* ebName;
  QCheckBox* cbEnabled;
  QGroupBox* gbMethod;
  QRadioButton *rbRecycle, *rbBackup, *rbDelete;
  // Directories page
  QTreeWidget* lvDirs;
  THintPanel* pnlDirButtons;
  QPushButton *btnDirChange, *btnDirClear;
  // Deletes page
  QListWidget* lbDels;
  THintPanel* pnlDelButtons;
  QPushButton *btnDelAdd, *btnDelEdit, *btnDelRem, *btnDelClear;
  // Restriction panel (an editor of its own) and its controls, reachable here as well
  TRestrictionEditor* pnlRestrict;
  QCheckBox* ckRstDate;
  QRadioButton *rbDate, *rbAge;
  TCompareCombo* cbDateType;
  QDateEdit *dpDateDat1, *dpDateDat2;
  QComboBox *cbAgeDat1, *cbAgeDat2;
  QLabel* lblDateAnd;
  QCheckBox* ckRstSize;
  TCompareCombo* cbSizeType;
  QLineEdit *ebSizeDat1, *ebSizeDat2;
  QComboBox* cbSizeUnits;
  QLabel* lblSizeAnd;
  // Protects page
  QListWidget* lbProts;
  THintPanel* pnlProtButtons;
  QPushButton *btnProAdd, *btnProEdit, *btnProRem, *btnProClear;
  // Summary page
  QTextEdit* reProps;
  // Counts page
  QLabel *lblTypCount, *lblTypDirs, *lblTypDels, *lblTypRes, *lblTypProts, *lblTypActual,
      *lblTypSize;
  QPushButton *btnStop, *btnView;
  // Button bar and status bar
  THintPanel* pnlButtons;
  QPushButton *btnHelp, *btnBack, *btnNext, *btnFinish, *btnCancel;
  QStatusBar* StatusBar1;
  // Commands
  QAction *aDirChange, *adirClear, *aDelAdd, *aDelEdit, *adelRem, *adelClear, *aproAdd, *aProEdit,
      *aproRem, *aproClear, *aHelp, *aBack, *aNext;

  // ---- Restriction panel handlers: each runs the panel's own -----------------------------
  void ckRstDateClick();
  void rbDateClick(int Value);
  void cbDateTypeChange();
  void ckRstSizeClick();
  void cbSizeTypeChange();
  void ebSizeChange(QLineEdit* Box);

  // ---- Counts page ---------------------------------------------------------------------
  void btnStopClick();
  void btnViewClick();

 public slots:
  void reject() override;

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void CreateActions();
  QWidget* CreateNamePage();
  QWidget* CreateDirsPage();
  QWidget* CreateDeletesPage();
  QWidget* CreateProtectsPage();
  QWidget* CreateSummaryPage();
  QWidget* CreateCountsPage();
  void CreateButtonBar();

  void SetPage(int Page);
  void PageChanged();
  void UpdateListActions();
  void RestrictionChanged();
  void AddDirRow(const std::string& Caption, int Mode, bool WithSelection);
  void AddAllDrivesRow();
  void aDirChangeExecute();
  void adirClearExecute();
  void EditSpec(QListWidget* List, bool Protects, bool Add);
  void RemoveSpec(QListWidget* List);
  void MethodClick();

  void StartCount();
  void CountFile(const std::string& Path, int64_t Size);
  void CountDone(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                 int32_t FilesRestricted, int32_t FilesProtected);
  void CountTerminated(TJunkDelThread& Sender);
  void CountEnded();
  // Stops a running count and keeps the event loop running until its worker has ended.
  void StopAndWaitForCount();

  TAppContext Context_;
  TSearchEnv& Env_;
  std::string LocalDrivesText_;
  std::string CountListFileName_;
  std::unique_ptr<TJunkFileObj> Held_;
  std::unique_ptr<IStopEvent> StopEvent_;
  std::unique_ptr<IOutFile> CountList_;
  bool Counting_ = false;
  bool WorkerStarted_ = false;  // a worker of this wizard may still be winding down
  bool BusyCursor_ = false;
  int Loading_ = 0;
};

// Runs the wizard modally for Type; the record it built on Finish, or nullptr on Cancel.
std::unique_ptr<TJunkFileObj> EditJunkType(QWidget* Owner, const TAppContext& Context,
                                           TSearchEnv& Env, const TJunkFileObj& Type,
                                           bool RecycleBinUnusable);

}  // namespace tidro
