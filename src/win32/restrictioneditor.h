// The restriction panel of the wizard's Deletes page: the date or age block and the size
// block, the enabling of their controls and the digits-only size boxes. Its controls are
// children of the wizard's window, which passes their notifications on; their values as
// plain values (TRestrictionPanel) go to the core's completeness test and type builder
// (junktypes/typewizrules.h, junktypes/typechoices.h). Every handler but the painter ends
// with OnChanged, on which the wizard recomputes its buttons.
#pragma once

#include <functional>
#include <vector>

#include "junktypes/typewizrules.h"
#include "platform/windows/winapi.h"

namespace tidro::win32 {

class TRestrictionEditor {
 public:
  enum : int {
    idRstDate = 300,
    idDate,
    idAge,
    idIs,
    idDateType,
    idDateDat1,
    idAgeDat1,
    idDateAnd,
    idDateDat2,
    idAgeDat2,
    idRstSize,
    idSizeType,
    idSizeDat1,
    idSizeAnd,
    idSizeDat2,
    idSizeUnits,
  };

  // Creates the controls in Parent (hidden): both blocks off, every other control disabled,
  // no list with a selection, the date words in the comparison list. Px scales design
  // pixels to the window's.
  TRestrictionEditor(HWND Parent, HFONT Font, const std::function<int(int)>& Px);
  ~TRestrictionEditor();
  TRestrictionEditor(const TRestrictionEditor&) = delete;
  TRestrictionEditor& operator=(const TRestrictionEditor&) = delete;

  // Places the panel with its top left corner at (X, Y) of the parent.
  void Layout(int X, int Y);
  // The panel's height in design pixels.
  static constexpr int kHeight = 96;
  // The panel's controls in child order, and whether one of them is in front (the date
  // pickers and the age lists share their places).
  const std::vector<HWND>& Controls() const { return Controls_; }
  bool InFront(HWND Control) const;
  // The hint of one of the panel's controls ("" for none).
  static const char* HintOf(int Id);

  // Both date pickers show the given day; no change is notified.
  void SetPickerDays(TDateTime Day);
  // Sets the controls to Panel in the wizard's order (box, date or age, comparison, values),
  // running each handler after its value.
  void LoadPanel(const TRestrictionPanel& Panel);
  // The controls as plain values.
  TRestrictionPanel PanelState() const;

  // The parent's WM_COMMAND, WM_NOTIFY and WM_DRAWITEM for the panel's controls; true when
  // the message was the panel's.
  bool Command(int Id, int Code);
  bool Notify(const NMHDR& Header);
  bool DrawItem(const DRAWITEMSTRUCT& Item);

  std::function<void()> OnChanged;

  HWND ckRstDate = nullptr, rbDate = nullptr, rbAge = nullptr, lblIs = nullptr,
       cbDateType = nullptr, dpDateDat1 = nullptr, cbAgeDat1 = nullptr, lblDateAnd = nullptr,
       dpDateDat2 = nullptr, cbAgeDat2 = nullptr, ckRstSize = nullptr, cbSizeType = nullptr,
       ebSizeDat1 = nullptr, lblSizeAnd = nullptr, ebSizeDat2 = nullptr, cbSizeUnits = nullptr;

  // ---- Handlers --------------------------------------------------------------------------
  void ckRstDateClick();
  void rbDateClick(int Value);
  void cbDateTypeChange();
  void ckRstSizeClick();
  void cbSizeTypeChange();
  void ebSizeChange(HWND Box);

 private:
  void Changed();
  void FillCompareList(HWND List, const char* const* Words);
  void ShowPlaces();

  HWND Parent_;
  std::function<int(int)> Px_;
  HFONT CompareFont_ = nullptr;
  std::vector<HWND> Controls_;
  bool Dates_ = true;  // the date pickers are in front
  bool Shown_ = false;
};

}  // namespace tidro::win32
