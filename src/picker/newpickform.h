// The folder picker: a checkable tree of the local fixed drives and their folders that edits
// the folder set of a junk file type.
//
// Use (one picker per Change command):
//
//   TNewPickForm Picker(Platform, Drives, Files.IniFileName, Dialogs, this);
//   Picker.SetFolders(Type.Folders);            // before the window is shown
//   if (Picker.exec() == QDialog::Accepted)
//     Picker.GetFolders(Type.Folders);          // the set the tree expresses
//
// The folder set is an ordered list of (path, subfolder mode) entries, or the single entry
// "Local drives (...)" for all local fixed drives (an empty list means the same on the way
// in). The paths handed back are folder paths with a final backslash ("C:\Windows\Temp\",
// "C:\"); paths loaded may lack it. OK is enabled only while the tree selects some folder.
//
// The window's placement, size included, is kept in the settings file under "NewPickForm";
// the legend's position under "LegendForm".
#pragma once

#include <QDialog>
#include <QHash>
#include <memory>
#include <string>

#include "junktypes/foldertree.h"
#include "picker/pickimages.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tidro {

class IDialogs;
class IPlatform;
class TDrives;
class TLegendForm;

class TNewPickForm : public QDialog {
  Q_OBJECT

 public:
  // IniPath: the host path of the program's settings file. Lists the fixed drives of Drives
  // and tests each for subfolders; nothing else is read until the user opens a folder.
  // Dialogs shows the errors of the settings file.
  TNewPickForm(IPlatform& Platform, TDrives& Drives, const std::string& IniPath, IDialogs& Dialogs,
               QWidget* Parent = nullptr);
  // Stores the window's placement (an error shows in the standard error box); the legend
  // goes with the picker.
  ~TNewPickForm() override;

  // Loads a folder set into the tree (call after creation, before the window is shown).
  void SetFolders(const TFolderList& Folders);
  // Empties Folders and fills it with the folder set the tree expresses (after OK).
  void GetFolders(TFolderList& Folders) const;

  // The marks behind the tree.
  TFolderTree& Tree() { return Tree_; }
  TLegendForm* Legend() const { return Legend_; }
  const TPickImages& Images() const { return Images_; }
  // The node of a tree item, and the item of a loaded node.
  TFolderNode* NodeOf(const QTreeWidgetItem* Item) const;
  QTreeWidgetItem* ItemOf(const TFolderNode& Node) const;
  // The selected node; nullptr when nothing is selected.
  TFolderNode* SelectedNode() const;
  // True when the point (viewport coordinates of tvDirSel) lies on a node's check box.
  bool OnStateIcon(const QPoint& Pos) const;
  // Recomputes the enabled and checked states of the commands (also done whenever the
  // event loop falls idle).
  void UpdateActions();

  QLabel* pnlFullPath = nullptr;
  QTreeWidget* tvDirSel = nullptr;
  QMenu* pmDirSel = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* aAllSubs = nullptr;
  QAction* aNoSubs = nullptr;
  QAction* aExistSubs = nullptr;
  QAction* aFolder = nullptr;
  QAction* aLegend = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void CreateActions();
  void CreateControls();
  // Brings the items in line with the nodes: pictures, expand buttons, new children and
  // expanded states; then OK.
  void SyncTree();
  void SyncItem(QTreeWidgetItem* Item, TFolderNode& Node);
  void ItemExpanded(QTreeWidgetItem* Item);
  void ItemCollapsed(QTreeWidgetItem* Item);
  void SelectionChanged();
  // Runs a change on the selected node and shows its result.
  void ActOnSelected(void (TNewPickForm::*Change)(TFolderNode&));
  void DoAllSubs(TFolderNode& Node);
  void DoNoSubs(TFolderNode& Node);
  void DoExistSubs(TFolderNode& Node);
  void DoFolder(TFolderNode& Node);
  void LegendExecute();
  bool TreeMouse(QMouseEvent* Event);
  bool TreeKey(QKeyEvent* Event);

  IPlatform& Platform_;
  std::string IniPath_;
  IDialogs& Dialogs_;
  TPickImages Images_;
  TFolderTree Tree_;
  TLegendForm* Legend_ = nullptr;
  QHash<const TFolderNode*, QTreeWidgetItem*> Items_;
  bool OverStateIcon_ = false;
  bool Syncing_ = false;
};

}  // namespace tidro
