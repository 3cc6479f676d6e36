// The restriction panel on its own, without the wizard around it.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <string>

#include "junktypes/junkwords.h"
#include "wizard/comparecombo.h"
#include "wizard/restrictioneditor.h"

namespace tidro::test {
namespace {

// The wizard recomputes its buttons on the panel's change notification: every change a user
// makes to a value raises it exactly once, a pasted size cleaned of its letters included.
TEST(TRestrictionEditorTest, EveryValueChangeNotifiesOnce) {
  struct TCase {
    const char* What;
    std::function<void(TRestrictionEditor&)> Change;
  };
  const TCase cases[] = {
      {"date box unchecked", [](TRestrictionEditor& E) { E.ckRstDate->click(); }},
      {"age chosen", [](TRestrictionEditor& E) { E.rbAge->click(); }},
      {"date comparison", [](TRestrictionEditor& E) { E.cbDateType->setCurrentIndex(ckBetween); }},
      {"first age", [](TRestrictionEditor& E) { E.cbAgeDat1->setCurrentIndex(as1Week); }},
      {"second age", [](TRestrictionEditor& E) { E.cbAgeDat2->setCurrentIndex(as1Year); }},
      {"first date", [](TRestrictionEditor& E) { E.dpDateDat1->setDate(QDate(2023, 1, 5)); }},
      {"second date", [](TRestrictionEditor& E) { E.dpDateDat2->setDate(QDate(2023, 2, 5)); }},
      {"size box unchecked", [](TRestrictionEditor& E) { E.ckRstSize->click(); }},
      {"size comparison", [](TRestrictionEditor& E) { E.cbSizeType->setCurrentIndex(ckBelow); }},
      {"first size", [](TRestrictionEditor& E) { E.ebSizeDat1->setText(QStringLiteral("12")); }},
      {"second size pasted", [](TRestrictionEditor& E) { E.ebSizeDat2->setText("1a2"); }},
      {"size unit", [](TRestrictionEditor& E) { E.cbSizeUnits->setCurrentIndex(suKB); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRestrictionEditor editor(nullptr);
    editor.ckRstDate->setChecked(true);
    editor.rbDate->setChecked(true);
    editor.ckRstSize->setChecked(true);
    int changes = 0;
    QObject::connect(&editor, &TRestrictionEditor::Changed, [&changes] { ++changes; });
    c.Change(editor);
    EXPECT_EQ(changes, 1);
  }
  TRestrictionEditor editor(nullptr);
  editor.ebSizeDat2->setText("1a2");
  EXPECT_EQ(editor.ebSizeDat2->text(), "12");
  EXPECT_EQ(editor.PanelState().Size2, "12");
}

}  // namespace
}  // namespace tidro::test
