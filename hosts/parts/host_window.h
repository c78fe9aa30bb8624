// The main window of our hosts: it answers the module's question which view is current, and runs
// the command of a menu item that is picked.
#pragma once

#include "interface/records.h"

#include <cstdint>

struct HostWindowState {
  std::int32_t currentView = 0; // 0 for the primary view, anything else for the secondary one
  // The module's table, whose commandId fields the host has written; a WM_COMMAND from the menu
  // runs the command of the entry with that identifier.
  const CommandItem *commands = nullptr;
  int commandCount = 0;
};

// A main window that answers from `state`, which must outlive it.
HWND createHostWindow(HostWindowState &state);
