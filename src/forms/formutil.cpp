/*
 * Holds the one scale factor of the program and the helpers that windows build on. SetDesktopFont
 * derives the factor from the desktop font, and FormFont and Px read it at the moment of the call,
 * so a form built earlier keeps its old sizes. Placements pass through CurrentPlacement both ways:
 * it describes the form to SavePlacement, and to LoadPlacement as the present state. The button
 * helpers leave the widgets to their Qt parents.
 */
#include "forms/formutil.h"

#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "util/inifile.h"
#include "util/placement.h"

namespace tidro {

QString MessageText(const std::string& Text) {
  QString text = Q(Text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

namespace {

constexpr int kDesignPixels = 13;
// Null means the design's own font is in use; Scale is then 1.0. SetDesktopFont changes the two
// together.
QFont* DesktopFont = nullptr;  // set when the desktop's font is larger than the design's
double Scale = 1.0;

}  // namespace

void SetDesktopFont(const QFont& Font) {
  // QFontInfo gives the pixel size of the font really matched, also for a font set in points,
  // where QFont::pixelSize() returns -1.
  const int pixels = QFontInfo(Font).pixelSize();
  // Both values go back to the unscaled state first, so a later call with a font of 13 pixels or
  // less undoes an earlier larger one.
  delete DesktopFont;
  DesktopFont = nullptr;
  Scale = 1.0;
  if (pixels > kDesignPixels) {
    DesktopFont = new QFont(Font);
    // A 20-pixel font gives 20 / 13, about 1.54, and Px(560) then returns 862.
    Scale = double(pixels) / kDesignPixels;
  }
}

double FormScale() {
  return Scale;
}

int Px(int DesignPixels) {
  return qRound(DesignPixels * Scale);
}

QSize Px(int DesignWidth, int DesignHeight) {
  return QSize(Px(DesignWidth), Px(DesignHeight));
}

QFont FormFont(int PixelSize) {
  QFont font = DesktopFont ? *DesktopFont
               : QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                   ? QFont(QStringLiteral("Tahoma"))
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Replaces whatever size the chosen font came with. For the default 13 and a 20-pixel desktop
  // font this is 20 again, the desktop's own size.
  font.setPixelSize(Px(PixelSize));
  return font;
}

namespace {

TRect ToRect(const QRect& R) {
  // The right and bottom edges lie one past the last pixel: left 100 and width 400 give 500, where
  // QRect::right() would give 499.
  return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

TWindowPlacement CurrentPlacement(QWidget* Form) {
  TWindowPlacement p;
  const bool restored = !(Form->isMaximized() || Form->isMinimized() || Form->isFullScreen());
  // For a maximized, minimized or full-screen form the normal geometry is taken, so that the size
  // to return to is kept and not the screen-filling one. It can be invalid, and the current
  // geometry then stands in.
  QRect normal = restored ? Form->geometry() : Form->normalGeometry();
  if (!normal.isValid()) normal = Form->geometry();
  p.NormalPosition = ToRect(normal);
  // Minimized is tested first, because a Qt window can be minimized and maximized at once.
  p.ShowCmd = Form->isMinimized() ? 2 : Form->isMaximized() ? 3 : 1;
  p.MinPosition = {-1, -1};
  p.MaxPosition = {-1, -1};
  return p;
}

}  // namespace

void LoadFormPlacement(QWidget* Form, IPlatform& Platform, const std::string& IniPath,
                       const std::string& ObjectName, bool Sizable) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const TIniFile ini(Platform, IniPath);
  // The size the form has now is handed over as its designed size, so the caller sizes the form
  // before this call.
  const QSize size = Form->size();
  const TWindowPlacement p = LoadPlacement(ini, ObjectName, ToRect(work), size.width(),
                                           size.height(), CurrentPlacement(Form), Sizable);
  const TRect& r = p.NormalPosition;
  // The show command is always normal: a window never opens minimized or maximized.
  Form->setGeometry(r.Left, r.Top, std::max(r.Width(), Form->minimumWidth()),
                    std::max(r.Height(), Form->minimumHeight()));
}

void SaveFormPlacement(QWidget* Form, IPlatform& Platform, const std::string& IniPath,
                       const std::string& ObjectName, bool Sizable) {
  TIniFile ini(Platform, IniPath);
  SavePlacement(ini, ObjectName, CurrentPlacement(Form), Sizable);
}

void MakeOkCancel(QDialog* Dialog, const QString& OkCaption, const QString& CancelCaption,
                  QPushButton*& OK, QPushButton*& Cancel) {
  // The dialog is the parent of both buttons and frees them; the caller's pointers only refer to
  // them.
  OK = new QPushButton(OkCaption, Dialog);
  OK->setObjectName(QStringLiteral("btnOK"));
  OK->setDefault(true);
  QObject::connect(OK, &QPushButton::clicked, Dialog, &QDialog::accept);
  Cancel = new QPushButton(CancelCaption, Dialog);
  Cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

QHBoxLayout* OkCancelRow(QPushButton* OK, QPushButton* Cancel, bool Centred) {
  // The row has no parent yet: the caller adds it to a layout, which then owns it.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OK);
  row->addWidget(Cancel);
  if (Centred) row->addStretch();
  return row;
}

void LinkButton(QPushButton* Button, QAction* Action) {
  // State flows from the action to the button, and only the click goes back.
  auto sync = [Button, Action] {
    Button->setText(Action->text());
    Button->setStatusTip(Action->statusTip());
    Button->setEnabled(Action->isEnabled());
  };
  sync();
  // The button is the context object, so the connection ends with it and sync never touches a
  // deleted button.
  QObject::connect(Action, &QAction::changed, Button, sync);
  QObject::connect(Button, &QPushButton::clicked, Action, [Action] { Action->trigger(); });
}

}  // namespace tidro
