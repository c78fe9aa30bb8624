// The headless host.
#include "hosts/parts/headless_host.h"

#include "hosts/parts/edit_window.h"

HeadlessHost::HeadlessHost() : HeadlessHost(ownPrimary_) {}

// The primary view is made first, whatever order the compiler gives a call's arguments.
HeadlessHost::HeadlessHost(MemoryEditControl &primary) : primary_(primary) {
  HWND primaryWindow = createEditWindow(primary_);
  setViews(primaryWindow, createEditWindow(secondary_));
}

HeadlessHost::~HeadlessHost() {
  for (HWND window : {secondaryWindow(), primaryWindow()}) DestroyWindow(window);
}
