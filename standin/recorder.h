// The stand-in's record of the calls that reach the host through it, for tests to read back in
// order.
#pragma once

#include "standin/win32.h"

#include <vector>

enum class StandinCallKind { sendMessage, getMenu, checkMenuItem, setMenuItemInfo, drawMenuBar };

// One call as it arrived. Fields a kind does not use stay zero; `info` is a copy of the record
// that SetMenuItemInfoA received, taken during the call.
struct StandinCall {
  StandinCallKind kind{};
  HWND window = nullptr;
  HMENU menu = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT item = 0;
  UINT flags = 0;
  BOOL byPosition = FALSE;
  MENUITEMINFOA info{};
};

// Calls to SendMessageA, GetMenu, CheckMenuItem, SetMenuItemInfoA and DrawMenuBar since the last
// clear; the calls a host makes to build its windows and menus are not recorded.
const std::vector<StandinCall> &standinCalls();
void standinClearCalls();
// Recording is on at start; a test that makes allocations fail turns it off, since it allocates.
void standinSetRecording(bool on);

// Makes the stand-in refuse one creation, as a system short of resources does: after `allowed`
// more have succeeded, the next window, menu, menu item or menu bar set on a window is not made;
// with `everyOneAfter`, none after it is made either, as on a system without a display. -1 (the
// start, and after standinReset) refuses none.
void standinRefuseCreationAfter(int allowed, bool everyOneAfter = false);

// Forgets every window, window class, menu and recorded call, so that each test starts afresh.
void standinReset();
