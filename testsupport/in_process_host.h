// The module's host inside this process, for the tests, the fuzz targets and the benchmarks that
// call the module's functions directly: while one lives, the module's handles point at its main
// window and the edit-control windows it was given, and when it goes they are zero again, so that
// nothing later talks to windows that are gone. The module itself is the program's to link: the
// tests link it twice over, as built and with the portable code paths.
#pragma once

#include "hosts/parts/host_window.h"
#include "interface/records.h"

struct InProcessHost {
  // With a main window of its own, which answers from `state` which view is current and goes
  // with the host. The edit-control windows stay the caller's.
  InProcessHost(HWND primaryEditor, HWND secondaryEditor);
  // With the caller's windows, the main one included, which the caller keeps.
  explicit InProcessHost(const HostHandles &given);
  ~InProcessHost();
  InProcessHost(const InProcessHost &) = delete;
  InProcessHost &operator=(const InProcessHost &) = delete;

  // What a main window of its own answers; unused with the caller's.
  HostWindowState state;
  const HostHandles handles;

private:
  const bool ownsMainWindow;
};
