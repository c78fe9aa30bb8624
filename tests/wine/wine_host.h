// What the tests on Windows share: the Sort.dll beside the test program, a host that has loaded
// it, and the plug-in's menu items as Windows itself reports them.
#pragma once

#include "hostapp/headless_host.h"
#include "tests/wine/plugin_path.h"

// A host that has loaded Sort.dll, introduced itself and built its menu; a failure to load fails
// the test that made it.
struct LoadedHost : HeadlessHost {
  LoadedHost();
};

// An export as a function of the type the host gives it; null when there is none.
template <class Function>
Function exportAs(HMODULE module, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The identifier the host gives the item of a table entry.
UINT idOf(int entry);

// GetMenuState of an entry's item on the menu bar of `mainWindow`, found by command identifier as
// the module finds it.
UINT menuState(HWND mainWindow, int entry);
bool isChecked(HWND mainWindow, int entry);
bool isSeparator(HWND mainWindow, int entry);
