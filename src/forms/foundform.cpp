#include "forms/foundform.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/foundlistmodel.h"
#include "lists/listcommands.h"
#include "util/textutil.h"

namespace tidro {

namespace {
// Work per slice of filling: short enough that paints and keys between slices go unnoticed;
// the first slice before the window shows is longer so that it opens with a full screen.
constexpr int kSliceMs = 15;
constexpr int kFirstSliceMs = 60;
constexpr int kItemHeight = 16;
}  // namespace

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
  Model_ = new TFoundListModel(this);
  lbFiles = new QListView(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  lbFiles->setAccessibleName(QStringLiteral("Files found"));
  // One row size for all: the view lays out a million rows without asking each one.
  lbFiles->setUniformItemSizes(true);
  lbFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lbFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbFiles->setModel(Model_);
  layout->addWidget(lbFiles);
  // A wider line widens every row; the view caches the row size, so it lays out again.
  connect(Model_, &TFoundListModel::WidestLineChanged, lbFiles,
          [this](int) { lbFiles->doItemsLayout(); });
  FillTimer_ = new QTimer(this);
  FillTimer_->setInterval(0);
  connect(FillTimer_, &QTimer::timeout, this, &TFoundForm::FillSlice);
  // Done is both the default and the cancel button: Enter and Esc close with OK.
  connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
  resize(Px(460, 320));
  LoadFormPlacement(this, Context_, "FoundForm", false);
}

TFoundForm::~TFoundForm() {
  try {
    SaveFormPlacement(this, Context_, "FoundForm", false);
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

void TFoundForm::LoadFileList(const std::string& FileName, const std::string& TypeName) {
  FillTimer_->stop();
  std::string bytes = Context_.Platform.ReadHostFile(FileName);
  if (!IsValidUtf8(bytes)) bytes = Cp1252ToUtf8(bytes);
  Model_->SetText(std::move(bytes), font(), kItemHeight);
  if (!Model_->FillSome(kFirstSliceMs)) FillTimer_->start();
  setWindowTitle(Q(FoundFilesCaption(TypeName)));
}

void TFoundForm::FillSlice() {
  if (Model_->FillSome(kSliceMs)) FillTimer_->stop();
}

int TFoundForm::FileCount() const {
  return Model_->rowCount();
}

QString TFoundForm::FileAt(int Row) const {
  return Model_->Line(Row);
}

bool TFoundForm::Filled() const {
  return Model_->Filled();
}

void TFoundForm::FinishFilling() {
  FillTimer_->stop();
  while (!Model_->FillSome(1000)) {
  }
}

}  // namespace tidro
