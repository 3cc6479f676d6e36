// The in-process tests of the Windows desktop program's windows: the common controls are
// registered as the program registers them.
#include <gtest/gtest.h>

#include "platform/windows/winapi.h"

#include <commctrl.h>

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES |
                                                     ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
