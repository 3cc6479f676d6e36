/*
 * Shows the program's help in one window that is made on first use and then reused. ShowHelp gets
 * that window, shows it and has ShowTopic load the file and scroll to the topic's anchor. Closing
 * only hides the window, so the loaded text stays until DestroyInstance.
 */
#include "forms/helpform.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "forms/formutil.h"
#include "util/helptopics.h"

namespace tidro {

namespace {
// Becomes null by itself when the window is deleted, so Instance can make a new one.
QPointer<THelpForm> HelpWindow;
}

THelpForm::THelpForm() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Tidro Help"));
  setFont(FormFont());
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  Browser_ = new QTextBrowser(this);
  Browser_->setObjectName(QStringLiteral("reHelp"));
  Browser_->setAccessibleName(QStringLiteral("Help text"));
  Browser_->setOpenExternalLinks(false);
  layout->addWidget(Browser_);
  auto* strip = new QHBoxLayout;
  strip->addStretch();
  btnClose_ = new QPushButton(QStringLiteral("&Close"), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  strip->addWidget(btnClose_);
  layout->addLayout(strip);
  connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
  // Esc closes the help window, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  resize(Px(560, 480));
}

void THelpForm::ShowTopic(const std::string& HelpFileName, int HelpContext) {
  // A second topic of the same file only scrolls; the file is not read again.
  if (LoadedFile_ != HelpFileName || Browser_->document()->isEmpty()) {
    QFile file(Q(HelpFileName));
    if (file.open(QIODevice::ReadOnly)) {
      Browser_->setHtml(QString::fromUtf8(file.readAll()));
      LoadedFile_ = HelpFileName;
    } else {
      // Both arguments go in at one pass, so a "%2" within the file name stays as it is.
      Browser_->setHtml(QStringLiteral("<p>The help file <b>%1</b> cannot be opened: %2.</p>")
                            .arg(Q(HelpFileName).toHtmlEscaped(), file.errorString()));
      // Forgetting the name makes the next call try the file again.
      LoadedFile_.clear();
    }
  }
  const std::string anchor = HelpAnchor(HelpContext);
  if (!anchor.empty())
    Browser_->scrollToAnchor(Q(anchor));
  else
    Browser_->moveCursor(QTextCursor::Start);
}

THelpForm& THelpForm::Instance() {
  if (!HelpWindow) HelpWindow = new THelpForm;
  return *HelpWindow;
}

THelpForm* THelpForm::Current() {
  // A closed window still exists but counts as none here.
  return HelpWindow && HelpWindow->isVisible() ? HelpWindow.data() : nullptr;
}

void THelpForm::DestroyInstance() {
  delete HelpWindow.data();
}

void THelpForm::ShowHelp(const std::string& HelpFileName, int HelpContext) {
  THelpForm& form = Instance();
  // Qt applies a modality change only at the next show, so it is set while hidden. Without it, an
  // open modal dialog would block the help window's input.
  if (!form.isVisible()) form.setWindowModality(Qt::ApplicationModal);
  form.show();
  form.ShowTopic(HelpFileName, HelpContext);
  form.raise();
  form.activateWindow();
}

}  // namespace tidro
