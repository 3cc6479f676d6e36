/*
 * Shows each entry of LegendEntries as a picture with its text, in a window sized to fit them
 * without scroll bars. The constructor builds the tree, measures it, lets the layout fix the
 * window's size and only then restores the stored position. PlaceFirstTimeBeside, called before a
 * showing, picks a place only while Placed_ is false. OK hides the window instead of ending it,
 * and show and hide events go out as VisibilityChanged, so a listener can follow the state. The
 * destructor stores the position.
 */
#include "picker/legendform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "forms/formutil.h"
#include "junktypes/foldertree.h"
#include "picker/pickimages.h"
#include "program/inifile.h"
#include "program/placement.h"
#include "util/dialogs.h"

namespace tidro {

TLegendForm::TLegendForm(IPlatform& Platform, const std::string& IniPath, const TPickImages& Images,
                         IDialogs& Dialogs, QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Platform_(Platform),
      IniPath_(IniPath),
      Dialogs_(Dialogs) {
  setObjectName("LegendForm");
  setWindowTitle("Tidro - Folder Icons Legend");
  setModal(false);

  tvLegend = new QTreeWidget(this);
  tvLegend->setObjectName("tvLegend");
  tvLegend->setAccessibleName(QStringLiteral("Folder icons"));
  tvLegend->setHeaderHidden(true);
  tvLegend->setColumnCount(1);
  tvLegend->setRootIsDecorated(false);
  tvLegend->setItemsExpandable(false);
  tvLegend->setIndentation(19);
  tvLegend->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  tvLegend->setLineWidth(2);
  tvLegend->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvLegend->setIconSize(QSize(TPickImages::Size, TPickImages::Size));
  tvLegend->setFocusPolicy(Qt::NoFocus);
  tvLegend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tvLegend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (const TLegendEntry& Item : LegendEntries()) {
    auto* I = new QTreeWidgetItem(tvLegend, QStringList{QString::fromUtf8(Item.Text)});
    I->setIcon(0, Images.Icon(Item.Image));
  }
  // A legend has nothing to select.
  connect(tvLegend, &QTreeWidget::itemSelectionChanged, tvLegend, [this] {
    if (!tvLegend->selectedItems().isEmpty()) tvLegend->clearSelection();
  });
  connect(tvLegend, &QTreeWidget::itemCollapsed, tvLegend,
          [](QTreeWidgetItem* Item) { Item->setExpanded(true); });

  // The tree shows every item without scrolling.
  const QAbstractItemView* View = tvLegend;
  const int Frame = 2 * tvLegend->frameWidth();
  int Rows = 0;
  for (int i = 0; i < tvLegend->topLevelItemCount(); ++i)
    Rows += View->sizeHintForRow(i);
  // The row heights are summed, the column's hint sets the width, and the frame counts on both
  // sides: rows totalling 126 with a frame width of 2 give a height of 126 + 4 + 4 = 134.
  tvLegend->setFixedSize(View->sizeHintForColumn(0) + Frame + 8, Rows + Frame + 4);

  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::hide);

  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(btnOK);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(6, 6, 6, 6);
  Layout->setSpacing(6);
  Layout->addWidget(tvLegend);
  Layout->addLayout(Buttons);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();

  LoadFormPlacement(this, Platform_, IniPath_, objectName().toStdString(), false);
  // A position already in the settings file counts as placed, so PlaceFirstTimeBeside then leaves
  // it alone.
  Placed_ = HasStoredPlacement(TIniFile(Platform_, IniPath_), objectName().toStdString());
}

void TLegendForm::PlaceFirstTimeBeside(const QWidget& Owner) {
  if (Placed_) return;
  // Set before the screen is looked up, so only the first call can move the window, even if it
  // finds no screen.
  Placed_ = true;
  const QScreen* screen = Owner.screen() ? Owner.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  const QRect owner = Owner.frameGeometry();
  // Before its first showing the legend's frame is not known: the owner's frame stands in.
  const QSize frame = size() + (owner.size() - Owner.geometry().size());
  // The far edges are left + width and top + height, one past the last pixel; QRect::right() would
  // give one less. A work area at 0 and 1920 wide passes 1920, not 1919.
  const TPoint at = BesidePosition(
      {work.left(), work.top(), work.left() + work.width(), work.top() + work.height()},
      {owner.left(), owner.top(), owner.left() + owner.width(), owner.top() + owner.height()},
      frame.width(), frame.height());
  move(at.X, at.Y);
}

// An exception leaving a destructor would end the program, so a failed save ends in a message
// here.
TLegendForm::~TLegendForm() {
  try {
    SaveFormPlacement(this, Platform_, IniPath_, objectName().toStdString(), false);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

void TLegendForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  emit VisibilityChanged(true);
}

void TLegendForm::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  emit VisibilityChanged(false);
}

}  // namespace tidro
