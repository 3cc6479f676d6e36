// What the main windows of both desktop programs do when one of the list's commands runs or
// the user changes a row: which core calls, in which order, with which questions. A window
// turns its messages or signals into these calls and offers its list through IMainView; the
// presenter holds the one level of undo of Remove.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "junktypes/listfile.h"
#include "lists/listcommands.h"
#include "util/programfiles.h"

namespace tidro {

class IMainView;
class IPlatform;
class TRecycleBinCheck;
class TRunController;

// The wizard over a type: the edited copy, or nullptr when the user cancels.
// RecycleBinUnusable is the answer of the Recycle Bin check.
using TTypeEdit =
    std::function<std::unique_ptr<TJunkFileObj>(const TJunkFileObj& Type, bool RecycleBinUnusable)>;
// The defaults chooser: the chosen type, or nullptr when none was chosen.
using TDefaultChoice = std::function<std::unique_ptr<TJunkFileObj>(bool RecycleBinUnusable)>;

class TMainPresenter {
 public:
  // View, Platform, BinCheck and Runs must outlive the presenter (or DetachRuns is called).
  TMainPresenter(IMainView& View, IPlatform& Platform, const TProgramFiles& Files,
                 TRecycleBinCheck& BinCheck, TRunController& Runs);
  TMainPresenter(const TMainPresenter&) = delete;
  TMainPresenter& operator=(const TMainPresenter&) = delete;

  // The run controller is going: from now on no run is active.
  void DetachRuns() { Runs_ = nullptr; }
  int RunState() const;
  int CurrentTypeIndex() const;
  // The type Undo brings back; nullptr when there is none.
  const TJunkFileObj* UndoType() const { return UndoType_.get(); }
  // Copies of the rows' types, first to last.
  TJunkList ListRows();
  // The enabling of the commands for the list as it is now.
  TCommandStates CommandStates();

  // ---- Life cycle ------------------------------------------------------------------------
  // Whether the Test mode key exists; an error is shown and counts as no.
  bool TestModeStored();
  // Fills the list at start-up (the recovery question, the list file or the built-in types);
  // an error of the list file is shown after the rows that were read.
  void LoadList();
  // The window became active: unless a run holds the list, the Recycle Bin types are
  // unchecked when the bin cannot be used and the first row is selected.
  void Activated();
  // The window is closing: a run is stopped first, then the list is written. False when the
  // list could not be written and the user chose to stay.
  bool Close();
  // Stores the Test mode box as the key; false (the error shown) when it cannot be stored.
  bool StoreTestMode(bool Checked);

  // ---- Rows ------------------------------------------------------------------------------
  // Appends a row for Type. With Handling the row starts unchecked and its mark is then set
  // as a click would set it, so that a type the Recycle Bin cannot serve is refused; without,
  // the type is attached after its mark is set.
  void AppendRow(std::unique_ptr<TJunkFileObj> Type, bool Handling);
  // Appends the type after the duplicate questions; a type the user keeps out is released.
  void AddType(std::unique_ptr<TJunkFileObj> Type);
  // The user (or the program) changed a row's mark.
  void CheckMarkChanged(int Row);
  // The selection changed. During a run it is put back on the type being processed (false);
  // otherwise true: the window brings its commands up to date.
  bool SelectionChanged();
  // The user finished editing a row's caption with Text. True when the type took the name;
  // an empty text puts the name back.
  bool RenameRow(int Row, const std::string& Text);
  // The Recycle Bin check; an error of the check itself is shown and counts as usable.
  bool RecycleBinUnusable();
  // Writes the recovery copy after a list command; a failure is shown, the change stays.
  void SaveRecovery();

  // ---- Commands --------------------------------------------------------------------------
  // Each does nothing while a run is active or when it has nothing to act on.
  void aAddExecute(const TTypeEdit& Edit);
  void aEditExecute(const TTypeEdit& Edit);
  void aRemExecute();
  void aUndoExecute();
  void aPropsExecute(const std::function<void(const TJunkFileObj& Type)>& Show);
  void aDefaultsExecute(const TDefaultChoice& Choose);
  void aUpExecute() { MoveSelected(true); }
  void aDnExecute() { MoveSelected(false); }
  // Tag 1 checks every row, 0 clears every mark.
  void aCheckAllExecute(int Tag);
  // Sets the clean-up method Tag for every type; an error is shown.
  void mnuMethodExecute(int Tag);

 private:
  void MoveSelected(bool Up);

  IMainView& View_;
  IPlatform& Platform_;
  TProgramFiles Files_;
  TRecycleBinCheck& BinCheck_;
  TRunController* Runs_;
  std::unique_ptr<TJunkFileObj> UndoType_;
  bool Reselecting_ = false;
};

}  // namespace tidro
