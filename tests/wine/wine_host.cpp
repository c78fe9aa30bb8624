// The shared pieces of the tests on Windows.
#include "tests/wine/wine_host.h"

#include "hosts/editcontrol/edit_messages.h"

#include <gtest/gtest.h>

namespace {

// Loaded once for the program: loading it registers the window class "Scintilla", and the
// windows of that class need it loaded for as long as they live.
HMODULE scintillaLibrary(std::string &error) {
  // The statics run once for the program, so a failed load is not retried by later calls.
  static const std::string path = besideProgram("Scintilla.dll");
  static const HMODULE library = LoadLibraryA(path.c_str());
  // Taken right after the load on the first call; a later GetLastError would report whatever
  // failed since.
  static const DWORD loadError = library ? 0 : GetLastError();
  // Every call while the library is missing writes the same message, built from the error saved on
  // the first call.
  if (!library) error = path + ": cannot be loaded, error " + std::to_string(loadError);
  return library;
}

} // namespace

// A failure is recorded with ADD_FAILURE, which does not stop the test, and null is returned so
// that the caller goes on.
HWND createScintillaWindow(HWND parent) {
  std::string error;
  if (!scintillaLibrary(error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  HWND window = CreateWindowExA(0, "Scintilla", "", WS_CHILD, 0, 0, 640, 480, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(window, nullptr) << "no Scintilla window: error " << GetLastError();
  // The UTF-8 code page is set only on a window that was made.
  if (window) SendMessageA(window, SCI_SETCODEPAGE, SC_CP_UTF8, 0);
  return window;
}

LoadedHost::LoadedHost() {
  HWND primary = createScintillaWindow(mainWindow());
  // Both windows exist and are handed to the host as its views before the module is loaded.
  setViews(primary, createScintillaWindow(mainWindow()));
  std::string error;
  EXPECT_TRUE(loadModule(pluginPath(), error)) << pluginPath() << ": " << error;
}

LoadedHost::~LoadedHost() {
  // The secondary window goes first; a null window, left by a failed creation, is skipped.
  for (HWND window : {secondaryWindow(), primaryWindow()})
    if (window) DestroyWindow(window);
}

UINT idOf(int entry) { return PluginHost::commandIdOf(entry); }

UINT menuState(HWND mainWindow, int entry) {
  return GetMenuState(GetMenu(mainWindow), idOf(entry), MF_BYCOMMAND);
}

bool isChecked(HWND mainWindow, int entry) {
  const UINT state = menuState(mainWindow, entry);
  // GetMenuState answers all bits set when no item has that identifier, so a missing item counts
  // as unchecked rather than passing the mask test.
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

bool isSeparator(HWND mainWindow, int entry) {
  const UINT state = menuState(mainWindow, entry);
  return state != static_cast<UINT>(-1) && (state & MF_SEPARATOR) != 0;
}
