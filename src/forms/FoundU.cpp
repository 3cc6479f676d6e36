/*
 * Shows the lines of a text file in a small tool window that has one button. The constructor
 * builds the widgets and then restores the window's placement, which the destructor saves under
 * the same key. LoadFileList can be called again on the same window: it replaces the earlier lines
 * and the title.
 */
#include "forms/FoundU.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "runs/listcommands.h"
#include "util/textutil.h"

namespace tidro {

TFoundForm::TFoundForm(QWidget* Owner, const TAppContext& Context)
    : QDialog(Owner, Qt::Tool), Context_(Context) {
  setObjectName(QStringLiteral("FoundForm"));
  setFont(FormFont());
  setMinimumSize(Px(300, 200));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* strip = new QHBoxLayout;
  btnDone = new QPushButton(QStringLiteral("Done"), this);
  btnDone->setObjectName(QStringLiteral("btnDone"));
  btnDone->setDefault(true);
  strip->addWidget(btnDone);
  strip->addStretch();
  layout->addLayout(strip);
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  lbFiles->setAccessibleName(QStringLiteral("Files found"));
  lbFiles->setUniformItemSizes(true);
  lbFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(lbFiles);
  // Done is both the default and the cancel button: Enter and Esc close with OK.
  connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
  // The default size is set before the placement is loaded, so that it does not overwrite a
  // restored one.
  resize(Px(460, 320));
  LoadFormPlacement(this, Context_, "FoundForm", false);
}

// A destructor must not let an exception out, as that would end the program; a failed save is
// shown to the user instead.
TFoundForm::~TFoundForm() {
  try {
    SaveFormPlacement(this, Context_, "FoundForm", false);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

void TFoundForm::LoadFileList(const std::string& FileName, const std::string& TypeName) {
  // Read before the list is cleared, so a file that cannot be read leaves the old lines and title
  // in place.
  const std::string bytes = Context_.Platform.ReadHostFile(FileName);
  // The encoding is chosen for the whole file: one invalid UTF-8 sequence makes all of it be read
  // as Windows-1252.
  const QString text = Q(IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes));
  // CR LF stands first in the pattern; otherwise each such line end would split twice and add an
  // empty line.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // A final line end leaves an empty last piece: "a\nb\n" splits into a, b and an empty string.
  // Only that one is dropped. An empty file splits into one empty string and so gives an empty
  // list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  lbFiles->clear();
  for (const QString& line : lines) {
    auto* item = new QListWidgetItem(line, lbFiles);
    item->setSizeHint(QSize(fontMetrics().horizontalAdvance(line) + 8, 16));
  }
  setWindowTitle(Q(FoundFilesCaption(TypeName)));
}

}  // namespace tidro
