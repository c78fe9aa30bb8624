// The two edit controls under comparison, each behind a window of the stand-in, and the main
// window that a sort run asks for the current view: our in-memory control and the real engine.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "hosts/parts/host_window.h"
#include "tests/conformance/engine_edit_control.h"
#include "testsupport/differential.h"

struct Controls {
  Controls();

  HostWindowState hostState;
  HWND hostWindow;
  MemoryEditControl memory;
  HWND memoryWindow;
  EngineEditControl engine;

  Side ours();
  Side referee();
};
