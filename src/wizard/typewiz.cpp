/*
 * Runs a six-page modal wizard that edits one junk file type and can count the files it matches.
 * LoadJunkType turns a type into control values, the controls hold the edits, and GetJunkType
 * builds a new type from them into Held_. UpdateButtons and UpdateListActions derive what is
 * enabled from the controls, so a handler that changes a list or value calls them. The summary
 * page rebuilds Held_, and the counts page then searches with it on a worker thread that writes
 * the list file. The wizard must outlive that worker, so reject and the destructor both wait for
 * it.
 */
#include "wizard/typewiz.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/accessibility.h"
#include "forms/foundform.h"
#include "forms/helpform.h"
#include "forms/richtextsink.h"
#include "junktypes/describe.h"
#include "junktypes/drives.h"
#include "junktypes/typechoices.h"
#include "picker/newpickform.h"
#include "util/datetime.h"
#include "util/stopevent.h"
#include "util/textutil.h"
#include "wizard/hintpanel.h"
#include "wizard/nameform.h"
#include "wizard/restrictioneditor.h"
#include "wizard/specform.h"
#include "wizard/wizimages.h"
#include "wizard/wizutil.h"

namespace tidro {

namespace {

// The same name goes to LoadFormPlacement in the constructor and to SaveFormPlacement in the
// destructor; if the two differed, the placement stored by one run would not be the one loaded by
// the next.
constexpr const char* kObjectName = "TypeWiz";
// Column 0 of a folder row keeps its selection mode as an integer under this role. AddDirRow
// writes it, and GetJunkType and aDirChangeExecute read it back, so none of them has to parse the
// text shown in column 1.
constexpr int kModeRole = Qt::UserRole;

// The owner becomes the Qt parent and deletes the action. An "&" in the caption marks the letter
// after it as the access key, so "Chan&ge" answers to G.
QAction* MakeAction(QObject* Owner, const char* Name, const char* Caption, const char* Hint) {
  auto* action = new QAction(QString::fromUtf8(Caption), Owner);
  action->setObjectName(QString::fromUtf8(Name));
  action->setStatusTip(QString::fromUtf8(Hint));
  return action;
}

QPushButton* ActionButton(QWidget* Parent, const char* Name, QAction* Action) {
  auto* button = new QPushButton(Parent);
  button->setObjectName(QString::fromUtf8(Name));
  // A focused button takes Return; elsewhere Return goes to the default button.
  button->setAutoDefault(true);
  LinkButton(button, Action);
  return button;
}

QLabel* CountLabel(QWidget* Parent, const char* Name, bool Bold) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QString::fromUtf8(Name));
  // Shown as typed: "&" is no accelerator here.
  label->setTextFormat(Qt::PlainText);
  // The bold font is built from scratch, so the form's scale has to be applied by hand: a scale of
  // 1.5 gives 10 * 1.5 = 15 points.
  if (Bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10 * FormScale());
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QString LabelText(const std::string& Text) {
  return MessageText(Text);
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------

TTypeWiz::TTypeWiz(QWidget* Owner, const TAppContext& Context, TSearchEnv& Env)
    : QDialog(Owner),
      ExecDialog([](QDialog* Dialog) { return Dialog->exec(); }),
      Context_(Context),
      Env_(Env) {
  setObjectName(QString::fromUtf8(kObjectName));
  setWindowTitle(QStringLiteral("Junk file type wizard"));
  setFont(FormFont());
  setSizeGripEnabled(false);
  setMinimumSize(Px(445, 330));

  // The actions come before the pages and the button bar, because ActionButton links each of its
  // buttons to an action that must already exist.
  CreateActions();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  nbWizard = new QStackedWidget(this);
  nbWizard->setObjectName(QStringLiteral("nbWizard"));
  // The order of these calls gives the page indexes. Page() returns such an index and it is
  // compared with wpName, wpSummary and wpCounts, so a page that is added or moved needs the
  // constants changed with it.
  nbWizard->addWidget(CreateNamePage());
  nbWizard->addWidget(CreateDirsPage());
  nbWizard->addWidget(CreateDeletesPage());
  nbWizard->addWidget(CreateProtectsPage());
  nbWizard->addWidget(CreateSummaryPage());
  nbWizard->addWidget(CreateCountsPage());
  layout->addWidget(nbWizard, 1);
  CreateButtonBar();
  layout->addWidget(pnlButtons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setAccessibleName(QStringLiteral("Status bar"));
  StatusBar1->setSizeGripEnabled(true);
  layout->addWidget(StatusBar1);

  // 1. No held type; page 0.
  nbWizard->setCurrentIndex(wpName);
  // 2. The date words in the comparison list.
  rbDate->setChecked(true);
  // This runs the editor's handler, which ends by emitting Changed, and that leads to
  // UpdateButtons. Hence it comes after CreateButtonBar: UpdateButtons touches btnFinish, which
  // does not exist earlier.
  rbDateClick(0);
  // 3. Placement, size included.
  resize(Px(520, 420));
  // The starting size is set before the placement is loaded; in the reverse order it would
  // overwrite a size that was loaded.
  LoadFormPlacement(this, Context_, kObjectName, true);
  // 4. The all-drives row text.
  LocalDrivesText_ = LocalDrivesRowText(Env_.Drives.ListFixedDrives(":", ","));
  // 5. Both date pickers on today's date.
  const TCivilTime now = Context_.Platform.Now();
  pnlRestrict->SetPickerDays(now.Year, now.Month, now.Day);
  // 6. The count list file beside the program.
  CountListFileName_ = Context_.Files.CountListFileName;
  UpdateListActions();
}

void TTypeWiz::CreateActions() {
  aDirChange = MakeAction(this, "aDirChange", "Chan&ge",
                          "Choose which folders to search using a checkable folder tree");
  adirClear =
      MakeAction(this, "adirClear", "&Clear", "Clear the folder list:search all local fixed disks");
  aDelAdd = MakeAction(this, "aDelAdd", "&Add", "Add a file specification to be processed");
  aDelEdit = MakeAction(this, "aDelEdit", "&Edit", "Edit the selected file specification");
  adelRem = MakeAction(this, "adelRem", "&Remove", "Remove the selected file specification");
  adelClear = MakeAction(this, "adelClear", "&Clear", "Clear the list of file specifications");
  aproAdd = MakeAction(this, "aproAdd", "&Add", "Add a new file specification to be protected");
  aProEdit = MakeAction(this, "aProEdit", "&Edit", "Edit the selected file specification");
  aproRem = MakeAction(this, "aproRem", "&Remove", "Remove the selected file specification");
  aproClear = MakeAction(this, "aproClear", "&Clear",
                         "Clear the list of file specifications to be protected");
  aHelp = MakeAction(this, "aHelp", "&Help", "Activate the Help system");
  aBack = MakeAction(this, "aBack", "< &Back", "Go back to the previous step");
  aNext = MakeAction(this, "aNext", "&Next >", "Proceed to the next step");

  connect(aDirChange, &QAction::triggered, this, &TTypeWiz::aDirChangeExecute);
  connect(adirClear, &QAction::triggered, this, &TTypeWiz::adirClearExecute);
  // The lambdas capture the wizard and read lbDels or lbProts when the action is triggered. That
  // is why they can be connected here, before the pages have created the two lists.
  connect(aDelAdd, &QAction::triggered, this, [this] { EditSpec(lbDels, false, true); });
  connect(aDelEdit, &QAction::triggered, this, [this] { EditSpec(lbDels, false, false); });
  connect(adelRem, &QAction::triggered, this, [this] { RemoveSpec(lbDels); });
  connect(adelClear, &QAction::triggered, this, [this] {
    // The number of specifications to process is one of the inputs of WizardButtons, so emptying
    // this list has to recompute the navigation buttons as well as the list actions.
    lbDels->clear();
    UpdateListActions();
    UpdateButtons();
  });
  connect(aproAdd, &QAction::triggered, this, [this] { EditSpec(lbProts, true, true); });
  connect(aProEdit, &QAction::triggered, this, [this] { EditSpec(lbProts, true, false); });
  connect(aproRem, &QAction::triggered, this, [this] { RemoveSpec(lbProts); });
  connect(aproClear, &QAction::triggered, this, [this] {
    // The protected specifications are no input of WizardButtons, so the list actions alone are
    // refreshed here.
    lbProts->clear();
    UpdateListActions();
  });
  connect(aHelp, &QAction::triggered, this,
          [this] { THelpForm::ShowHelp(Context_.Files.HelpFileName, HelpContext()); });
  connect(aBack, &QAction::triggered, this, [this] {
    // The range test keeps the index valid even if the action is triggered on the first page; Next
    // has the matching test for the last one.
    if (Page() > wpName) SetPage(Page() - 1);
  });
  connect(aNext, &QAction::triggered, this, [this] {
    if (Page() < wpCounts) SetPage(Page() + 1);
  });
}

QWidget* TTypeWiz::CreateNamePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsName"));
  auto* layout = new QVBoxLayout(page);
  auto* nameLabel = new QLabel(QStringLiteral("Name for this junk file type:"), page);
  layout->addWidget(nameLabel);
  ebName = new QLineEdit(page);
  NameControl(ebName, nameLabel->text(), nameLabel);
  ebName->setObjectName(QStringLiteral("ebName"));
  ebName->setMaxLength(kWizNameMaxLength);
  ebName->setStatusTip(QStringLiteral("Enter a descriptive name"));
  layout->addWidget(ebName);
  cbEnabled = new QCheckBox(QStringLiteral("&Enable"), page);
  cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
  cbEnabled->setStatusTip(QStringLiteral(
      "Only enabled types will be cleaned up - this corresponds to check box in main form"));
  layout->addWidget(cbEnabled);
  gbMethod = new QGroupBox(QStringLiteral("Clean-up method"), page);
  gbMethod->setObjectName(QStringLiteral("gbMethod"));
  auto* methods = new QVBoxLayout(gbMethod);
  rbRecycle = new QRadioButton(QStringLiteral("Send to Recycle Bin"), gbMethod);
  rbRecycle->setObjectName(QStringLiteral("rbRecycle"));
  rbRecycle->setStatusTip(
      QStringLiteral("Send removed files to Recycle Bin. Can restore by opening Recycle Bin"));
  // The three buttons share one parent and so exclude each other. LoadJunkType relies on this
  // initial choice: with an unusable Recycle Bin it reads rbRecycle before it has set the type's
  // own method.
  rbRecycle->setChecked(true);
  rbBackup = new QRadioButton(QStringLiteral("Move to holding folder"), gbMethod);
  rbBackup->setObjectName(QStringLiteral("rbBackup"));
  rbBackup->setStatusTip(QStringLiteral(
      "Move removed files to the holding folder Tidro$$$.$$$ at the root of their drive. "
      "Restore: move them back."));
  rbDelete = new QRadioButton(QStringLiteral("Delete permanently"), gbMethod);
  rbDelete->setObjectName(QStringLiteral("rbDelete"));
  rbDelete->setStatusTip(QStringLiteral("Delete files permanently. Speed: Fast. Restore: none."));
  methods->addWidget(rbRecycle);
  methods->addWidget(rbBackup);
  methods->addWidget(rbDelete);
  layout->addWidget(gbMethod);
  layout->addStretch();
  connect(ebName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  // The clicked signal comes from the user, not from setChecked, so LoadJunkType calls MethodClick
  // itself. rbRecycle needs no connection: while it is disabled it cannot be clicked, and while it
  // is enabled cbEnabled was not turned off.
  connect(rbBackup, &QRadioButton::clicked, this, &TTypeWiz::MethodClick);
  connect(rbDelete, &QRadioButton::clicked, this, &TTypeWiz::MethodClick);
  return page;
}

QWidget* TTypeWiz::CreateDirsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsDirs"));
  auto* layout = new QVBoxLayout(page);
  auto* dirsLabel = new QLabel(QStringLiteral("Choose folders to search"), page);
  layout->addWidget(dirsLabel);
  lvDirs = new QTreeWidget(page);
  NameControl(lvDirs, QStringLiteral("Folders to search"), dirsLabel);
  lvDirs->setObjectName(QStringLiteral("lvDirs"));
  lvDirs->setColumnCount(2);
  lvDirs->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Selection")});
  lvDirs->setRootIsDecorated(false);
  lvDirs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvDirs->setIconSize(QSize(16, 16));
  lvDirs->setStatusTip(QStringLiteral("To change the selected folders, click Change below"));
  // The last section must not stretch, or Qt would ignore the fixed width that showEvent gives the
  // Selection column. The folder column takes up the remaining width instead.
  lvDirs->header()->setStretchLastSection(false);
  lvDirs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvDirs->header()->setSectionResizeMode(1, QHeaderView::Fixed);

  layout->addWidget(lvDirs, 1);
  pnlDirButtons = new THintPanel(page);
  pnlDirButtons->setObjectName(QStringLiteral("pnlDirButtons"));
  auto* buttons = new QHBoxLayout(pnlDirButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  btnDirChange = ActionButton(pnlDirButtons, "btnDirChange", aDirChange);
  btnDirClear = ActionButton(pnlDirButtons, "btnDirClear", adirClear);
  buttons->addWidget(btnDirChange);
  buttons->addWidget(btnDirClear);
  buttons->addStretch();
  layout->addWidget(pnlDirButtons);
  return page;
}

QWidget* TTypeWiz::CreateDeletesPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsDeletes"));
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  pnlDelButtons = new THintPanel(page);
  pnlDelButtons->setObjectName(QStringLiteral("pnlDelButtons"));
  auto* column = new QVBoxLayout(pnlDelButtons);
  column->setContentsMargins(0, 0, 0, 0);
  btnDelAdd = ActionButton(pnlDelButtons, "btnDelAdd", aDelAdd);
  btnDelEdit = ActionButton(pnlDelButtons, "btnDelEdit", aDelEdit);
  btnDelRem = ActionButton(pnlDelButtons, "btnDelRem", adelRem);
  btnDelClear = ActionButton(pnlDelButtons, "btnDelClear", adelClear);
  for (QPushButton* b : {btnDelAdd, btnDelEdit, btnDelRem, btnDelClear})
    column->addWidget(b);
  column->addStretch();
  top->addWidget(pnlDelButtons);
  auto* right = new QVBoxLayout;
  auto* delsLabel =
      new QLabel(QStringLiteral(" Search and process these file specifications"), page);
  delsLabel->setWordWrap(true);  // a narrow window or a large font wraps it
  right->addWidget(delsLabel);
  lbDels = new QListWidget(page);
  lbDels->setObjectName(QStringLiteral("lbDels"));
  NameControl(lbDels, QStringLiteral("File specifications to process"), delsLabel);
  right->addWidget(lbDels, 1);
  top->addLayout(right, 1);
  layout->addLayout(top, 1);
  pnlRestrict = new TRestrictionEditor(page);
  layout->addWidget(pnlRestrict);
  // Connected after the editor is built, so nothing emitted during its construction arrives here.
  // From now on a Changed reaches UpdateButtons, except while LoadJunkType is at work.
  connect(pnlRestrict, &TRestrictionEditor::Changed, this, &TTypeWiz::RestrictionChanged);
  // These members are second pointers to the editor's own controls, not copies of them. They are
  // valid as long as pnlRestrict is, and a control added to the editor is reached through the
  // wizard only if it is assigned here too.
  ckRstDate = pnlRestrict->ckRstDate;
  rbDate = pnlRestrict->rbDate;
  rbAge = pnlRestrict->rbAge;
  cbDateType = pnlRestrict->cbDateType;
  dpDateDat1 = pnlRestrict->dpDateDat1;
  dpDateDat2 = pnlRestrict->dpDateDat2;
  cbAgeDat1 = pnlRestrict->cbAgeDat1;
  cbAgeDat2 = pnlRestrict->cbAgeDat2;
  lblDateAnd = pnlRestrict->lblDateAnd;
  ckRstSize = pnlRestrict->ckRstSize;
  cbSizeType = pnlRestrict->cbSizeType;
  ebSizeDat1 = pnlRestrict->ebSizeDat1;
  ebSizeDat2 = pnlRestrict->ebSizeDat2;
  cbSizeUnits = pnlRestrict->cbSizeUnits;
  lblSizeAnd = pnlRestrict->lblSizeAnd;
  connect(lbDels, &QListWidget::itemSelectionChanged, this, &TTypeWiz::UpdateListActions);
  // The double click goes through the action, so it takes the same path as the Edit button and
  // ends in EditSpec with the same arguments.
  connect(lbDels, &QListWidget::itemDoubleClicked, this, [this] { aDelEdit->trigger(); });
  return page;
}

QWidget* TTypeWiz::CreateProtectsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsProtects"));
  auto* layout = new QHBoxLayout(page);
  pnlProtButtons = new THintPanel(page);
  pnlProtButtons->setObjectName(QStringLiteral("pnlProtButtons"));
  auto* column = new QVBoxLayout(pnlProtButtons);
  column->setContentsMargins(0, 0, 0, 0);
  btnProAdd = ActionButton(pnlProtButtons, "btnProAdd", aproAdd);
  btnProEdit = ActionButton(pnlProtButtons, "btnProEdit", aProEdit);
  btnProRem = ActionButton(pnlProtButtons, "btnProRem", aproRem);
  btnProClear = ActionButton(pnlProtButtons, "btnProClear", aproClear);
  for (QPushButton* b : {btnProAdd, btnProEdit, btnProRem, btnProClear})
    column->addWidget(b);
  column->addStretch();
  layout->addWidget(pnlProtButtons);
  auto* right = new QVBoxLayout;
  auto* protsLabel = new QLabel(
      QStringLiteral(" Protect files matching these file specifications from deletion"), page);
  protsLabel->setWordWrap(true);  // a narrow window or a large font wraps it
  right->addWidget(protsLabel);
  lbProts = new QListWidget(page);
  lbProts->setObjectName(QStringLiteral("lbProts"));
  NameControl(lbProts, QStringLiteral("File specifications to protect"), protsLabel);
  right->addWidget(lbProts, 1);
  layout->addLayout(right, 1);
  connect(lbProts, &QListWidget::itemSelectionChanged, this, &TTypeWiz::UpdateListActions);
  connect(lbProts, &QListWidget::itemDoubleClicked, this, [this] { aProEdit->trigger(); });
  return page;
}

QWidget* TTypeWiz::CreateSummaryPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsSummary"));
  auto* layout = new QVBoxLayout(page);
  reProps = new QTextEdit(page);
  reProps->setObjectName(QStringLiteral("reProps"));
  NameControl(reProps, QStringLiteral("Summary of the junk file type"));
  reProps->setReadOnly(true);
  reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(reProps);
  return page;
}

