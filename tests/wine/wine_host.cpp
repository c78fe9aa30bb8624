// The shared pieces of the tests on Windows.
#include "tests/wine/wine_host.h"

#include <gtest/gtest.h>

LoadedHost::LoadedHost() {
  std::string error;
  EXPECT_TRUE(loadModule(pluginPath(), error)) << pluginPath() << ": " << error;
}

UINT idOf(int entry) { return HeadlessHost::commandIdOf(entry); }

UINT menuState(HWND mainWindow, int entry) {
  return GetMenuState(GetMenu(mainWindow), idOf(entry), MF_BYCOMMAND);
}

bool isChecked(HWND mainWindow, int entry) {
  const UINT state = menuState(mainWindow, entry);
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

bool isSeparator(HWND mainWindow, int entry) {
  const UINT state = menuState(mainWindow, entry);
  return state != static_cast<UINT>(-1) && (state & MF_SEPARATOR) != 0;
}
