/*
 * Builds the restriction panel and carries its contents to and from a TRestrictionPanel value.
 * LoadPanel fills the controls, PanelState reads them, and validation works on that snapshot. The
 * handlers keep the enabled and visible states in step with the check boxes, the radio buttons and
 * the chosen comparison, then emit Changed to tell of an edit. LoadPanel also calls them directly,
 * because Qt sends no signal when a value is set to what it already was. The date and size blocks
 * are independent of each other, and list choices travel as indexes, with -1 for no choice.
 */
#include "wizard/restrictioneditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "forms/accessibility.h"
#include "forms/formutil.h"
#include "junktypes/junkwords.h"
#include "util/datetime.h"
#include "wizard/comparecombo.h"
#include "wizard/wizutil.h"

namespace tidro {

namespace {

TDateTime PickerDate(const QDateEdit* Picker) {
  const QDate d = Picker->date();
  return EncodeDate(d.year(), d.month(), d.day());
}

// The reverse of PickerDate; a time of day in Value is dropped, as the picker gets only year,
// month and day.
void SetPickerDate(QDateEdit* Picker, TDateTime Value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  Picker->setDate(QDate(y, m, d));
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------

TRestrictionEditor::TRestrictionEditor(QWidget* Parent) : THintPanel(Parent) {
  setObjectName(QStringLiteral("pnlRestrict"));
  auto* p = this;
  auto* layout = new QVBoxLayout(p);
  layout->setContentsMargins(0, 4, 0, 0);

  ckRstDate = new QCheckBox(QStringLiteral("Process matching files only if"), p);
  ckRstDate->setObjectName(QStringLiteral("ckRstDate"));
  ckRstDate->setStatusTip(
      QStringLiteral("If checked, only process files matching the date/age restrictions below"));
  rbDate = new QRadioButton(QStringLiteral("date"), p);
  rbDate->setObjectName(QStringLiteral("rbDate"));
  rbDate->setStatusTip(QStringLiteral("Restrict deletion by absolute date (e.g. 1/1/1999) "));
  rbAge = new QRadioButton(QStringLiteral("age"), p);
  rbAge->setObjectName(QStringLiteral("rbAge"));
  rbAge->setStatusTip(QStringLiteral("Restrict deleation by relative date (e.g. 1 year old)"));
  auto* row1 = new QHBoxLayout;
  row1->addWidget(ckRstDate);
  row1->addWidget(rbDate);
  row1->addWidget(rbAge);
  row1->addWidget(new QLabel(QStringLiteral("is"), p));
  row1->addStretch();
  layout->addLayout(row1);

  // Left without words here: rbDateClick fills it once date or age is chosen, because the two
  // modes use different words.
  cbDateType = new TCompareCombo(p);
  cbDateType->setObjectName(QStringLiteral("cbDateType"));
  cbDateType->setStatusTip(QStringLiteral("Choose comparison method for date/age restriction"));
  auto makePicker = [p](const char* Name, const char* Hint) {
    auto* picker = new QDateEdit(p);
    picker->setObjectName(QString::fromUtf8(Name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    // By default a QDateEdit goes back only to 1752 and pulls earlier dates up to that limit; this
    // lets them be shown and read back unchanged.
    picker->setMinimumDate(QDate(100, 1, 1));
    picker->setStatusTip(QString::fromUtf8(Hint));
    return picker;
  };
  dpDateDat1 = makePicker("dpDateDat1", "Choose a date. Click down-arrow for calendar.");
  dpDateDat2 = makePicker("dpDateDat2", "Choose second date. Click down-arrow for calendar.");
  auto makeAges = [p](const char* Name, const char* Hint) {
    auto* list = new QComboBox(p);
    list->setObjectName(QString::fromUtf8(Name));
    // The order of AgeWords matters: the index of the chosen word is what PanelState hands out and
    // LoadPanel takes.
    for (const char* word : AgeWords)
      list->addItem(QString::fromUtf8(word));
    // Undoes Qt's automatic choice of the first item, so that an age nobody has chosen reads as
    // -1.
    list->setCurrentIndex(-1);
    list->setStatusTip(QString::fromUtf8(Hint));
    return list;
  };
  cbAgeDat1 = makeAges("cbAgeDat1", "Choose a relative date");
  cbAgeDat2 = makeAges("cbAgeDat2", "Choose second relative date");
  lblDateAnd = new QLabel(QStringLiteral("and"), p);
  lblDateAnd->setObjectName(QStringLiteral("lblDateAnd"));
  auto* row2 = new QHBoxLayout;
  row2->setContentsMargins(20, 0, 0, 0);
  row2->addWidget(cbDateType);
  // The date picker and the age list of each value share one place.
  auto* value1 = new QGridLayout;
  // Both go into the same grid cell; rbDateClick shows one and hides the other, so changing the
  // mode does not move the row.
  value1->addWidget(dpDateDat1, 0, 0);
  value1->addWidget(cbAgeDat1, 0, 0);
  auto* value2 = new QGridLayout;
  value2->addWidget(dpDateDat2, 0, 0);
  value2->addWidget(cbAgeDat2, 0, 0);
  row2->addLayout(value1);
  row2->addWidget(lblDateAnd);
  row2->addLayout(value2);
  row2->addStretch();
  layout->addLayout(row2);

  ckRstSize = new QCheckBox(QStringLiteral("Process matching files only if size is"), p);
  ckRstSize->setObjectName(QStringLiteral("ckRstSize"));
  ckRstSize->setStatusTip(
      QStringLiteral("If checked, only process files matching the size restrictions below"));
  layout->addWidget(ckRstSize);
  cbSizeType = new TCompareCombo(p);
  cbSizeType->setObjectName(QStringLiteral("cbSizeType"));
  cbSizeType->setStatusTip(QStringLiteral("Choose comparison method for size restriction"));
  // Unlike the date list, this one has a single set of words and is filled once. The change
  // handler is connected further down, so filling it here triggers nothing.
  cbSizeType->SetWords(SizeCompareWords, kCompareKindCount);
  auto makeSize = [this, p](const char* Name, const char* Hint) {
    auto* box = new QLineEdit(p);
    box->setObjectName(QString::fromUtf8(Name));
    box->setStatusTip(QString::fromUtf8(Hint));
    box->setFixedWidth(Px(80));
    box->installEventFilter(this);
    // The lambda captures the box, so one handler serves both size boxes and knows which one to
    // clean.
    connect(box, &QLineEdit::textChanged, this, [this, box] { ebSizeChange(box); });
    return box;
  };
  ebSizeDat1 = makeSize("ebSizeDat1", "Enter file size");
  ebSizeDat2 = makeSize("ebSizeDat2", "Enter second file size");
  lblSizeAnd = new QLabel(QStringLiteral("and"), p);
  lblSizeAnd->setObjectName(QStringLiteral("lblSizeAnd"));
  cbSizeUnits = new QComboBox(p);
  cbSizeUnits->setObjectName(QStringLiteral("cbSizeUnits"));
  for (const char* word : SizeUnitWords)
    cbSizeUnits->addItem(QString::fromUtf8(word));
  cbSizeUnits->setCurrentIndex(-1);
  cbSizeUnits->setStatusTip(QStringLiteral("Select units for file size"));
  auto* row4 = new QHBoxLayout;
  row4->setContentsMargins(20, 0, 0, 0);
  row4->addWidget(cbSizeType);
  row4->addWidget(ebSizeDat1);
  row4->addWidget(lblSizeAnd);
  row4->addWidget(ebSizeDat2);
  row4->addWidget(cbSizeUnits);
  row4->addStretch();
  layout->addLayout(row4);

  for (QWidget* w : {static_cast<QWidget*>(cbDateType), static_cast<QWidget*>(cbSizeType)})
    w->setMinimumWidth(Px(110));
  for (QWidget* w : {static_cast<QWidget*>(dpDateDat1), static_cast<QWidget*>(dpDateDat2),
                     static_cast<QWidget*>(cbAgeDat1), static_cast<QWidget*>(cbAgeDat2)})
    w->setFixedWidth(Px(112));

  // A list's name says what it compares or holds (its current value is not its name).
  NameControl(cbDateType, QStringLiteral("Date or age comparison"));
  NameControl(dpDateDat1, QStringLiteral("Date"));
  NameControl(dpDateDat2, QStringLiteral("Second date"));
  NameControl(cbAgeDat1, QStringLiteral("Age"));
  NameControl(cbAgeDat2, QStringLiteral("Second age"));
  NameControl(cbSizeType, QStringLiteral("Size comparison"));
  NameControl(ebSizeDat1, QStringLiteral("Size"));
  NameControl(ebSizeDat2, QStringLiteral("Second size"));
  NameControl(cbSizeUnits, QStringLiteral("Size units"));

  // Starting state: both blocks off, every other control disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{
           rbDate, rbAge, cbDateType, dpDateDat1, dpDateDat2, cbAgeDat1, cbAgeDat2, lblDateAnd,
           cbSizeType, ebSizeDat1, ebSizeDat2, cbSizeUnits, lblSizeAnd})
    w->setEnabled(false);

  // These connections come after the starting state is set, so building the panel does not run the
  // handlers or emit Changed through them.
  connect(ckRstDate, &QCheckBox::toggled, this, &TRestrictionEditor::ckRstDateClick);
  // A radio button also reports being switched off. Without the test, going from age to date would
  // run rbDateClick for both modes, and the list could end up with the wrong words.
  connect(rbDate, &QRadioButton::toggled, this, [this](bool On) {
    if (On) rbDateClick(0);
  });
  connect(rbAge, &QRadioButton::toggled, this, [this](bool On) {
    if (On) rbDateClick(1);
  });
  connect(cbDateType, &QComboBox::currentIndexChanged, this, &TRestrictionEditor::cbDateTypeChange);
  connect(cbAgeDat1, &QComboBox::currentIndexChanged, this, &TRestrictionEditor::Changed);
  connect(cbAgeDat2, &QComboBox::currentIndexChanged, this, &TRestrictionEditor::Changed);
  connect(dpDateDat1, &QDateEdit::dateChanged, this, &TRestrictionEditor::Changed);
  connect(dpDateDat2, &QDateEdit::dateChanged, this, &TRestrictionEditor::Changed);
  connect(ckRstSize, &QCheckBox::toggled, this, &TRestrictionEditor::ckRstSizeClick);
  connect(cbSizeType, &QComboBox::currentIndexChanged, this, &TRestrictionEditor::cbSizeTypeChange);
  connect(cbSizeUnits, &QComboBox::currentIndexChanged, this, &TRestrictionEditor::Changed);
}

void TRestrictionEditor::SetPickerDays(int Year, int Month, int Day) {
  for (QDateEdit* picker : {dpDateDat1, dpDateDat2}) {
    // With signals blocked, setting the days is not reported as an edit: Changed is not emitted.
    QSignalBlocker block(picker);
    picker->setDate(QDate(Year, Month, Day));
  }
}

// ---- Values -------------------------------------------------------------------------------

void TRestrictionEditor::LoadPanel(const TRestrictionPanel& P) {
  // Blocks are only ever switched on here: a box that is off in P is left as it stands, so the
  // panel is expected to be in its starting state. Changed is emitted several times on the way,
  // and a listener that reads PanelState then sees a partly loaded panel.
  if (P.DateBoxChecked) {
    ckRstDate->setChecked(true);
    ckRstDateClick();
    (P.DateChecked ? rbDate : rbAge)->setChecked(true);
    // Has to come before the comparison is set, because it refills the list and leaves it without
    // a choice.
    rbDateClick(P.DateChecked ? 0 : 1);
    cbDateType->setCurrentIndex(P.DateType);
    // Called directly for the case where DateType is -1: the list already stands at -1 then and
    // sends no signal, yet the second controls must be brought in line.
    cbDateTypeChange();
  }
  SetPickerDate(dpDateDat1, P.Date1);
  SetPickerDate(dpDateDat2, P.Date2);
  // The ages follow the comparison, since cbDateTypeChange clears the second age when the
  // comparison takes one value. Set earlier, it could be lost.
  cbAgeDat1->setCurrentIndex(P.Age1);
  cbAgeDat2->setCurrentIndex(P.Age2);
  if (P.SizeBoxChecked) {
    ckRstSize->setChecked(true);
    ckRstSizeClick();
    cbSizeType->setCurrentIndex(P.SizeType);
    cbSizeTypeChange();
  }
  // After the size comparison for the same reason: cbSizeTypeChange can empty the second box. The
  // texts pass through ebSizeChange, so they are cleaned like typed ones.
  ebSizeDat1->setText(Q(P.Size1));
  ebSizeDat2->setText(Q(P.Size2));
  cbSizeUnits->setCurrentIndex(P.SizeUnits);
}

// A raw snapshot without any checks: values of disabled or hidden controls are included, lists
// without a choice give -1, and sizes stay text. Until a mode is picked, DateChecked and
// AgeChecked are both false.
TRestrictionPanel TRestrictionEditor::PanelState() const {
  TRestrictionPanel p;
  p.DateBoxChecked = ckRstDate->isChecked();
  p.DateChecked = rbDate->isChecked();
  p.AgeChecked = rbAge->isChecked();
  p.DateType = cbDateType->currentIndex();
  p.Date1 = PickerDate(dpDateDat1);
  p.Date2 = PickerDate(dpDateDat2);
  p.Age1 = cbAgeDat1->currentIndex();
  p.Age2 = cbAgeDat2->currentIndex();
  p.SizeBoxChecked = ckRstSize->isChecked();
  p.SizeType = cbSizeType->currentIndex();
  p.Size1 = S(ebSizeDat1->text());
  p.Size2 = S(ebSizeDat2->text());
  p.SizeUnits = cbSizeUnits->currentIndex();
  return p;
}

bool TRestrictionEditor::RestrictionsValid(bool DeletesPageShown) const {
  // The namespace is needed: inside the class the bare name finds this member, which takes one
  // argument, and hides the free function.
  return tidro::RestrictionsValid(PanelState(), DeletesPageShown);
}

// ---- Handlers -----------------------------------------------------------------------------

void TRestrictionEditor::ckRstDateClick() {
  const bool on = ckRstDate->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{rbDate, rbAge, cbDateType, cbAgeDat1, dpDateDat1})
    w->setEnabled(on);
  // The second value needs both conditions: with the block on, a comparison that takes one value
  // still leaves the second controls disabled.
  const bool second = on && NeedsSecondValue(cbDateType->currentIndex());
  for (QWidget* w : std::initializer_list<QWidget*>{cbAgeDat2, dpDateDat2, lblDateAnd})
    w->setEnabled(second);
  emit Changed();
}

// Value is 0 for dates and 1 for ages. The two modes have their own words, so the list is refilled
// and the comparison has to be chosen again, even when the same mode is set twice.
void TRestrictionEditor::rbDateClick(int Value) {
  {
    // Replacing the words clears the choice without a comparison change: the second
    // values keep their enabled state until the next one.
    QSignalBlocker block(cbDateType);
    if (Value == 0)
      cbDateType->SetWords(DateCompareWords, kCompareKindCount);
    else
      cbDateType->SetWords(AgeCompareWords, kCompareKindCount);
  }
  const bool dates = Value == 0;
  dpDateDat1->setVisible(dates);
  dpDateDat2->setVisible(dates);
  cbAgeDat1->setVisible(!dates);
  cbAgeDat2->setVisible(!dates);
  cbDateType->update();
  // The list's own signal was blocked, so this is what reports the cleared comparison.
  emit Changed();
}

void TRestrictionEditor::cbDateTypeChange() {
  const bool second = NeedsSecondValue(cbDateType->currentIndex());
  dpDateDat2->setEnabled(second);
  cbAgeDat2->setEnabled(second);
  lblDateAnd->setEnabled(second);
  // Only the age is cleared, as a date picker has no empty state and keeps its date. If an age was
  // chosen, the clearing emits Changed by itself, so listeners must cope with two in a row.
  if (!second) cbAgeDat2->setCurrentIndex(-1);
  emit Changed();
}

// Same scheme as ckRstDateClick. The texts and the units stay in place while the block is off.
void TRestrictionEditor::ckRstSizeClick() {
  const bool on = ckRstSize->isChecked();
  cbSizeType->setEnabled(on);
  ebSizeDat1->setEnabled(on);
  cbSizeUnits->setEnabled(on);
  const bool second = on && NeedsSecondValue(cbSizeType->currentIndex());
  ebSizeDat2->setEnabled(second);
  lblSizeAnd->setEnabled(second);
  emit Changed();
}

void TRestrictionEditor::cbSizeTypeChange() {
  const bool second = NeedsSecondValue(cbSizeType->currentIndex());
  ebSizeDat2->setEnabled(second);
  // Dropping a size that no longer applies keeps it out of PanelState. Clearing a filled box runs
  // ebSizeChange before the lines below, so listeners may be called while the "and" label is still
  // enabled.
  if (!second) ebSizeDat2->clear();
  lblSizeAnd->setEnabled(second);
  emit Changed();
}

void TRestrictionEditor::ebSizeChange(QLineEdit* Box) {
  const std::string text = S(Box->text());
  // Catches text that does not arrive key by key, such as a paste or a value from LoadPanel;
  // single keys are filtered in eventFilter.
  const std::string digits = FilterSizeText(text);
  if (digits != text) {
    PutCleanedText(Box, Q(digits));  // comes back here with the clean text
    // No Changed for the raw text: the pass with the clean text emits it, so listeners never read
    // the rejected characters.
    return;
  }
  emit Changed();
}

bool TRestrictionEditor::eventFilter(QObject* Watched, QEvent* Event) {
  // The key filter is asked only about the two size boxes. A rejected key ends here, while other
  // events go on to the base class, which needs mouse moves and enabled changes for its hints.
  if ((Watched == ebSizeDat1 || Watched == ebSizeDat2) && KeyFiltered(Event, SizeKeyFiltered))
    return true;
  // The panel also watches every control in it for the hints of disabled ones.
  return THintPanel::eventFilter(Watched, Event);
}

}  // namespace tidro
