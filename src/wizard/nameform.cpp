/*
 * Lets the user enter one protection, as a file specification or as a full path, and keeps the
 * status line and OK in step with the box in use. Each edit goes through a check that either gives
 * cleaned text, which is put back into the box, or gives the status and the state of OK. The radio
 * buttons decide whose result counts, and they follow the focus, SetProtection and the browse
 * button. The browse folder is read from the settings file in the constructor and written back in
 * the destructor, however the dialog was closed.
 */
#include "wizard/nameform.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "program/inifile.h"
#include "selection/entrychecks.h"
#include "wizard/wizutil.h"

namespace tidro {

namespace {

constexpr const char* kSection = "NameForm Settings";
constexpr const char* kInitialDirKey = "InitialDir";

// Adds a slash only where none is, so the root "/" stays "/". An empty text would become "/",
// which is why the constructor replaces an empty folder before calling this.
QString WithFinalSlash(QString Folder) {
  if (!Folder.endsWith(QLatin1Char('/'))) Folder += QLatin1Char('/');
  return Folder;
}

QString StandardChooseFile(QWidget* Parent, const QString& Title, const QString& Folder) {
  QFileDialog dialog(Parent, Title, Folder, QStringLiteral("All files (*)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

TNameForm::TNameForm(QWidget* Owner, const TAppContext& Context)
    : QDialog(Owner, Qt::Tool), ChooseFile(StandardChooseFile), Context_(Context) {
  setObjectName(QStringLiteral("NameForm"));
  setWindowTitle(QStringLiteral("Tidro - files to protect"));
  setFont(FormFont());
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  rbSpec = new QRadioButton(QStringLiteral("File &specification"), this);
  rbSpec->setObjectName(QStringLiteral("rbSpec"));
  // Set before the signals are connected, so no handler runs while the other controls do not exist
  // yet.
  rbSpec->setChecked(true);
  ebSpec = new QLineEdit(this);
  ebSpec->setObjectName(QStringLiteral("ebSpec"));
  ebSpec->setAccessibleName(QStringLiteral("File specification"));
  rbName = new QRadioButton(QStringLiteral("File &name (full path)"), this);
  rbName->setObjectName(QStringLiteral("rbName"));
  ebName = new QLineEdit(this);
  ebName->setObjectName(QStringLiteral("ebName"));
  ebName->setAccessibleName(QStringLiteral("File name (full path)"));
  btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  grid->addWidget(rbSpec, 0, 0, 1, 2);
  grid->addWidget(ebSpec, 1, 0);
  grid->addWidget(rbName, 2, 0, 1, 2);
  grid->addWidget(ebName, 3, 0);
  grid->addWidget(btnBrowse, 3, 1);
  layout->addLayout(grid);
  lblStat = new QLabel(QString::fromUtf8(kStatMustEnterFilename), this);
  lblStat->setObjectName(QStringLiteral("lblStat"));
  lblStat->setAlignment(Qt::AlignCenter);
  lblStat->setTextFormat(Qt::PlainText);
  layout->addWidget(lblStat);
  MakeOkCancel(this, QStringLiteral("OK"), QStringLiteral("Cancel"), btnOK, btnCancel);
  // Both boxes start empty and nothing has been checked yet; from here on the change handlers set
  // this state.
  btnOK->setEnabled(false);
  layout->addLayout(OkCancelRow(btnOK, btnCancel, true));

  connect(btnBrowse, &QPushButton::clicked, this, &TNameForm::btnBrowseClick);
  connect(ebSpec, &QLineEdit::textChanged, this, &TNameForm::ebSpecChange);
  connect(ebName, &QLineEdit::textChanged, this, &TNameForm::ebNameChange);
  // A switch of mode toggles both buttons; reacting only to the one turned on makes ModeChanged
  // run once.
  connect(rbSpec, &QRadioButton::toggled, this, [this](bool On) {
    if (On) ModeChanged();
  });
  connect(rbName, &QRadioButton::toggled, this, [this](bool On) {
    if (On) ModeChanged();
  });
  ebSpec->installEventFilter(this);
  ebName->installEventFilter(this);

  const TIniFile ini(Context_.Platform, Context_.Files.IniFileName);
  InitialDir_ = Q(ini.ReadString(kSection, kInitialDirKey, Context_.Files.ProgramFolder));
  // Covers a key that is present but holds an empty value.
  if (InitialDir_.isEmpty()) InitialDir_ = Q(Context_.Files.ProgramFolder);
  InitialDir_ = WithFinalSlash(InitialDir_);

  resize(Px(360), sizeHint().height());
  LoadFormPlacement(this, Context_, "NameForm", false);
}

TNameForm::~TNameForm() {
  // An exception that left a destructor would end the program, so a failed write of the settings
  // is shown in a box instead.
  try {
    SaveFormPlacement(this, Context_, "NameForm", false);
    TIniFile ini(Context_.Platform, Context_.Files.IniFileName);
    ini.WriteString(kSection, kInitialDirKey, S(InitialDir_));
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

std::string TNameForm::Protection() const {
  // The text of the unselected box is kept in the dialog but never returned.
  return S(rbSpec->isChecked() ? ebSpec->text() : ebName->text());
}

void TNameForm::SetProtection(const std::string& Value) {
  // The mode is selected before the text is set, so the check that the new text sets off already
  // finds its own mode active and may update the status line.
  if (IsFullPathProtection(Value)) {
    rbName->setChecked(true);
    ebName->setText(Q(Value));
  } else {
    rbSpec->setChecked(true);
    ebSpec->setText(Q(Value));
  }
  ModeChanged();  // also when neither the mode nor the text changed
}

bool TNameForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ebSpec) {
    // Returning true swallows the event, so a rejected key does not reach the box.
    if (KeyFiltered(Event, SpecKeyFiltered)) return true;
    // Entering a box selects its mode, whether by mouse, by Tab or by the focus set in showEvent.
    if (Event->type() == QEvent::FocusIn) rbSpec->setChecked(true);
  } else if (Watched == ebName) {
    if (KeyFiltered(Event, FullPathKeyFiltered)) return true;
    if (Event->type() == QEvent::FocusIn) rbName->setChecked(true);
  }
  return QDialog::eventFilter(Watched, Event);
}

void TNameForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  (rbName->isChecked() ? ebName : ebSpec)->setFocus();
}

void TNameForm::ebSpecChange() {
  const TEntryCheck check = CheckSpec(S(ebSpec->text()));
  if (check.Changed) {
    // Putting the clean text back changes the box and so brings control here again; the status is
    // set in that second pass, from the text that stays.
    PutCleanedText(ebSpec, Q(check.Text));
    return;
  }
  // A box whose mode is not selected is cleaned but does not speak.
  if (!rbSpec->isChecked()) return;
  lblStat->setText(Q(check.Status));
  btnOK->setEnabled(check.OkEnabled);
}

void TNameForm::ebNameChange() {
  // The check gets the file lookup as a function, so it asks the platform of this dialog's
  // context.
  const TEntryCheck check = CheckFullPath(S(ebName->text()), [this](const std::string& Path) {
    return Context_.Platform.FileExists(Path);
  });
  if (check.Changed) {
    PutCleanedText(ebName, Q(check.Text));
    return;
  }
  if (!rbName->isChecked()) return;
  lblStat->setText(Q(check.Status));
  btnOK->setEnabled(check.OkEnabled);
}

// Runs the selected box's check again, since the status line and OK still show the result for the
// other mode.
void TNameForm::ModeChanged() {
  if (rbSpec->isChecked())
    ebSpecChange();
  else
    ebNameChange();
}

void TNameForm::btnBrowseClick() {
  const QString chosen = ChooseFile(this, QStringLiteral("Choose file to protect"), InitialDir_);
  if (chosen.isEmpty()) return;
  const auto drivePath = Context_.Platform.ToDrivePath(S(chosen));
  // Without a drive form the file cannot be written as a full-path protection; the boxes, the mode
  // and the starting folder all stay as they were.
  if (!drivePath) {
    Context_.Dialogs.ShowMessage(
        "Tidro",
        "The file \"" + S(chosen) +
            "\" is not on any of the local drives, so it cannot be protected by its path.",
        TMsgIcon::Error, 0);
    return;
  }
  // The next browse starts where this one ended.
  InitialDir_ = WithFinalSlash(QFileInfo(chosen).absolutePath());
  rbName->setChecked(true);
  ebName->setText(Q(*drivePath));
  // Choosing the same file again leaves the text unchanged and sends no signal, so the check is
  // called directly.
  ebNameChange();
}

}  // namespace tidro
