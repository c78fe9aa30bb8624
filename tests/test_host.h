// A host for the module's tests: the in-process host with two in-memory edit controls behind
// stand-in windows, on a stand-in emptied for each test, with the module's options reset.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/hostcalls/host.h"
#include "testsupport/in_process_host.h"
#include "testsupport/visible_bytes.h"

#include <string>
#include <string_view>

// First of all, before any window is made: no window, call or refusal of an earlier test is left.
struct FreshStandin {
  FreshStandin();
};

struct TestHost : FreshStandin {
  TestHost();

  MemoryEditControl primary;
  MemoryEditControl secondary;
  HWND primaryWindow;
  HWND secondaryWindow;
  InProcessHost inProcess;

  MemoryEditControl &current() { return inProcess.state.currentView == 0 ? primary : secondary; }
  // Loads the current view's document and selects from anchor to caret.
  void load(std::string_view text, MemoryEditControl::Position anchor = 0,
            MemoryEditControl::Position caret = 0);
};
