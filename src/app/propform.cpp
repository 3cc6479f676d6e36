/*
 * Builds a tool window with a Done button above a read-only text box, and fills that box with a
 * junk file type's description. The constructor loads the window's placement and the destructor
 * saves it, so both must pass the same name.
 */
#include "app/propform.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "forms/richtextsink.h"
#include "junktypes/describe.h"
#include "junktypes/drives.h"

namespace tidro {

TPropForm::TPropForm(QWidget* Owner, const TAppContext& Context, TDrives& Drives)
    : QDialog(Owner, Qt::Tool), Context_(Context), Drives_(Drives) {
  setObjectName(QStringLiteral("PropForm"));
  setWindowTitle(QStringLiteral("Tidro - junk file type properties"));
  setFont(FormFont());
  setMinimumSize(Px(320, 240));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* strip = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&Done"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  strip->addWidget(btnOK);
  strip->addStretch();
  layout->addLayout(strip);
  reProps = new QTextEdit(this);
  reProps->setObjectName(QStringLiteral("reProps"));
  reProps->setAccessibleName(QStringLiteral("Description"));
  reProps->setReadOnly(true);
  reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(reProps);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  resize(Px(440, 400));
  // Comes after the default resize, which would otherwise override a loaded size.
  LoadFormPlacement(this, Context_, "PropForm", true);
}

TPropForm::~TPropForm() {
  // Destructors are noexcept by default, so an exception leaving this one would end the program.
  try {
    SaveFormPlacement(this, Context_, "PropForm", true);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

void TPropForm::ShowType(const TJunkFileObj& Type) {
  TTextEditSink sink(reProps);
  // The drive text is asked for on every call, not kept from construction.
  Describe(Type, sink, Drives_.LocalDrivesText(), Context_.Platform.Locale().DateSeparator);
}

}  // namespace tidro
