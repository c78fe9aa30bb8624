// The window class through which a host's messages reach an in-memory edit control.
#include "hostapp/edit_window.h"

#include "hostapp/control_window.h"

HWND createEditWindow(MemoryEditControl &control) {
  return createControlWindow("SortMemoryEditControl", control);
}
