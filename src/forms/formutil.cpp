#include "forms/formutil.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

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
QFont* DesktopFont = nullptr;  // set when the desktop's font is larger than the design's
double Scale = 1.0;

}  // namespace

void SetDesktopFont(const QFont& Font) {
  const int pixels = QFontInfo(Font).pixelSize();
  delete DesktopFont;
  DesktopFont = nullptr;
  Scale = 1.0;
  if (pixels > kDesignPixels) {
    DesktopFont = new QFont(Font);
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
  font.setPixelSize(Px(PixelSize));
  return font;
}

namespace {

TRect ToRect(const QRect& R) {
  return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

TWindowPlacement CurrentPlacement(QWidget* Form) {
  TWindowPlacement p;
  const bool restored = !(Form->isMaximized() || Form->isMinimized() || Form->isFullScreen());
  QRect normal = restored ? Form->geometry() : Form->normalGeometry();
  if (!normal.isValid()) normal = Form->geometry();
  p.NormalPosition = ToRect(normal);
  p.ShowCmd = Form->isMinimized() ? 2 : Form->isMaximized() ? 3 : 1;
  p.MinPosition = {-1, -1};
  p.MaxPosition = {-1, -1};
  return p;
}

}  // namespace

void LoadFormPlacement(QWidget* Form, const TAppContext& Context, const std::string& ObjectName,
                       bool Sizable) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const TIniFile ini(Context.Platform, Context.Files.IniFileName);
  const QSize size = Form->size();
  const TWindowPlacement p = LoadPlacement(ini, ObjectName, ToRect(work), size.width(),
                                           size.height(), CurrentPlacement(Form), Sizable);
  const TRect& r = p.NormalPosition;
  // The show command is always normal: a window never opens minimized or maximized.
  Form->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void SaveFormPlacement(QWidget* Form, const TAppContext& Context, const std::string& ObjectName,
                       bool Sizable) {
  TIniFile ini(Context.Platform, Context.Files.IniFileName);
  SavePlacement(ini, ObjectName, CurrentPlacement(Form), Sizable);
}

void LinkButton(QPushButton* Button, QAction* Action) {
  auto sync = [Button, Action] {
    Button->setText(Action->text());
    Button->setStatusTip(Action->statusTip());
    Button->setEnabled(Action->isEnabled());
  };
  sync();
  QObject::connect(Action, &QAction::changed, Button, sync);
  QObject::connect(Button, &QPushButton::clicked, Action, [Action] { Action->trigger(); });
}

}  // namespace tidro
