// The module's contract with a host, written once and compiled into two programs: the plug-in
// tests on Linux (the stand-in's windows and menus, in-memory views) and the test program under
// Wine (Windows' own menus, real Scintilla views). Each program defines the hooks below; the tests
// themselves are in plugin_contract_test.cpp.
#pragma once

#include "hosts/parts/plugin_host.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The captions of the six entries, in the order of the table.
inline const char *const contractCaptions[] = {
    "Ascending", "Descending",          "Use Case-sensitivity",
    "-",         "Compare entire line", "Compare from selection column"};

// The module library as a host of this platform finds it.
std::string contractModulePath();

// A host of this platform, with two edit-control windows as its views, that has loaded the module,
// introduced itself and built its menu; a failure fails the test that made it.
std::unique_ptr<PluginHost> loadContractHost();

struct CheckMarkCall {
  UINT item;
  UINT flags;
  bool operator==(const CheckMarkCall &) const = default;
};

// The module's CheckMenuItem calls since the last time this was asked, in order, where the
// platform records them; nothing where it keeps no record (Windows).
std::optional<std::vector<CheckMarkCall>> takeCheckMarkCalls(HWND mainWindow);
