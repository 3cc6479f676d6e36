/*
 * Reads the program's version details and builds the about box that shows them. ReadAboutInfo
 * collects the texts and the pre-release flag through the platform; the TAboutForm constructor
 * takes that finished record and does no version reading itself. The form is laid out, fixed to
 * its content's size and centred before the caller shows it.
 */
#include "app/AboutBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "app/programicon.h"
#include "forms/formutil.h"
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

// Fallback for the form when the application has no window icon set.
QIcon ProgramIcon() {
  return TidroIcon();
}

TAboutForm::TAboutForm(QWidget* Owner, const TAboutInfo& Info)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AboutForm"));
  // The application title is the main window's caption.
  const QString title = QStringLiteral("Tidro");
  setWindowTitle(QStringLiteral("About ") + title);
  // Set before the labels are made, since the bold version font below is derived from it.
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
  // Spans all four text rows, so the icon stays at the top left beside them.
  grid->addWidget(imgIcon, 0, 0, 4, 1, Qt::AlignTop);

  lblVersion = new QLabel(Q(AboutVersionLine(S(title), Info.VersionText, Info.IsBetaBuild)), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont bold = font();
  bold.setBold(true);
  lblVersion->setFont(bold);
  // Only a pre-release build gets the coloured line; otherwise the label keeps the normal palette.
  if (Info.IsBetaBuild) {
    QPalette palette = lblVersion->palette();
    // A dark red: 6.4:1 against the window, where plain red is 3.5:1.
    palette.setColor(QPalette::WindowText, QColor(0xB0, 0, 0));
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
  // With word wrap on, the label has no natural width; this minimum keeps the fixed-size window
  // from becoming narrow and tall.
  line2->setMinimumWidth(Px(260));
  grid->addWidget(line2, 3, 1);

  btnAboutOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("&OK"), this);
  btnAboutOK->setObjectName(QStringLiteral("btnAboutOK"));
  // Enter presses this button. Escape goes through reject, which also accepts, so both close the
  // box with the same result.
  btnAboutOK->setDefault(true);
  grid->addWidget(btnAboutOK, 0, 2, Qt::AlignTop);
  connect(btnAboutOK, &QPushButton::clicked, this, &QDialog::accept);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The size must be final before the move, because the centring subtracts half of rect(). Without
  // a primary screen the position is left alone.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace tidro
