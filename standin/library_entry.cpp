// Systems without Windows call no library entry routine, so a module built for them calls its own
// when it is loaded and unloaded, as Windows would.
#include "standin/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

__attribute__((constructor)) void attachLibrary() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void detachLibrary() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

} // namespace
