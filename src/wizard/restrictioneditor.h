// The restriction panel of the wizard's Deletes page: the date or age block and the size
// block, the enabling of their controls, the digits-only size boxes, and the panel's values
// as plain values (TRestrictionPanel), whose completeness rules live in
// junktypes/typewizrules.h. Every handler ends by emitting Changed, on which the wizard
// recomputes its buttons.
//
// Use (the wizard holds one, below its Deletes list):
//
//   auto* Editor = new TRestrictionEditor(Page);
//   connect(Editor, &TRestrictionEditor::Changed, ...);
//   Editor->LoadPanel(Choices.Panel); // runs the handlers after setting each value
//   Editor->PanelState();             // the values as the type builder takes them
#pragma once

#include "junktypes/typewizrules.h"
#include "wizard/hintpanel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tidro {

class TCompareCombo;

class TRestrictionEditor : public THintPanel {
  Q_OBJECT
 public:
  // Both blocks off, every other control disabled, no list with a selection.
  explicit TRestrictionEditor(QWidget* Parent);

  // Both date pickers show the given day; no change is notified.
  void SetPickerDays(int Year, int Month, int Day);
  // Fills the controls from plain values, as the core's ChoicesFromType gives them for a
  // type (junktypes/typechoices.h): a box in use is checked and its choices set in the
  // order a user sets them, then every value is set.
  void LoadPanel(const TRestrictionPanel& Panel);
  // The controls as plain values.
  TRestrictionPanel PanelState() const;
  // The completeness test; true when DeletesPageShown is false.
  bool RestrictionsValid(bool DeletesPageShown) const;

  // ---- Controls -------------------------------------------------------------------------
  QCheckBox* ckRstDate;
  QRadioButton *rbDate, *rbAge;
  TCompareCombo* cbDateType;
  QDateEdit *dpDateDat1, *dpDateDat2;
  QComboBox *cbAgeDat1, *cbAgeDat2;
  QLabel* lblDateAnd;
  QCheckBox* ckRstSize;
  TCompareCombo* cbSizeType;
  QLineEdit *ebSizeDat1, *ebSizeDat2;
  QComboBox* cbSizeUnits;
  QLabel* lblSizeAnd;

  // ---- Handlers (LoadPanel runs them after setting each value) --------------------
  void ckRstDateClick();
  void rbDateClick(int Value);
  void cbDateTypeChange();
  void ckRstSizeClick();
  void cbSizeTypeChange();
  void ebSizeChange(QLineEdit* Box);

 signals:
  // A value or the enabling of the panel changed.
  void Changed();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace tidro
