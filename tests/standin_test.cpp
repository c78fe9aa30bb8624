// Where the stand-in must answer as Windows does, found by making the same calls under Wine: the
// class registry, the sizes of the menu-item record and the submenu field.
#include "standin/recorder.h"
#include "standin/win32.h"

#include <gtest/gtest.h>

namespace {

LRESULT answerOne(HWND, UINT, WPARAM, LPARAM) { return 1; }
LRESULT answerTwo(HWND, UINT, WPARAM, LPARAM) { return 2; }

TEST(Standin, RefusesAClassNameItHasAndKeepsTheFirstProcedure) {
  standinReset();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = answerOne;
  windowClass.lpszClassName = "StandinTestClass";
  EXPECT_NE(RegisterClassA(&windowClass), 0);
  windowClass.lpfnWndProc = answerTwo;
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  HWND window =
      CreateWindowExA(0, "StandinTestClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageA(window, 2028, 0, 0), 1);
}

// A menu bar holding "Sort", a popup with one item "-" of identifier 100.
struct SmallMenu {
  SmallMenu() {
    standinReset();
    bar = CreateMenu();
    popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 100, "-");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<ULONG_PTR>(popup), "Sort");
  }
  HMENU bar;
  HMENU popup;
};

TEST(Standin, TakesMenuItemRecordsOnlyAtTheirTwoSizes) {
  const UINT full = sizeof(MENUITEMINFOA);
  const UINT older = full - sizeof(HBITMAP); // without hbmpItem
  const struct {
    UINT size;
    bool taken;
  } cases[] = {{full, true}, {older, true}, {0, false}, {older - 4, false}, {full + 4, false}};
  for (const auto &c : cases) {
    SmallMenu menu;
    MENUITEMINFOA read{};
    read.cbSize = c.size;
    read.fMask = MIIM_ID;
    EXPECT_EQ(GetMenuItemInfoA(menu.popup, 0, TRUE, &read), c.taken ? TRUE : FALSE) << c.size;
    EXPECT_EQ(read.wID, c.taken ? 100u : 0u) << c.size;

    MENUITEMINFOA separator{};
    separator.cbSize = c.size;
    separator.fMask = MIIM_TYPE;
    separator.fType = MFT_SEPARATOR;
    EXPECT_EQ(SetMenuItemInfoA(menu.bar, 100, FALSE, &separator), c.taken ? TRUE : FALSE) << c.size;
    EXPECT_EQ((GetMenuState(menu.bar, 100, MF_BYCOMMAND) & MF_SEPARATOR) != 0, c.taken) << c.size;
  }
}

TEST(Standin, ReportsASubmenuOnlyWhenAskedForIt) {
  SmallMenu menu;
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE;
  info.hSubMenu = menu.bar; // anything but the answer
  ASSERT_TRUE(GetMenuItemInfoA(menu.bar, 0, TRUE, &info));
  EXPECT_EQ(info.hSubMenu, nullptr);
  info.fMask = MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfoA(menu.bar, 0, TRUE, &info));
  EXPECT_EQ(info.hSubMenu, menu.popup);
}

} // namespace
