// A host for the module's tests: a main window and two in-memory edit controls behind stand-in
// windows, with the module's handles and options reset for each test.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "hosts/parts/host_window.h"
#include "module/door/host.h"
#include "testsupport/visible_bytes.h"

#include <string>
#include <string_view>

struct TestHost {
  TestHost();

  HostWindowState state;
  MemoryEditControl primary;
  MemoryEditControl secondary;
  HWND mainWindow;
  HWND primaryWindow;
  HWND secondaryWindow;

  MemoryEditControl &current() { return state.currentView == 0 ? primary : secondary; }
  // Loads the current view's document and selects from anchor to caret.
  void load(std::string_view text, MemoryEditControl::Position anchor = 0,
            MemoryEditControl::Position caret = 0);
};
