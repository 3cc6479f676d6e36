#include "app/AboutBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "app/formutil.h"
#include "runs/listcommands.h"
#include "util/versioninfo.h"

namespace tidro {

TAboutInfo ReadAboutInfo(IPlatform& Platform, const std::string& ProgramPath) {
  TAboutInfo info;
  info.VersionText = GetVersionString(Platform, ProgramPath, VersionEntry::FileVersion);
  info.CopyrightText = GetVersionString(Platform, ProgramPath, VersionEntry::LegalCopyright);
  info.IsBetaBuild = IsPreRelease(Platform, ProgramPath);
  return info;
}

namespace {

QPixmap DrawIcon(int Size) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(Size / 32.0, Size / 32.0);
  // A waste bin with a lid, in the blue of the selection, and a green sweep mark.
  const QColor body(52, 101, 164), dark(32, 74, 135);
  p.setPen(QPen(dark, 1.2));
  p.setBrush(body);
  QPainterPath bin;
  bin.moveTo(8, 10);
  bin.lineTo(24, 10);
  bin.lineTo(22, 29);
  bin.lineTo(10, 29);
  bin.closeSubpath();
  p.drawPath(bin);
  p.drawRoundedRect(QRectF(6, 6, 20, 4), 1.5, 1.5);
  p.drawRect(QRectF(13, 3.5, 6, 2.5));
  p.setPen(QPen(QColor(255, 255, 255, 170), 1.4));
  for (double x : {12.5, 16.0, 19.5})
    p.drawLine(QPointF(x, 13), QPointF(x, 26));
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64})
    icon.addPixmap(DrawIcon(size));
  return icon;
}

TAboutForm::TAboutForm(QWidget* Owner, const TAboutInfo& Info)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AboutForm"));
  const QString title = QApplication::applicationDisplayName().isEmpty()
                            ? QStringLiteral("Tidro")
                            : QApplication::applicationDisplayName();
  setWindowTitle(QStringLiteral("About ") + title);
  setFont(FormFont());

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  imgIcon = new QLabel(this);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  imgIcon->setFixedSize(48, 48);
  imgIcon->setAlignment(Qt::AlignCenter);
  const QIcon icon =
      QApplication::windowIcon().isNull() ? ProgramIcon() : QApplication::windowIcon();
  imgIcon->setPixmap(icon.pixmap(32, 32));
  grid->addWidget(imgIcon, 0, 0, 4, 1, Qt::AlignTop);

  lblVersion = new QLabel(Q(AboutVersionLine(S(title), Info.VersionText, Info.IsBetaBuild)), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont bold = font();
  bold.setBold(true);
  lblVersion->setFont(bold);
  if (Info.IsBetaBuild) {
    QPalette palette = lblVersion->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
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
  line2->setMinimumWidth(260);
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
