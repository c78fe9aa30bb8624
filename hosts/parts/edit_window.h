// The window class through which a host's messages reach an in-memory edit control.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"

// A window of our edit-control class whose messages `control` answers; the control must outlive it.
HWND createEditWindow(MemoryEditControl &control);
