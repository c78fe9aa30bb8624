// What only Windows itself can show of the real Sort.dll: its menu as Windows reports it, reached
// from the menu bar as a user reaches it, before and after the separator fix-up. The contract that
// holds on every platform (plugin_contract_test.cpp) runs here too, through the hooks at the end:
// a host with real Scintilla views, and no record of the module's calls.
#include "tests/plugin_contract.h"
#include "tests/wine/wine_host.h"

#include "module/plugin/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemView {
  std::string caption;
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
};

ItemView itemAt(HMENU menu, int position) {
  char caption[128] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
  info.dwTypeData = caption;
  info.cch = sizeof caption;
  EXPECT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) << position;
  return {(info.fType & MFT_SEPARATOR) ? "" : caption, info.fType, info.fState, info.wID};
}

// The plug-in's popup, reached from the main window as a user does: menu bar, "Plugins", "Sort".
HMENU pluginPopup(HWND mainWindow) {
  HMENU bar = GetMenu(mainWindow);
  EXPECT_NE(bar, nullptr);
  EXPECT_EQ(itemAt(bar, 0).caption, "Plugins");
  HMENU plugins = GetSubMenu(bar, 0);
  EXPECT_EQ(itemAt(plugins, 0).caption, "Sort");
  return GetSubMenu(plugins, 0);
}

// Each item as Windows reports it, by position in the popup and by command on the menu bar.
void expectMenuAsWindowsReportsIt(HWND mainWindow, bool separatorMade) {
  HMENU popup = pluginPopup(mainWindow);
  ASSERT_EQ(GetMenuItemCount(popup), 6);
  for (int i = 0; i < 6; ++i) {
    const ItemView item = itemAt(popup, i);
    const bool separator = separatorMade && i == separatorEntry;
    EXPECT_EQ(item.type,
              separator ? static_cast<UINT>(MFT_SEPARATOR) : static_cast<UINT>(MFT_STRING))
        << contractCaptions[i];
    EXPECT_EQ(isSeparator(mainWindow, i), separator) << contractCaptions[i];
    if (!separator) {
      EXPECT_EQ(item.caption, contractCaptions[i]);
    }
    EXPECT_EQ(item.id, idOf(i)) << contractCaptions[i];
    EXPECT_EQ((item.state & MFS_CHECKED) != 0, i == entireLineEntry) << contractCaptions[i];
    EXPECT_EQ(isChecked(mainWindow, i), i == entireLineEntry) << contractCaptions[i];
  }
}

TEST(WineHost, ShowsTheMenuAsWindowsReportsIt) {
  LoadedHost host;
  expectMenuAsWindowsReportsIt(host.mainWindow(), false);
  host.notify();
  expectMenuAsWindowsReportsIt(host.mainWindow(), true);
}

} // namespace

// The hooks of the contract's tests: a host with two real Scintilla views; Windows keeps no record
// of the calls a module makes.

std::string contractModulePath() { return pluginPath(); }

std::unique_ptr<PluginHost> loadContractHost() { return std::make_unique<LoadedHost>(); }

std::optional<std::vector<CheckMarkCall>> takeCheckMarkCalls(HWND) { return std::nullopt; }