QWidget* TTypeWiz::CreateCountsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsCounts"));
  auto* layout = new QVBoxLayout(page);
  lblTypCount = CountLabel(page, "lblTypCount", true);
  lblTypDirs = CountLabel(page, "lblTypDirs", false);
  lblTypDels = CountLabel(page, "lblTypDels", false);
  lblTypRes = CountLabel(page, "lblTypRes", false);
  lblTypProts = CountLabel(page, "lblTypProts", false);
  lblTypActual = CountLabel(page, "lblTypActual", true);
  lblTypSize = CountLabel(page, "lblTypSize", true);
  // The lines carry their own blank lines: no space between them, so that all of them fit
  // the smallest window.
  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  for (QLabel* l :
       {lblTypCount, lblTypDirs, lblTypDels, lblTypRes, lblTypProts, lblTypActual, lblTypSize})
    lines->addWidget(l);
  layout->addLayout(lines);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  btnStop = new QPushButton(QStringLiteral("&Stop"), page);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setAutoDefault(true);
  btnStop->setStatusTip(QStringLiteral("Stop counting the files matching this junk file type"));
  btnView = new QPushButton(QStringLiteral("&View file list"), page);
  btnView->setObjectName(QStringLiteral("btnView"));
  btnView->setAutoDefault(true);
  btnView->setStatusTip(QStringLiteral("Display list of found files"));
  // There is no list to view yet. CountDone enables the button once a count has matched something,
  // and StartCount disables it again for the next count.
  btnView->setEnabled(false);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnView);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(btnStop, &QPushButton::clicked, this, &TTypeWiz::btnStopClick);
  connect(btnView, &QPushButton::clicked, this, &TTypeWiz::btnViewClick);
  return page;
}

