/*
 * Answers MSAA questions about a tree view and raises the events that go with them. The window's
 * owner passes WM_GETOBJECT to Answer, which hands out one reference-counted COM object. A
 * question to that object goes from the child id through Resolve to a tree item, and the answer is
 * built from the tree view's messages and the owner's Describe_ callback; for the tree itself most
 * questions go on to the system's standard object. Child ids come from ChildId and are turned back
 * by ItemOf, so the two must agree. Changed and Focused raise events with the same ids.
 */
#include "win32/treeaccessible.h"

#include <oleacc.h>

#include "win32/guitext.h"

namespace tidro::win32 {

// The COM object that clients hold. It may outlive the window: once its owner is gone,
// every question is answered as disconnected.
class TTreeAccessible::TObject final : public IAccessible {
 public:
  // The result of the creation is not kept: if it fails, Std_ stays null and the questions answer
  // CO_E_OBJNOTCONNECTED, just as they do after Disconnect.
  explicit TObject(TTreeAccessible* Owner) : Owner_(Owner) {
    CreateStdAccessibleObject(Owner->Tree(), OBJID_CLIENT, __uuidof(IAccessible),
                              reinterpret_cast<void**>(&Std_));
  }
  // Runs from the owner's destructor and again from the last Release. Clearing Std_ makes the
  // second run do nothing, so the standard object is released once.
  void Disconnect() {
    Owner_ = nullptr;
    if (Std_) Std_->Release();
    Std_ = nullptr;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Out) override {
    if (!Out) return E_POINTER;
    // The three ids share one pointer because the class has a single chain of bases: IAccessible
    // derives from IDispatch, which derives from IUnknown. A client that compares IUnknown
    // pointers therefore sees one identity.
    if (Iid == IID_IUnknown || Iid == IID_IDispatch || Iid == __uuidof(IAccessible)) {
      *Out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *Out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&Refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because Refs_ no longer exists after "delete this", yet the
    // count still has to be returned.
    const LONG refs = InterlockedDecrement(&Refs_);
    if (refs == 0) {
      Disconnect();
      delete this;
    }
    return ULONG(refs);
  }

  // IDispatch: clients of MSAA call the interface itself.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
    if (Count) *Count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
    if (!Std_) return CO_E_OBJNOTCONNECTED;
    return Std_->get_accParent(Parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* Count) override {
    if (!Std_) return CO_E_OBJNOTCONNECTED;
    return Std_->get_accChildCount(Count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Out) override {
    HTREEITEM item = nullptr;
    // Success from Resolve also means that Owner_ and Std_ are set, so the lines after it use both
    // without a test. The other methods that take a child id rely on the same rule.
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accChild(Child, Out);
    if (!Out) return E_POINTER;
    *Out = nullptr;  // an item is a simple element of the tree
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accName(Child, Name);
    // The buffer starts zeroed, so an item the tree cannot read gives an empty text, which Text
    // turns into S_FALSE with a null string. With MAX_PATH at 260, a name is cut after 259
    // characters and its terminator.
    wchar_t text[MAX_PATH + 1] = {};
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    SendMessageW(Owner_->Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return Text(text, Name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accValue(Child, Value);
    // An outline item's value is its level, as the system's tree says it.
    int level = 0;
    // Counts the ancestors: a root item has no parent and gives "0", its child "1", a grandchild
    // "2".
    for (HTREEITEM p = TreeView_GetParent(Owner_->Tree(), item); p;
         p = TreeView_GetParent(Owner_->Tree(), p))
      ++level;
    return Text(std::to_wstring(level), Value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accDescription(Child, Description);
    // The facts are asked for afresh and not taken from Told_, so a client gets the present
    // description even if Changed has not been called for it yet.
    return Text(W(Owner_->FactsOf(item).Description), Description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!Role) return E_POINTER;
    VariantInit(Role);
    Role->vt = VT_I4;
    // The tree's own role is answered here and not by the standard object, so the outline items
    // have an outline as their container.
    Role->lVal = item ? ROLE_SYSTEM_OUTLINEITEM : ROLE_SYSTEM_OUTLINE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accState(Child, State);
    if (!State) return E_POINTER;
    const HWND tree = Owner_->Tree();
    LONG state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    // A tree view has no focus item apart from its selection, so an item is focused when it is
    // selected and the tree holds the keyboard focus.
    if (TreeView_GetSelection(tree) == item) {
      state |= STATE_SYSTEM_SELECTED;
      if (GetFocus() == tree) state |= STATE_SYSTEM_FOCUSED;
    }
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN;
    tv.hItem = item;
    tv.stateMask = TVIS_EXPANDED;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // A leaf gets neither the expanded nor the collapsed state, since it has nothing to open.
    if (tv.cChildren)
      state |= (tv.state & TVIS_EXPANDED) ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    const TFacts facts = Owner_->FactsOf(item);
    if (facts.Checkable && facts.Checked) state |= STATE_SYSTEM_CHECKED;
    VariantInit(State);
    State->vt = VT_I4;
    State->lVal = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override {
    return Forward(Child, Help, &IAccessible::get_accHelp);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, LONG* Topic) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->get_accHelpTopic(File, Child, Topic);
    if (File) *File = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Keys) override {
    return Forward(Child, Keys, &IAccessible::get_accKeyboardShortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focus) override {
    if (!Std_) return CO_E_OBJNOTCONNECTED;
    if (!Focus) return E_POINTER;
    const HWND tree = Owner_->Tree();
    // The standard object knows the window but not the item, so the selected item is named here
    // first. Without the keyboard focus or without a selection, the standard object answers.
    if (GetFocus() == tree)
      if (HTREEITEM selected = TreeView_GetSelection(tree)) {
        VariantInit(Focus);
        Focus->vt = VT_I4;
        Focus->lVal = Owner_->ChildId(selected);
        return S_OK;
      }
    return Std_->get_accFocus(Focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selection) override {
    if (!Std_) return CO_E_OBJNOTCONNECTED;
    if (!Selection) return E_POINTER;
    // VariantInit leaves VT_EMPTY, so with no selection the client gets an empty variant together
    // with S_FALSE.
    VariantInit(Selection);
    if (HTREEITEM selected = TreeView_GetSelection(Owner_->Tree())) {
      Selection->vt = VT_I4;
      Selection->lVal = Owner_->ChildId(selected);
      return S_OK;
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
    return Forward(Child, Action, &IAccessible::get_accDefaultAction);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT Child) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->accSelect(Flags, Child);
    // Taking the focus also selects the item below, because the selection is what marks the
    // focused item in a tree view.
    if (Flags & SELFLAG_TAKEFOCUS) SetFocus(Owner_->Tree());
    if (Flags & (SELFLAG_TAKESELECTION | SELFLAG_TAKEFOCUS))
      TreeView_SelectItem(Owner_->Tree(), item);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                        VARIANT Child) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->accLocation(Left, Top, Width, Height, Child);
    if (!Left || !Top || !Width || !Height) return E_POINTER;
    RECT r{};
    // TRUE asks for the rectangle of the item's text alone, not of the full row.
    if (!TreeView_GetItemRect(Owner_->Tree(), item, &r, TRUE)) return S_FALSE;  // scrolled away
    // The rectangle is mapped as two points, from the tree's client area to the screen. Only after
    // that are width and height taken: left 120 and right 200 give a width of 80.
    MapWindowPoints(Owner_->Tree(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    *Left = r.left;
    *Top = r.top;
    *Width = r.right - r.left;
    *Height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start, VARIANT* End) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Start, item); FAILED(hr)) return hr;
    if (!End) return E_POINTER;
    const HWND tree = Owner_->Tree();
    HTREEITEM to = nullptr;
    if (!item) {
      // The tree's children are walked as one flat list in the order they show: the first is the
      // root item, the last is the last expanded item, whatever its level.
      if (Direction == NAVDIR_FIRSTCHILD)
        to = TreeView_GetRoot(tree);
      else if (Direction == NAVDIR_LASTCHILD)
        to = TreeView_GetLastVisible(tree);
      else
        return Std_->accNavigate(Direction, Start, End);
    } else if (Direction == NAVDIR_NEXT || Direction == NAVDIR_DOWN) {
      // The next item in display order may be a child, a sibling or an ancestor's sibling. Items
      // under a collapsed parent are passed over.
      to = TreeView_GetNextVisible(tree, item);
    } else if (Direction == NAVDIR_PREVIOUS || Direction == NAVDIR_UP) {
      to = TreeView_GetPrevVisible(tree, item);
    }
    VariantInit(End);
    // Reached with no target at the ends of the list, and for directions from an item that are not
    // handled above, such as left or right. End is then VT_EMPTY.
    if (!to) return S_FALSE;
    End->vt = VT_I4;
    End->lVal = Owner_->ChildId(to);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG X, LONG Y, VARIANT* At) override {
    if (!Std_) return CO_E_OBJNOTCONNECTED;
    if (!At) return E_POINTER;
    TVHITTESTINFO hit{};
    hit.pt = POINT{X, Y};
    ScreenToClient(Owner_->Tree(), &hit.pt);
    // TVHT_ONITEM covers the icon, the state picture and the label. A point on the indent, the
    // expand button or the empty area goes to the standard object instead.
    if (TreeView_HitTest(Owner_->Tree(), &hit) && (hit.flags & TVHT_ONITEM)) {
      VariantInit(At);
      At->vt = VT_I4;
      At->lVal = Owner_->ChildId(hit.hItem);
      return S_OK;
    }
    return Std_->accHitTest(X, Y, At);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    if (!item) return Std_->accDoDefaultAction(Child);
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~TObject() = default;

  // The item a child id names (nullptr for the tree itself); an error for an unknown id or
  // once the window is gone.
  HRESULT Resolve(const VARIANT& Child, HTREEITEM& Item) const {
    // Comes before the id is looked at, so a disconnected object gives the same error for a good
    // id and a bad one. CHILDID_SELF is 0 and leaves Item null with S_OK, which callers read as
    // "the tree itself".
    if (!Owner_ || !Std_) return CO_E_OBJNOTCONNECTED;
    if (Child.vt != VT_I4) return E_INVALIDARG;
    if (Child.lVal == CHILDID_SELF) {
      Item = nullptr;
      return S_OK;
    }
    Item = Owner_->ItemOf(Child.lVal);
    return Item ? S_OK : E_INVALIDARG;
  }
  static HRESULT Text(const std::wstring& Value, BSTR* Out) {
    if (!Out) return E_POINTER;
    *Out = nullptr;
    // An empty text is "no such property" in MSAA: a null string with S_FALSE. Otherwise the
    // caller owns the new BSTR and frees it.
    if (Value.empty()) return S_FALSE;
    *Out = SysAllocStringLen(Value.data(), UINT(Value.size()));
    return *Out ? S_OK : E_OUTOFMEMORY;
  }
  // The tree's own answer; nothing for an item.
  HRESULT Forward(VARIANT Child, BSTR* Out,
                  HRESULT (STDMETHODCALLTYPE IAccessible::*Ask)(VARIANT, BSTR*)) {
    HTREEITEM item = nullptr;
    if (const HRESULT hr = Resolve(Child, item); FAILED(hr)) return hr;
    // Ask is a pointer to a virtual method, so calling it through Std_ runs the standard object's
    // implementation, not this class's override that led here.
    if (!item) return (Std_->*Ask)(Child, Out);
    return Text(L"", Out);
  }

  // Starts at 1 for the reference TTreeAccessible holds; its destructor gives that one back.
  LONG Refs_ = 1;
  // Not owned. Null once the owner has called Disconnect, which Resolve and the methods without a
  // child id have to allow for.
  TTreeAccessible* Owner_;
  IAccessible* Std_ = nullptr;
};

// Tree_ is declared before Object_ and so is set first: the constructor of TObject already calls
// Tree() on this half-built owner. Ids_, Items_ and Told_ do not exist yet at that point, so it
// must not touch them.
TTreeAccessible::TTreeAccessible(HWND Tree, TDescribe Describe)
    : Tree_(Tree), Describe_(std::move(Describe)), Object_(new TObject(this)) {}

TTreeAccessible::~TTreeAccessible() {
  // Must come before Release: a client's reference can keep the object alive, and without this its
  // Owner_ would point at a destroyed owner.
  Object_->Disconnect();
  Object_->Release();
}

bool TTreeAccessible::Answer(WPARAM W, LPARAM L, LRESULT& Result) {
  // The object id is a 32-bit value and OBJID_CLIENT is negative, so L is cut to LONG first; a
  // zero-extended value in a 64-bit L would not compare equal.
  if (LONG(L) != OBJID_CLIENT) return false;
  // The interface by its own id: the MinGW libraries link IID_IAccessible with another GUID.
  Result = LresultFromObject(__uuidof(IAccessible), W, static_cast<IAccessible*>(Object_));
  return true;
}

LONG TTreeAccessible::ChildId(HTREEITEM Item) {
  if (!Item) return CHILDID_SELF;
  // Zero means that the tree view does not map the item, and this object then uses an id of its
  // own.
  if (const auto own = LONG(SendMessageW(Tree_, TVM_MAPHTREEITEMTOACCID, WPARAM(Item), 0)))
    return own;
  const auto found = Ids_.find(Item);
  if (found != Ids_.end()) return found->second;
  // The id is the new length of Items_: the third item without an id is stored at index 2 and gets
  // id 3. Entries are not removed or moved, so ids already given out keep their place.
  Items_.push_back(Item);
  return Ids_[Item] = LONG(Items_.size());
}

HTREEITEM TTreeAccessible::ItemOf(LONG ChildId) const {
  // Turns away CHILDID_SELF (0) and negative ids, which also keeps the conversion to size_t and
  // the "- 1" below in range.
  if (ChildId <= 0) return nullptr;
  if (auto item = reinterpret_cast<HTREEITEM>(
          SendMessageW(Tree_, TVM_MAPACCIDTOHTREEITEM, WPARAM(ChildId), 0)))
    return item;
  // Id 3 reads Items_[2]; an id above the number of stored items gives null, which Resolve reports
  // as E_INVALIDARG.
  return size_t(ChildId) <= Items_.size() ? Items_[size_t(ChildId) - 1] : nullptr;
}

void TTreeAccessible::Changed(HTREEITEM Item) {
  const TFacts facts = Describe_(Item);
  auto told = Told_.find(Item);
  if (told == Told_.end()) {
    Told_.emplace(Item, facts);  // a new item: nobody has heard of it yet
    return;
  }
  if (told->second == facts) return;
  // Compared before the old facts are overwritten on the next line.
  const bool described = told->second.Description != facts.Description;
  told->second = facts;
  const LONG id = ChildId(Item);
  if (described) NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Tree_, OBJID_CLIENT, id);
  // Sent for a change of description as well, so such a change raises two events, the description
  // first.
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Tree_, OBJID_CLIENT, id);
}

void TTreeAccessible::Focused(HTREEITEM Item) {
  // A non-zero id means the tree view maps its items and raises its own events; sending them here
  // too would announce each move twice.
  if (!Item || SendMessageW(Tree_, TVM_MAPHTREEITEMTOACCID, WPARAM(Item), 0)) return;
  // The selection can change while another window has the focus, so the focus event depends on
  // GetFocus and the selection event does not.
  if (GetFocus() == Tree_) NotifyWinEvent(EVENT_OBJECT_FOCUS, Tree_, OBJID_CLIENT, ChildId(Item));
  NotifyWinEvent(EVENT_OBJECT_SELECTION, Tree_, OBJID_CLIENT, ChildId(Item));
}

}  // namespace tidro::win32
