/*
 * Offers the built-in junk file types in a list with a description beside it. The constructor
 * fills Defaults_ and adds one row for each entry in the same order, so a row number is also the
 * index into the vector; the description and ChosenType both rely on that. A mouse release in the
 * list is queued to lvDefsClick, which updates the description and the OK button. The list's width
 * comes from the settings file and the destructor writes it back.
 */
#include "app/defaultform.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "forms/richtextsink.h"
#include "junktypes/defaults.h"
#include "junktypes/describe.h"
#include "junktypes/drives.h"
#include "program/inifile.h"

namespace tidro {

namespace {
constexpr const char* kSection = "DefaultForm Settings";
}

TDefaultForm::TDefaultForm(QWidget* Owner, const TAppContext& Context, TDrives& Drives,
                           bool RecycleBinUnusable)
    : QDialog(Owner), Context_(Context), Drives_(Drives) {
  setObjectName(QStringLiteral("DefaultForm"));
  setWindowTitle(QStringLiteral("Tidro - Default junk file types"));
  setFont(FormFont());
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  lvDefs = new QTreeWidget(Splitter1);
  lvDefs->setObjectName(QStringLiteral("lvDefs"));
  lvDefs->setAccessibleName(QStringLiteral("Default junk file types"));
  lvDefs->setColumnCount(1);
  lvDefs->setHeaderLabels({QStringLiteral("Type")});
  lvDefs->header()->setSectionsClickable(false);
  lvDefs->header()->setStretchLastSection(true);
  lvDefs->setRootIsDecorated(false);
  lvDefs->setSelectionMode(QAbstractItemView::SingleSelection);
  lvDefs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvDefs->setMinimumWidth(Px(60));
  // Mouse events of an item view arrive at its viewport, not at the view itself.
  lvDefs->viewport()->installEventFilter(this);
  reProps = new QTextEdit(Splitter1);
  reProps->setObjectName(QStringLiteral("reProps"));
  reProps->setAccessibleName(QStringLiteral("Description"));
  reProps->setReadOnly(true);
  reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reProps->setMinimumSize(Px(220, 240));
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  layout->addWidget(Splitter1, 1);

  MakeOkCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), btnOK, btnCancel);
  // Stays off until lvDefsClick finds a selected row.
  btnOK->setEnabled(false);
  layout->addLayout(OkCancelRow(btnOK, btnCancel, false));

  resize(Px(620, 400));
  LoadFormPlacement(this, Context_, "DefaultForm", true);
  ListWidth_ = TIniFile(Context_.Platform, Context_.Files.IniFileName)
                   .ReadInteger(kSection, "ListWidth", 200);

  AddDefaultTypes(Context_.Platform, Defaults_, RecycleBinUnusable);
  for (const auto& type : Defaults_)
    new QTreeWidgetItem(lvDefs, QStringList{Q(type->Name)});
  if (lvDefs->topLevelItemCount() > 0) {
    lvDefs->setCurrentItem(lvDefs->topLevelItem(0));
    // Acts as a click in the middle of the first row: selecting it does not by itself fill the
    // description or enable OK.
    lvDefsClick(lvDefs->visualItemRect(lvDefs->topLevelItem(0)).center());
  }
  // A first guess from the width of the dialog; showEvent sets the sizes again.
  Splitter1->setSizes({ListWidth_, std::max(220, width() - ListWidth_)});
}

// An exception that left a destructor would end the program, so a failed write is shown here
// instead.
TDefaultForm::~TDefaultForm() {
  try {
    SaveFormPlacement(this, Context_, "DefaultForm", true);
    TIniFile(Context_.Platform, Context_.Files.IniFileName)
        .WriteInteger(kSection, "ListWidth", lvDefs->width());
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

void TDefaultForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Only the first showing applies the stored width; a later one keeps what the user has dragged.
  if (Shown_) return;
  Shown_ = true;
  // The splitter knows its own width only once the window is laid out.
  const int total = Splitter1->width() - Splitter1->handleWidth();
  // With 600 pixels to share and a stored width of 200 the description gets 400; a stored width
  // above the total leaves it 0, not a negative size.
  Splitter1->setSizes({ListWidth_, std::max(0, total - ListWidth_)});
}

// Gives -1 when nothing is selected, which callers must test before indexing Defaults_.
int TDefaultForm::SelectedRow() const {
  const auto selected = lvDefs->selectedItems();
  return selected.isEmpty() ? -1 : lvDefs->indexOfTopLevelItem(selected.first());
}

void TDefaultForm::lvDefsClick(const QPoint& Pos) {
  // A click below the last row leaves no row selected.
  if (!lvDefs->itemAt(Pos)) {
    lvDefs->clearSelection();
    lvDefs->setCurrentItem(nullptr);
  }
  const int row = SelectedRow();
  btnOK->setEnabled(row >= 0);
  if (row >= 0 && size_t(row) < Defaults_.size()) {
    TTextEditSink sink(reProps);
    Describe(*Defaults_[size_t(row)], sink, Drives_.LocalDrivesText(),
             Context_.Platform.Locale().DateSeparator);
  }
}

// The event is passed on so that the list handles the release first. The position is copied
// because the event no longer exists when the queued call runs.
bool TDefaultForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lvDefs->viewport() && Event->type() == QEvent::MouseButtonRelease) {
    const QPoint pos = static_cast<QMouseEvent*>(Event)->position().toPoint();
    // The description and OK follow the click once the list has taken it.
    QMetaObject::invokeMethod(
        this, [this, pos] { lvDefsClick(pos); }, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(Watched, Event);
}

std::unique_ptr<TJunkFileObj> TDefaultForm::ChosenType() const {
  const int row = SelectedRow();
  if (row < 0 || size_t(row) >= Defaults_.size()) return nullptr;
  // A copy, because Defaults_ and its types go with the dialog while the caller keeps the result.
  return TJunkFileObj::CreateCopy(*Defaults_[size_t(row)]);
}

}  // namespace tidro
