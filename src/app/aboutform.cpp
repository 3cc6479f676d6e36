#include "app/aboutform.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "app/programicon.h"
#include "forms/formutil.h"
#include "lists/listcommands.h"

namespace tidro {

QIcon ProgramIcon() {
  return TidroIcon();
}

namespace {

// The relative luminance and the contrast ratio of the accessibility guidelines.
double Luminance(const QColor& C) {
  auto channel = [](double V) {
    V /= 255.0;
    return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(C.red()) + 0.7152 * channel(C.green()) + 0.0722 * channel(C.blue());
}

double Contrast(const QColor& A, const QColor& B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The red of a beta version line that can be read on the window: a dark red on a light
// window (6.4:1 on the usual grey, where plain red is 3.5:1), a light red on a dark one;
// the palette's own text colour where neither reaches 4.5:1 (the words say "beta" anyway).
QColor BetaTextColour(const QPalette& Palette) {
  const QColor window = Palette.color(QPalette::Window);
  const QColor dark(0xB0, 0, 0), light(0xFF, 0x8A, 0x8A);
  const QColor& red = Contrast(dark, window) >= Contrast(light, window) ? dark : light;
  return Contrast(red, window) >= 4.5 ? red : Palette.color(QPalette::WindowText);
}

}  // namespace

TAboutForm::TAboutForm(QWidget* Owner, const TAboutInfo& Info)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AboutForm"));
  // The application title is the main window's caption.
  const QString title = QStringLiteral("Tidro");
  setWindowTitle(QStringLiteral("About ") + title);
  setFont(FormFont());

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  imgIcon = new QLabel(this);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  imgIcon->setFixedSize(Px(48, 48));
  imgIcon->setAlignment(Qt::AlignCenter);
  const QIcon icon =
      QApplication::windowIcon().isNull() ? ProgramIcon() : QApplication::windowIcon();
  imgIcon->setPixmap(icon.pixmap(Px(32, 32)));
  grid->addWidget(imgIcon, 0, 0, 4, 1, Qt::AlignTop);

  lblVersion = new QLabel(Q(AboutVersionLine(S(title), Info.VersionText, Info.IsBetaBuild)), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont bold = font();
  bold.setBold(true);
  lblVersion->setFont(bold);
  if (Info.IsBetaBuild) {
    QPalette palette = lblVersion->palette();
    palette.setColor(QPalette::WindowText, BetaTextColour(palette));
    lblVersion->setPalette(palette);
  }
  grid->addWidget(lblVersion, 0, 1);
  lblCopyright = new QLabel(Q(AboutCopyrightLine(Info.CopyrightText)), this);
  lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
  grid->addWidget(lblCopyright, 1, 1);
  auto* line1 =
      new QLabel(QStringLiteral("Finds and removes junk files on your local drives."), this);
  grid->addWidget(line1, 2, 1);
  auto* line2 = new QLabel(
      QStringLiteral("Try a clean-up in Test mode first: it lists the files and removes nothing."),
      this);
  line2->setWordWrap(true);
  line2->setMinimumWidth(Px(260));
  grid->addWidget(line2, 3, 1);

  btnAboutOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("&OK"), this);
  btnAboutOK->setObjectName(QStringLiteral("btnAboutOK"));
  btnAboutOK->setDefault(true);
  grid->addWidget(btnAboutOK, 0, 2, Qt::AlignTop);
  connect(btnAboutOK, &QPushButton::clicked, this, &QDialog::accept);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace tidro
