// The window class through which a host's messages reach an in-memory edit control.
#include "hosts/parts/edit_window.h"

#include "hosts/parts/control_window.h"

HWND createEditWindow(MemoryEditControl &control) {
  return createControlWindow("SortMemoryEditControl", control);
}