void TTypeWiz::CreateButtonBar() {
  pnlButtons = new THintPanel(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  auto* bar = new QHBoxLayout(pnlButtons);
  // Five buttons side by side fit the smallest window.
  bar->setContentsMargins(Px(6), Px(4), Px(6), Px(4));
  bar->setSpacing(Px(4));
  btnHelp = ActionButton(pnlButtons, "btnHelp", aHelp);
  btnBack = ActionButton(pnlButtons, "btnBack", aBack);
  btnNext = ActionButton(pnlButtons, "btnNext", aNext);
  btnNext->setDefault(true);
  // Finish and Cancel have no action behind them, unlike the other three buttons of the bar. Code
  // that enables them therefore works on the button itself, where Back and Next are set through
  // aBack and aNext.
  btnFinish = new QPushButton(QStringLiteral("&Finish"), pnlButtons);
  btnFinish->setObjectName(QStringLiteral("btnFinish"));
  btnFinish->setAutoDefault(true);
  btnFinish->setStatusTip(QStringLiteral("Quit the wizard and accept this file type"));
  btnFinish->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlButtons);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(true);
  btnCancel->setStatusTip(QStringLiteral("Quit without adding or editing this junk file type"));
  bar->addWidget(btnHelp);
  bar->addStretch();
  bar->addWidget(btnBack);
  bar->addWidget(btnNext);
  bar->addSpacing(8);
  bar->addWidget(btnFinish);
  bar->addWidget(btnCancel);
  connect(btnFinish, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel goes to the wizard's own reject, which ends a running count before the dialog closes.
  connect(btnCancel, &QPushButton::clicked, this, &TTypeWiz::reject);
}

// ---- Destruction ------------------------------------------------------------------------

TTypeWiz::~TTypeWiz() {
  // This has to come first. The worker's callbacks hold a pointer to the wizard and use CountList_
  // and the labels, and the search was started with Held_ and StopEvent_, so nothing may be taken
  // down while it still runs.
  StopAndWaitForCount();
  try {
    // Saving can throw, and an exception that left the destructor would end the program, so it is
    // shown to the user and the rest of the cleanup goes on.
    SaveFormPlacement(this, Context_, kObjectName, true);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
  Held_.reset();
  // The list file lives only as long as the wizard. It is deleted after the wait above, by which
  // time CountTerminated has closed it.
  Context_.Platform.DeleteHostFile(CountListFileName_);
}

// ---- Loading and building a type ----------------------------------------------------------

void TTypeWiz::LoadJunkType(const TJunkFileObj& JunkType, bool RecycleBinUnusable) {
  const TCivilTime now = Context_.Platform.Now();
  const TTypeChoices c =
      ChoicesFromType(JunkType, EncodeDate(now.Year, now.Month, now.Day), LocalDrivesText_);
  // While this is above zero RestrictionChanged does nothing. LoadPanel runs the editor's handlers
  // after each value, and without the counter the buttons would be recomputed many times from a
  // half-filled panel.
  ++Loading_;
  // 1. A Recycle Bin that cannot be used: the method cannot be chosen, and a type using it
  //    cannot be enabled.
  if (RecycleBinUnusable) {
    rbRecycle->setEnabled(false);
    // On a new wizard rbRecycle is still checked here, so the box is disabled at first. If the
    // type uses another method, the call of MethodClick below enables it again; if it uses the
    // Recycle Bin, the box stays disabled.
    cbEnabled->setEnabled(!rbRecycle->isChecked());
  }
  // 2.
  ebName->setText(Q(c.Name));
  cbEnabled->setChecked(c.Enabled);
  // 3.
  QRadioButton* method = c.Method == cmHoldingFolder ? rbBackup
                         : c.Method == cmDelete      ? rbDelete
                                                     : rbRecycle;
  method->setChecked(true);
  // setChecked emits no clicked signal, so the handler is called by hand. It is skipped for the
  // Recycle Bin, because it would undo the disabling done in step 1.
  if (c.Method != cmRecycleBin) MethodClick();
  // 4. and 10. The all-drives row the core stands in for no folders is the wizard's own.
  lvDirs->clear();
  // Without this test the row would be added through AddDirRow with a selection text, unlike the
  // one that adirClearExecute adds.
  if (NamesNoFolder(JunkType))
    AddAllDrivesRow();
  else
    for (const FolderEntry& row : c.FolderRows)
      AddDirRow(row.Path, row.Mode, true);
  // 5.
  lbDels->clear();
  for (const std::string& spec : c.DeleteSpecs)
    lbDels->addItem(Q(spec));
  lbProts->clear();
  for (const std::string& spec : c.ProtectSpecs)
    lbProts->addItem(Q(spec));
  // 6. to 8. The age restriction wins when both are set.
  pnlRestrict->LoadPanel(c.Panel);
  // The counter goes down before PageChanged, which now computes the buttons once from the
  // complete set of values.
  --Loading_;
  // 9.
  PageChanged();
  UpdateListActions();
}

// Reads all pages and replaces Held_ with a new type. The wizard keeps ownership: the returned
// pointer ends with the next call or with the wizard, so a caller that needs the type longer
// copies it, as EditJunkType does.
TJunkFileObj* TTypeWiz::GetJunkType() {
  TTypeChoices c;
  c.Name = S(ebName->text());
  c.Enabled = cbEnabled->isChecked();
  // One of the three buttons is always checked, so the holding folder is what remains when the
  // other two are not.
  c.Method = rbRecycle->isChecked()  ? cmRecycleBin
             : rbDelete->isChecked() ? cmDelete
                                     : cmHoldingFolder;
  for (int i = 0; i < lvDirs->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lvDirs->topLevelItem(i);
    // The row of all local drives is passed on like any other, with its text as the path;
    // aDirChangeExecute, in contrast, leaves it out.
    c.FolderRows.push_back({S(row->text(0)), row->data(0, kModeRole).toInt()});
  }
  for (int i = 0; i < lbDels->count(); ++i)
    c.DeleteSpecs.push_back(S(lbDels->item(i)->text()));
  for (int i = 0; i < lbProts->count(); ++i)
    c.ProtectSpecs.push_back(S(lbProts->item(i)->text()));
  c.Panel = PanelState();
  Held_ = TypeFromChoices(c);
  return Held_.get();
}

TRestrictionPanel TTypeWiz::PanelState() const {
  return pnlRestrict->PanelState();
}

// ---- Navigation ---------------------------------------------------------------------------

int TTypeWiz::Page() const {
  return nbWizard->currentIndex();
}

bool TTypeWiz::RestrictionsValid(bool DeletesPageShown) const {
  return pnlRestrict->RestrictionsValid(DeletesPageShown);
}

void TTypeWiz::UpdateButtons() {
  // Finish asks for complete restrictions on every page (see WizardButtons).
  const TWizButtons b =
      WizardButtons(Page(), !ebName->text().isEmpty(), RestrictionsValid(true), lbDels->count());
  aBack->setEnabled(b.Back);
  aNext->setEnabled(b.Next);
  btnFinish->setEnabled(b.Finish);
}

void TTypeWiz::SetPage(int Page) {
  nbWizard->setCurrentIndex(Page);
  PageChanged();
}

void TTypeWiz::PageChanged() {
  // The buttons are computed before the page's own work. If StartCount fails at once, it ends in
  // CountEnded, whose button states must be the last ones set.
  UpdateButtons();
  UpdateListActions();
  if (Page() == wpSummary) {
    // Coming back from the counts page, Finish is still the default button that StartCount made
    // it; this gives Return back to Next.
    btnNext->setDefault(true);
    btnFinish->setDefault(false);
    // The result is used through Held_. Next moves one page at a time, so the counts page is
    // entered through this one and searches with exactly the type described here.
    GetJunkType();
    TTextEditSink sink(reProps);
    Describe(*Held_, sink, LocalDrivesText_, Context_.Platform.Locale().DateSeparator);
  } else if (Page() == wpCounts) {
    // Each arrival on the counts page starts a new count, also after going back and forward again
    // without a change.
    StartCount();
  }
}

bool TTypeWiz::IsLocalDrivesRow(const QTreeWidgetItem* Row) {
  // The qualified name reaches the free function that compares the text. Without it the compiler
  // would find this method first, which takes a row and not a string. A null row gives false.
  return Row && tidro::IsLocalDrivesRow(S(Row->text(0)));
}

void TTypeWiz::UpdateListActions() {
  const int rows = lvDirs->topLevelItemCount();
  // Clearing means going back to all local drives, so it is offered only when the first row is
  // something else. A list with the single all-drives row disables it, a list starting with a
  // folder such as C:\Temp enables it, and an empty list stops at the first test.
  adirClear->setEnabled(rows > 0 && !IsLocalDrivesRow(lvDirs->topLevelItem(0)));
  // A list can have a current row that is not selected, so both are tested. Two specifications
  // with none selected give SpecListActions(false, 2). EditSpec and RemoveSpec test the same two
  // conditions before they act.
  const TSpecListActions del = SpecListActions(
      lbDels->currentRow() >= 0 && !lbDels->selectedItems().isEmpty(), lbDels->count());
  aDelEdit->setEnabled(del.Edit);
  adelRem->setEnabled(del.Remove);
  adelClear->setEnabled(del.Clear);
  const TSpecListActions prot = SpecListActions(
      lbProts->currentRow() >= 0 && !lbProts->selectedItems().isEmpty(), lbProts->count());
  aProEdit->setEnabled(prot.Edit);
  aproRem->setEnabled(prot.Remove);
  aproClear->setEnabled(prot.Clear);
}

bool TTypeWiz::event(QEvent* Event) {
  // The hint of the control under the pointer goes to the status bar.
  if (Event->type() == QEvent::StatusTip) {
    StatusBar1->showMessage(static_cast<QStatusTipEvent*>(Event)->tip());
    return true;
  }
  return QDialog::event(Event);
}

void TTypeWiz::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The Selection column shows its longest text whole in the font the list has now.
  const QFontMetrics metrics = lvDirs->fontMetrics();
  // The width starts from the heading and grows to the widest mode text. With a heading of 60
  // pixels and a longest text of 130, the column becomes 130 + Px(16) wide.
  int selectionWidth = metrics.horizontalAdvance(QStringLiteral("Selection"));
  for (int mode : {smFolderAndSubfolders, smFolderOnly, smSubfoldersOnly})
    selectionWidth = std::max(selectionWidth, metrics.horizontalAdvance(Q(SelectionText(mode))));
  lvDirs->header()->resizeSection(1, selectionWidth + Px(16));
  ebName->setFocus();
}

void TTypeWiz::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  if (Page() == wpSummary) reProps->viewport()->update();
}

