#include "forms/formutil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "program/inifile.h"
#include "program/placement.h"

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

// The frame the window system draws around Form: its own once it is shown, else that of
// another window of the program on the screen (the same window manager draws both), else none.
TFrameMargins FrameMarginsOf(QWidget* Form) {
  const auto of = [](QWidget* W) -> TFrameMargins {
    QWindow* window = W->windowHandle();
    if (!window || !W->isVisible()) return {};
    const QMargins m = window->frameMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
  };
  TFrameMargins frame = of(Form);
  if (frame.Top > 0) return frame;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == Form) continue;
    frame = of(w);
    if (frame.Top > 0) return frame;
  }
  return {};
}

QRect WorkAreaOf(QWidget* Form) {
  QScreen* screen =
      Form->isVisible() && Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A sizable window's smallest size, as designed, is more than a small screen holds at a
// large scale (460 x 350 at scale 2 is 920 x 700 pixels): it gives way to the work area less
// the frame, down to what its layout needs. The designed size is kept to fit again on
// another screen or once the real frame is known.
void FitMinimumToWorkArea(QWidget* Form, bool Sizable) {
  if (!Sizable) return;
  const char* kDesigned = "tidroDesignedMinimum";
  QVariant designed = Form->property(kDesigned);
  if (!designed.isValid()) {
    designed = Form->minimumSize();
    Form->setProperty(kDesigned, designed);
  }
  const TFrameMargins frame = FrameMarginsOf(Form);
  const QSize room =
      WorkAreaOf(Form).size() - QSize(frame.Left + frame.Right, frame.Top + frame.Bottom);
  const QSize layoutNeeds = Form->layout() ? Form->layout()->minimumSize() : QSize(0, 0);
  const QSize fitted = designed.toSize().boundedTo(room).expandedTo(layoutNeeds);
  if (fitted != Form->minimumSize()) Form->setMinimumSize(fitted);
}

// Moves Form so that it lies inside the work area with its frame.
void KeepFrameOnScreen(QWidget* Form, bool Sizable) {
  FitMinimumToWorkArea(Form, Sizable);
  const QRect g = Form->geometry();
  TRect r = FitFrameInWorkArea(ToRect(g), FrameMarginsOf(Form), ToRect(WorkAreaOf(Form)), Sizable);
  r.Right = r.Left + std::max(r.Width(), Form->minimumWidth());
  r.Bottom = r.Top + std::max(r.Height(), Form->minimumHeight());
  if (ToRect(g) != r) Form->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

// Once the window is on the screen its real frame is known: the window is fitted again with
// it, one time.
class TFrameFitter : public QObject {
 public:
  TFrameFitter(QWidget* Form, bool Sizable) : QObject(Form), Form_(Form), Sizable_(Sizable) {
    setObjectName(QStringLiteral("frameFitter"));
    Form->installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == Form_ && Event->type() == QEvent::Show && Form_->windowHandle()) {
      Form_->windowHandle()->installEventFilter(this);
    } else if (Watched == Form_->windowHandle() && Event->type() == QEvent::Expose &&
               Form_->windowHandle()->isExposed()) {
      Form_->windowHandle()->removeEventFilter(this);
      Form_->removeEventFilter(this);
      if (!Form_->isMaximized() && !Form_->isFullScreen()) KeepFrameOnScreen(Form_, Sizable_);
      deleteLater();
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QWidget* Form_;
  bool Sizable_;
};

}  // namespace

void LoadFormPlacement(QWidget* Form, IPlatform& Platform, const std::string& IniPath,
                       const std::string& ObjectName, bool Sizable) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const TIniFile ini(Platform, IniPath);
  const QSize size = Form->size();
  FitMinimumToWorkArea(Form, Sizable);
  const TWindowPlacement p = LoadPlacement(ini, ObjectName, ToRect(work), size.width(),
                                           size.height(), CurrentPlacement(Form), Sizable);
  const TRect& r = p.NormalPosition;
  // The show command is always normal: a window never opens minimized or maximized.
  Form->setGeometry(r.Left, r.Top, std::max(r.Width(), Form->minimumWidth()),
                    std::max(r.Height(), Form->minimumHeight()));
  // The stored or centred place is for the client area; the frame goes on the screen too.
  KeepFrameOnScreen(Form, Sizable);
  if (!Form->findChild<QObject*>(QStringLiteral("frameFitter"), Qt::FindDirectChildrenOnly))
    new TFrameFitter(Form, Sizable);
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
