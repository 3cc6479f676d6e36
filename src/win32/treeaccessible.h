// The MSAA object of a tree view's client area, answered for the tree's items: each item's
// name (its text), role (outline item), state (selected, focused, expanded or collapsed,
// checked) and description (what the tree's owner says of it: the folder picker's mark in
// words). Neither Windows' proxy of the tree view (which reads custom state pictures as
// nothing) nor Wine's (which knows no items at all) can say what an item's pictures mean.
// What the item does not decide (the tree itself, its parent, its place) is left to the
// system's standard object.
#pragma once

#include "platform/windows/winapi.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tidro::win32 {

class TTreeAccessible {
 public:
  // What an item's pictures say.
  struct TFacts {
    std::string Description;
    bool Checkable = false;
    bool Checked = false;
    bool operator==(const TFacts&) const = default;
  };
  using TDescribe = std::function<TFacts(HTREEITEM Item)>;

  TTreeAccessible(HWND Tree, TDescribe Describe);
  // A client that still holds the object is told it is disconnected from then on.
  ~TTreeAccessible();
  TTreeAccessible(const TTreeAccessible&) = delete;
  TTreeAccessible& operator=(const TTreeAccessible&) = delete;

  // The tree's WM_GETOBJECT: true, with the result, for its client area.
  bool Answer(WPARAM W, LPARAM L, LRESULT& Result);

  // The MSAA child id of an item: the tree view's own where it maps them (Windows), so that
  // its events and these answers agree; else one of this object's (from 1). And back
  // (nullptr for no item).
  LONG ChildId(HTREEITEM Item);
  HTREEITEM ItemOf(LONG ChildId) const;

  // Tells listeners of an item whose pictures may have changed (only when its facts did).
  void Changed(HTREEITEM Item);
  // Tells listeners that the focus moved to a selected item (where the tree view does not).
  void Focused(HTREEITEM Item);

  HWND Tree() const { return Tree_; }
  TFacts FactsOf(HTREEITEM Item) const { return Describe_(Item); }

 private:
  class TObject;
  HWND Tree_;
  TDescribe Describe_;
  TObject* Object_ = nullptr;
  std::unordered_map<HTREEITEM, LONG> Ids_;
  std::vector<HTREEITEM> Items_;  // by own child id - 1
  std::unordered_map<HTREEITEM, TFacts> Told_;
};

}  // namespace tidro::win32