void TTypeWiz::keyPressEvent(QKeyEvent* Event) {
  // Esc does what Cancel would do now: nothing while Cancel is disabled (during a count),
  // so that the user's edits are not lost.
  if (Event->matches(QKeySequence::Cancel) && !btnCancel->isEnabled()) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// QDialog's own close handling calls this virtual method, so Cancel, Esc and the close button of
// the window all pass through it. Accepting does not, and there the destructor does the waiting.
void TTypeWiz::reject() {
  // Closed by the window's own means while counting: the search ends first.
  StopAndWaitForCount();
  QDialog::reject();
}

// ---- Name page ----------------------------------------------------------------------------

void TTypeWiz::MethodClick() {
  // Called for the two methods that work without the Recycle Bin. Choosing one of them lifts the
  // disabling that LoadJunkType put on the box for an unusable bin.
  cbEnabled->setEnabled(true);
}

// ---- Directories page -----------------------------------------------------------------------

void TTypeWiz::AddDirRow(const std::string& Caption, int Mode, bool WithSelection) {
  // Giving the tree to the constructor appends the row and makes the tree its owner, so clearing
  // the tree deletes it.
  auto* row = new QTreeWidgetItem(lvDirs);
  row->setText(0, Q(Caption));
  row->setData(0, kModeRole, Mode);
  row->setIcon(0, WizFolderIcon(Mode));
  if (WithSelection) {
    row->setText(1, Q(SelectionText(Mode)));
  } else {
    // The row of all local drives shows its selection by its picture alone: a screen
    // reader reads the cell by this name instead of an empty one.
    row->setData(1, Qt::AccessibleTextRole, Q(SelectionText(Mode)));
  }
}

void TTypeWiz::AddAllDrivesRow() {
  // The row the wizard adds itself shows the first picture and no selection text.
  AddDirRow(LocalDrivesText_, smFolderAndSubfolders, false);
}

// No folders means all local drives, so the emptied list gets that row at once. UpdateListActions
// then finds it in first place and disables Clear.
void TTypeWiz::adirClearExecute() {
  lvDirs->clear();
  AddAllDrivesRow();
  UpdateListActions();
}

void TTypeWiz::aDirChangeExecute() {
  TNewPickForm picker(Env_.Platform, Env_.Drives, Context_.Files.IniFileName, Context_.Dialogs,
                      this);
  TFolderList folders;
  for (int i = 0; i < lvDirs->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lvDirs->topLevelItem(i);
    // This row holds a descriptive text and not a path the picker could check in its tree. If it
    // is the only row, the list stays empty and SetFolders is not called.
    if (IsLocalDrivesRow(row)) continue;
    folders.push_back({S(row->text(0)), row->data(0, kModeRole).toInt()});
  }
  if (!folders.empty()) picker.SetFolders(folders);
  // The tree has not been touched up to here, so cancelling the picker keeps the old rows.
  if (ExecDialog(&picker) != QDialog::Accepted) return;
  TFolderList chosen;
  picker.GetFolders(chosen);
  lvDirs->clear();
  for (const FolderEntry& entry : chosen)
    AddDirRow(entry.Path, entry.Mode, true);
  // The list is never empty.
  if (lvDirs->topLevelItemCount() == 0) AddAllDrivesRow();
  UpdateListActions();
}

// ---- Deletes and Protects pages ---------------------------------------------------------

void TTypeWiz::EditSpec(QListWidget* List, bool Protects, bool Add) {
  // With Add the current item is ignored and the dialog starts empty. Otherwise an item that is
  // both current and selected is needed, and a call without one does nothing. The pointer is used
  // again after the modal dialog to put the new text into the same row.
  QListWidgetItem* item = List->currentItem();
  if (!Add && (!item || !item->isSelected())) return;
  const std::string value = Add ? std::string() : S(item->text());
  std::string result;
  if (Protects) {
    TNameForm form(this, Context_);
    form.SetProtection(value);
    // Leaving here keeps the list as it was; it is changed only after the dialog has been
    // accepted.
    if (ExecDialog(&form) != QDialog::Accepted) return;
    result = form.Protection();
  } else {
    TSpecForm form(this, Context_);
    form.SetSpec(value);
    if (ExecDialog(&form) != QDialog::Accepted) return;
    result = form.Spec();
  }
  if (Add)
    List->addItem(Q(result));
  else
    item->setText(Q(result));
  UpdateListActions();
  // Only the list of specifications to process counts for Next and Finish, so the protected ones
  // skip this step.
  if (List == lbDels) UpdateButtons();
}

void TTypeWiz::RemoveSpec(QListWidget* List) {
  const int row = List->currentRow();
  if (row < 0 || !List->currentItem()->isSelected()) return;
  // takeItem removes the item from the list and hands over its ownership, so it has to be deleted
  // here.
  delete List->takeItem(row);
  // The count is read after the removal. Taking row 2 out of three rows asks for the successor
  // with row 2 and a count of 2, so the old index may already lie past the end. Qt can move the
  // current row by itself during a removal, which is why the row is set in both cases.
  const int next = SelectionAfterRemove(row, List->count());
  if (next >= 0)
    List->setCurrentRow(next);
  else
    List->setCurrentRow(-1);
  UpdateListActions();
  UpdateButtons();
}

// ---- Restriction panel ----------------------------------------------------------------------

void TTypeWiz::RestrictionChanged() {
  // A load in progress is skipped, because LoadJunkType recomputes everything once at its end.
  if (Loading_ == 0) UpdateButtons();
}

// This and the five methods after it pass the call on to the editor, which does the work and emits
// Changed. The buttons are therefore refreshed by RestrictionChanged and not here.
void TTypeWiz::ckRstDateClick() {
  pnlRestrict->ckRstDateClick();
}

void TTypeWiz::rbDateClick(int Value) {
  pnlRestrict->rbDateClick(Value);
}

void TTypeWiz::cbDateTypeChange() {
  pnlRestrict->cbDateTypeChange();
}

void TTypeWiz::ckRstSizeClick() {
  pnlRestrict->ckRstSizeClick();
}

void TTypeWiz::cbSizeTypeChange() {
  pnlRestrict->cbSizeTypeChange();
}

void TTypeWiz::ebSizeChange(QLineEdit* Box) {
  pnlRestrict->ebSizeChange(Box);
}

// ---- Counts page ----------------------------------------------------------------------------

void TTypeWiz::StartCount() {
  // 1. The counting state.
  btnStop->setEnabled(true);
  btnView->setEnabled(false);
  // Qt keeps override cursors on a stack, so each one set needs one restore. The flag makes sure
  // that a single cursor is pushed and that CountEnded takes off exactly that one.
  if (!BusyCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  BusyCursor_ = true;
  // With Cancel disabled, keyPressEvent also ignores Esc for the length of the count. CountEnded
  // enables both again.
  btnCancel->setEnabled(false);
  btnFinish->setDefault(true);
  btnNext->setDefault(false);
  // 2.
  lblTypCount->setText(LabelText(CountingTitle(Held_->Name)));
  lblTypDirs->setText(LabelText(kCountOneMoment));
  // Numbers of an earlier count must not stay: CountDone leaves these lines alone when nothing
  // matches, so they would otherwise be shown beside the new result.
  for (QLabel* l : {lblTypDels, lblTypRes, lblTypProts, lblTypActual, lblTypSize})
    l->clear();
  // 3. and 4.
  StopEvent_ = Env_.Platform.CreateStopEvent();
  try {
    // The file is opened before the search starts, because CountFile writes to it from the worker
    // thread as soon as a file matches.
    CountList_ = Context_.Platform.OpenOutFile(CountListFileName_, false);
  } catch (const std::exception& e) {
    // No search starts: the page leaves its counting state at once.
    Context_.Dialogs.ShowException(e.what());
    lblTypDirs->clear();
    // No worker was started, so CountTerminated will not run. What it would have cleaned up is
    // done here, and CountEnded brings the buttons and the cursor back.
    StopEvent_.reset();
    CountEnded();
    return;
  }
  // 5. The worker never searches the program's own folder.
  const std::string ownFolder = WalkFolderName(Context_.Platform, Context_.Files.ProgramFolder);
  // Both flags are set before the start, so there is no moment at which a worker runs and
  // StopAndWaitForCount does not know of it. Counting_ lasts until the termination handler,
  // WorkerStarted_ until the wait is over.
  Counting_ = true;
  WorkerStarted_ = true;
  try {
    // The search reports in three ways: CountFile for a matched file, CountDone with the totals,
    // and CountTerminated at the end. Each callback captures the wizard by pointer, which is the
    // reason the destructor waits before anything else.
    TJunkDelThread::StartSearch(
        Env_, *Held_, *StopEvent_, ownFolder,
        [this](const std::string& Path, int64_t Size, const TFileIdentity&) {
          CountFile(Path, Size);
        },
        [this](int32_t Folders, int32_t Matched, int64_t Bytes, int32_t Restricted,
               int32_t Protected) { CountDone(Folders, Matched, Bytes, Restricted, Protected); },
        [this](TJunkDelThread& Sender) { CountTerminated(Sender); });
  } catch (const std::exception& e) {
    // The start failed and no termination handler will clear this flag; left set, it would keep
    // StopAndWaitForCount looping forever.
    Counting_ = false;
    Context_.Dialogs.ShowException(e.what());
    CountList_.reset();
    StopEvent_.reset();
    CountEnded();
  }
}

// The size is not used here, since the total arrives in CountDone. CountList_ must be open for the
// whole search: StartCount opens it before the worker starts and CountTerminated closes it after
// the worker is done.
void TTypeWiz::CountFile(const std::string& Path, int64_t) {
  // Worker thread: the only writer of the file while the search runs. A write error ends
  // the search. The path is escaped so that each file is one line of text.
  CountList_->Write(EscapeName(Path) + "\r\n");
}

void TTypeWiz::CountDone(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                         int32_t FilesRestricted, int32_t FilesProtected) {
  const TCountTexts t = CountDoneTexts(FoldersSearched, FilesMatched, BytesMatched, FilesRestricted,
                                       FilesProtected, Context_.Platform.Locale());
  lblTypDirs->setText(LabelText(t.Dirs));
  lblTypDels->setText(LabelText(t.Dels));
  // With no match only the lines for folders and matches are filled. The others stay as StartCount
  // left them, empty, and the View button stays disabled.
  if (FilesMatched == 0) return;
  lblTypRes->setText(LabelText(t.Res));
  lblTypProts->setText(LabelText(t.Prots));
  lblTypActual->setText(LabelText(t.Actual));
  btnView->setEnabled(t.ViewEnabled);
  lblTypSize->setText(LabelText(t.Size));
}

// The end of a search that was started, whether it ran through or was stopped. It replaces the
// heading if stopped, closes the file, drops the event and then leaves the counting state.
void TTypeWiz::CountTerminated(TJunkDelThread& Sender) {
  if (Sender.Stopped) {
    lblTypCount->setText(LabelText(kCountStopped));
    lblTypDirs->clear();
  }
  if (CountList_) {
    // Closing is done by hand, so that an error can be caught here and the steps below still run.
    // If it got out, Counting_ would stay set and the page would never leave its counting state.
    try {
      CountList_->Close();
    } catch (const std::exception&) {
      // A file that cannot be completed shows what it holds; the count itself stands.
    }
    CountList_.reset();
  }
  if (StopEvent_) StopEvent_->Reset();
  // From here on the pointer is null, which btnStopClick tests, so a late call does nothing to the
  // event.
  StopEvent_.reset();
  // This lets the first half of the test in StopAndWaitForCount become false.
  Counting_ = false;
  CountEnded();
}

// The common way out of the counting state, for a search that ended and for both kinds of failed
// start in StartCount. It sets each button directly and does not ask UpdateButtons.
void TTypeWiz::CountEnded() {
  if (BusyCursor_) QApplication::restoreOverrideCursor();
  BusyCursor_ = false;
  btnFinish->setEnabled(true);
  // The counts page is the last one, so Next has nowhere to go, while Back leads to the summary
  // again.
  aNext->setEnabled(false);
  aBack->setEnabled(true);
  btnCancel->setEnabled(true);
  btnStop->setEnabled(false);
  // Disabling Next and Stop moved the focus on to whatever button came next (View file list,
  // Help); Enter is to press Finish, the page's default button, as it does before any
  // button took the focus.
  QWidget* focus = focusWidget();
  // Focus on something other than a button is left where it is; no focus at all is treated like
  // focus on a button.
  if (!focus || qobject_cast<QAbstractButton*>(focus)) btnFinish->setFocus(Qt::OtherFocusReason);
}

// This only signals the worker and returns. The page stays in its counting state until the worker
// has noticed the signal and CountTerminated has run. StopAndWaitForCount uses the same method.
void TTypeWiz::btnStopClick() {
  if (StopEvent_) StopEvent_->Set();
  btnStop->setEnabled(false);
}

void TTypeWiz::btnViewClick() {
  TFoundForm form(this, Context_);
  try {
    form.LoadFileList(CountListFileName_, S(ebName->text()));
  } catch (const std::exception& e) {
    // If the list cannot be read, the error is shown and the empty window is not opened.
    Context_.Dialogs.ShowException(e.what());
    return;
  }
  ExecDialog(&form);
}

void TTypeWiz::StopAndWaitForCount() {
  if (Counting_) btnStopClick();
  // The worker reaches this thread through the event loop, so it keeps running until the
  // worker has run its termination handler and let go of its callbacks.
  const auto busy = [this] {
    // The second test covers the time between the termination handler and the real end of the
    // worker. It is made only if this wizard has started a search, so one that never counted does
    // not wait for a worker at all.
    return Counting_ || (WorkerStarted_ && TJunkDelThread::RunningWorkers() > 0);
  };
  while (busy()) {
    // processEvents returns as soon as nothing is pending, so on its own the loop would spin. The
    // short sleep prevents that, and the second test skips it when the events just handled have
    // ended the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (busy()) QThread::msleep(2);
  }
  WorkerStarted_ = false;
}

// ---- The editor as the main window uses it ----------------------------------------------

std::unique_ptr<TJunkFileObj> EditJunkType(QWidget* Owner, const TAppContext& Context,
                                           TSearchEnv& Env, const TJunkFileObj& Type,
                                           bool RecycleBinUnusable) {
  // The wizard lives on the stack, so on each way out its destructor waits for a running count,
  // stores the placement and deletes the list file.
  TTypeWiz wizard(Owner, Context, Env);
  wizard.LoadJunkType(Type, RecycleBinUnusable);
  // A null result means the user did not finish, and the type passed in has not been changed.
  if (wizard.exec() != QDialog::Accepted) return nullptr;
  // The type is built once more from the controls as they are at Finish, whether or not the
  // summary was visited. It is copied because Held_ ends with the wizard, right after this return.
  return TJunkFileObj::CreateCopy(*wizard.GetJunkType());
}

}  // namespace tidro
