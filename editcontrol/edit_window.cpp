// The window class through which a host's messages reach an in-memory edit control.
#include "editcontrol/control_window.h"
#include "editcontrol/memory_edit_control.h"

HWND createEditWindow(MemoryEditControl &control) {
  return createControlWindow("SortMemoryEditControl", control);
}
