// What the tests on Windows share: Sort.dll and Scintilla.dll beside the test program, a host whose
// two views are real Scintilla windows and which has loaded Sort.dll, and the plug-in's menu items
// as Windows itself reports them.
#pragma once

#include "hosts/parts/plugin_host.h"
#include "tests/wine/plugin_path.h"
#include "testsupport/edit_view.h"

#include <string>
#include <string_view>

// A new window of the real control, in UTF-8 mode as the host editor runs it; null when
// Scintilla.dll is missing or refuses (the test then fails, saying why). The parent owns it.
HWND createScintillaWindow(HWND parent);

// A host whose views are two real Scintilla windows and which has loaded Sort.dll, introduced
// itself and built its menu; a failure fails the test that made it.
class LoadedHost : public PluginHost {
public:
  LoadedHost();
  ~LoadedHost();

  EditView primary() const { return {primaryWindow()}; }
  EditView secondary() const { return {secondaryWindow()}; }
  EditView view(std::int32_t view) const { return view == 0 ? primary() : secondary(); }
};

// The identifier the host gives the item of a table entry.
UINT idOf(int entry);

// GetMenuState of an entry's item on the menu bar of `mainWindow`, found by command identifier as
// the module finds it.
UINT menuState(HWND mainWindow, int entry);
bool isChecked(HWND mainWindow, int entry);
bool isSeparator(HWND mainWindow, int entry);
