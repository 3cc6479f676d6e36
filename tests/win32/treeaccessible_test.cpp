// What a screen reader hears of the Win32 folder picker's tree through MSAA: each folder's
// name, its mark in words as its description and its tick as its checked state, read back
// from the tree's accessible object as a client reads it.
#include <oleacc.h>

#include "junktypes/drives.h"
#include "junktypes/foldertree.h"
#include "win32/guitext.h"
#include "win32/newpickform.h"
#include "win32/treeaccessible.h"
#include "winfixture.h"

namespace tidro::test {
namespace {

using win32::TNewPickForm;

class TWinTreeAccessibleTest : public TWinMainFormTest {
 protected:
  TWinTreeAccessibleTest() {
    Box.MakeDir("c/data/logs");
    CoInitialize(nullptr);
  }
  ~TWinTreeAccessibleTest() override { CoUninitialize(); }

  static IAccessible* ObjectOf(HWND Tree) {
    IAccessible* object = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(Tree, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
  }
  static VARIANT Child(LONG Id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = Id;
    return v;
  }
  static std::string Read(HRESULT (STDMETHODCALLTYPE IAccessible::*Ask)(VARIANT, BSTR*),
                          IAccessible* Object, LONG Id) {
    BSTR text = nullptr;
    const HRESULT hr = (Object->*Ask)(Child(Id), &text);
    std::string out = SUCCEEDED(hr) && text ? win32::U(text) : "(" + std::to_string(hr) + ")";
    SysFreeString(text);
    return out;
  }
  static LONG State(IAccessible* Object, LONG Id) {
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(Object->get_accState(Child(Id), &state), S_OK);
    return state.vt == VT_I4 ? state.lVal : 0;
  }
  // The child id of the focused item, as a client asks after a focus event.
  static LONG FocusedId(IAccessible* Object) {
    VARIANT focus;
    VariantInit(&focus);
    EXPECT_EQ(Object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    return focus.vt == VT_I4 ? focus.lVal : CHILDID_SELF;
  }

  TDrives Drives{Platform, false};
};

TEST_F(TWinTreeAccessibleTest, EachFolderTellsItsMarkAndTick) {
  TNewPickForm picker(nullptr, Platform, Drives, Files.IniFileName, Dialogs);
  picker.SetFolders({});
  ShowWindow(picker.Handle(), SW_SHOW);
  Pump();
  const HWND tree = picker.tvDirSel;
  const HTREEITEM root = TreeView_GetRoot(tree);
  const HTREEITEM drive = TreeView_GetChild(tree, root);
  ASSERT_NE(drive, nullptr);
  IAccessible* object = ObjectOf(tree);
  ASSERT_NE(object, nullptr);

  SetFocus(tree);
  TreeView_SelectItem(tree, drive);
  Pump();
  const LONG id = FocusedId(object);
  ASSERT_NE(id, CHILDID_SELF);
  EXPECT_EQ(Read(&IAccessible::get_accName, object, id), "C:");
  VARIANT role;
  VariantInit(&role);
  ASSERT_EQ(object->get_accRole(Child(id), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_OUTLINEITEM);
  EXPECT_TRUE(State(object, id) & STATE_SYSTEM_FOCUSED);

  // What the user does to the drive, and what is heard of it then.
  const struct {
    const char* Name;
    std::function<void()> Act;
    const char* Description;
    bool Checked;
  } steps[] = {
      {"as opened", [] {}, "Search all subfolders that exist at clean-up time", true},
      {"space unticks it", [&] { SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0); },
       "Search all subfolders that exist at clean-up time", false},
      {"NO subfolders",
       [&] { SendMessageW(picker.Handle(), WM_COMMAND, TNewPickForm::idNoSubs, 0); },
       "Search no subfolders", false},
      {"space ticks it", [&] { SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0); },
       "Search no subfolders", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Act();
    Pump();
    EXPECT_EQ(Read(&IAccessible::get_accDescription, object, id), step.Description);
    EXPECT_EQ(bool(State(object, id) & STATE_SYSTEM_CHECKED), step.Checked);
  }

  // The root has no tick of its own; its mark follows its drives.
  const LONG rootId = picker.Accessible().ChildId(root);
  EXPECT_EQ(Read(&IAccessible::get_accName, object, rootId), "Local Drives");
  EXPECT_EQ(Read(&IAccessible::get_accDescription, object, rootId), MarkWords(fmSomeSubs));
  EXPECT_FALSE(State(object, rootId) & STATE_SYSTEM_CHECKED);
  EXPECT_TRUE(State(object, rootId) & STATE_SYSTEM_EXPANDED);
  // An id that names no item is refused.
  BSTR none = nullptr;
  EXPECT_EQ(object->get_accName(Child(100000), &none), E_INVALIDARG);

  object->Release();
}

// A client may keep the object after the picker has closed: it is told so, and nothing
// reaches the destroyed tree.
TEST_F(TWinTreeAccessibleTest, AnObjectHeldPastThePickerIsDisconnected) {
  IAccessible* object = nullptr;
  LONG id = 0;
  {
    TNewPickForm picker(nullptr, Platform, Drives, Files.IniFileName, Dialogs);
    picker.SetFolders({});
    Pump();
    object = ObjectOf(picker.tvDirSel);
    ASSERT_NE(object, nullptr);
    id = picker.Accessible().ChildId(TreeView_GetRoot(picker.tvDirSel));
    EXPECT_EQ(Read(&IAccessible::get_accName, object, id), "Local Drives");
  }
  Pump();
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(Child(id), &name), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
}  // namespace tidro::test
