/*
 * Runs a small dialog with one text box for a file specification and lets OK be pressed only while
 * CheckSpec accepts the text. A changed text goes through ebSpecChange, which either puts a
 * cleaned text back or shows the status and sets OK. The caller loads the box with SetSpec, runs
 * the dialog and reads the result with Spec.
 */
#include "wizard/specform.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "selection/entrychecks.h"
#include "wizard/wizutil.h"

namespace tidro {

TSpecForm::TSpecForm(QWidget* Owner, const TAppContext& Context)
    : QDialog(Owner, Qt::Tool), Context_(Context) {
  setObjectName(QStringLiteral("SpecForm"));
  setWindowTitle(QStringLiteral("Tidro - files to process"));
  setFont(FormFont());
  auto* layout = new QVBoxLayout(this);
  ebSpec = new QLineEdit(this);
  ebSpec->setObjectName(QStringLiteral("ebSpec"));
  ebSpec->setAccessibleName(QStringLiteral("File specification"));
  layout->addWidget(ebSpec);
  lblStat = new QLabel(this);
  lblStat->setObjectName(QStringLiteral("lblStat"));
  lblStat->setAlignment(Qt::AlignCenter);
  lblStat->setTextFormat(Qt::PlainText);
  lblStat->setMinimumHeight(lblStat->fontMetrics().height());
  layout->addWidget(lblStat);
  MakeOkCancel(this, QStringLiteral("OK"), QStringLiteral("Cancel"), btnOK, btnCancel);
  // An empty box that stays empty emits no textChanged, so no check would turn OK off.
  btnOK->setEnabled(false);
  layout->addLayout(OkCancelRow(btnOK, btnCancel, true));
  connect(ebSpec, &QLineEdit::textChanged, this, &TSpecForm::ebSpecChange);
  ebSpec->installEventFilter(this);
  resize(Px(300), sizeHint().height());
  LoadFormPlacement(this, Context_, "SpecForm", false);
}

TSpecForm::~TSpecForm() {
  // An exception that left a destructor would end the program.
  try {
    SaveFormPlacement(this, Context_, "SpecForm", false);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

std::string TSpecForm::Spec() const {
  return S(ebSpec->text());
}

void TSpecForm::SetSpec(const std::string& Value) {
  if (ebSpec->text() != Q(Value)) {
    ebSpec->setText(Q(Value));  // runs the check
    return;
  }
  // The same text (an empty box for a new entry): the status line stays as it is, empty at
  // first; OK follows the OK rule.
  btnOK->setEnabled(CheckSpec(S(ebSpec->text())).OkEnabled);
}

bool TSpecForm::eventFilter(QObject* Watched, QEvent* Event) {
  // True swallows the key before the box sees it.
  if (Watched == ebSpec && KeyFiltered(Event, SpecKeyFiltered)) return true;
  return QDialog::eventFilter(Watched, Event);
}

void TSpecForm::ebSpecChange() {
  const TEntryCheck check = CheckSpec(S(ebSpec->text()));
  if (check.Changed) {
    // The nested run sets the status and OK, so this outer run must not go on with its outdated
    // result.
    PutCleanedText(ebSpec, Q(check.Text));  // runs this check again on the clean text
    return;
  }
  lblStat->setText(Q(check.Status));
  btnOK->setEnabled(check.OkEnabled);
}

}  // namespace tidro
