// The main window of our hosts: it answers the module's question which view is current.
#pragma once

#include "host/platform.h"

#include <cstdint>

struct HostWindowState {
  std::int32_t currentView = 0; // 0 for the primary view, anything else for the secondary one
};

// A main window that answers from `state`, which must outlive it.
HWND createHostWindow(HostWindowState &state);
