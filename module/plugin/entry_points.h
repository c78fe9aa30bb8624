// What the host calls by name: the library entry routine and the four exports. Each export is
// published under its own name and under the same name with a leading underscore.
#pragma once

#include "interface/records.h"

#include <cstdint>

extern "C" {

// Fills the command table on process attach; every reason code answers 1.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Keeps the host's three window handles for every later command.
void PLUGIN_CALL setInfo(HostHandles handles);
// "Sort", the same address on every call.
const char *PLUGIN_CALL getName();
// Writes the number of entries into `count` and answers the table, the same address every time.
CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count);
// The first notification, whatever it is, turns the "-" item into a real separator; later ones
// do nothing. The argument is never read.
void PLUGIN_CALL beNotified(void *notification);
}
