// The stand-in's windows, menus and library loading: just enough of their Windows behaviour for the
// module and our hosts, on one thread, with every call to the host recorded.
#include "standin/win32.h"
#include "standin/recorder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

struct Window {
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  HMENU menu = nullptr;
};

struct MenuItem {
  UINT id = 0;
  UINT type = MFT_STRING;
  UINT state = 0;
  std::string caption;
  HMENU subMenu = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct State {
  std::map<std::string, WNDPROC> classes;
  std::map<HWND, Window> windows;
  std::map<HMENU, Menu> menus;
  std::vector<StandinCall> calls;
  std::uintptr_t nextHandle = 0x1000;
  bool recording = true;
  int creationsUntilRefusal = -1;
  bool refuseEveryOneAfter = false;
};

State &state() {
  static State instance;
  return instance;
}

// Handles are small made-up numbers, never addresses, so that a handle the module kept from an
// earlier test cannot reach memory.
template <class Handle>
Handle newHandle() {
  state().nextHandle += 0x10;
  return reinterpret_cast<Handle>(state().nextHandle);
}

Window *findWindow(HWND window) {
  auto found = state().windows.find(window);
  return found == state().windows.end() ? nullptr : &found->second;
}

Menu *findMenu(HMENU menu) {
  auto found = state().menus.find(menu);
  return found == state().menus.end() ? nullptr : &found->second;
}

// By command identifier the search goes depth first into submenus, as it does on Windows, since
// a plug-in's items sit in a popup below the menu bar that GetMenu answers.
MenuItem *findItem(HMENU menu, UINT item, bool byPosition) {
  Menu *found = findMenu(menu);
  if (!found) return nullptr;
  if (byPosition) return item < found->items.size() ? &found->items[item] : nullptr;
  for (MenuItem &candidate : found->items) {
    if (candidate.subMenu) {
      if (MenuItem *inner = findItem(candidate.subMenu, item, false)) return inner;
      continue;
    }
    if (candidate.id == item) return &candidate;
  }
  return nullptr;
}

// Windows takes the record at its full size or at its older size without hbmpItem, and refuses
// any other cbSize, so a caller that sizes it wrongly finds out here as it would there.
bool hasMenuItemInfoSize(const MENUITEMINFOA &info) {
  return info.cbSize == sizeof(MENUITEMINFOA) ||
         info.cbSize == sizeof(MENUITEMINFOA) - sizeof(info.hbmpItem);
}

void record(StandinCall call) {
  if (state().recording) state().calls.push_back(call);
}

// False for the creation that standinRefuseCreationAfter picked, and for every one after it when
// it was asked to refuse them all.
bool mayCreate() {
  int &left = state().creationsUntilRefusal;
  if (left < 0) return true;
  if (left == 0 && state().refuseEveryOneAfter) return false;
  return left-- != 0;
}

} // namespace

const std::vector<StandinCall> &standinCalls() { return state().calls; }

void standinClearCalls() { state().calls.clear(); }

void standinSetRecording(bool on) { state().recording = on; }

void standinRefuseCreationAfter(int allowed, bool everyOneAfter) {
  state().creationsUntilRefusal = allowed;
  state().refuseEveryOneAfter = everyOneAfter;
}

void standinReset() {
  const bool recording = state().recording;
  state() = State{};
  state().recording = recording;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  record({.kind = StandinCallKind::sendMessage,
          .window = window,
          .message = message,
          .wParam = wParam,
          .lParam = lParam});
  Window *target = findWindow(window);
  if (!target || !target->procedure) return 0;
  return target->procedure(window, message, wParam, lParam);
}

HMENU GetMenu(HWND window) {
  record({.kind = StandinCallKind::getMenu, .window = window});
  Window *found = findWindow(window);
  return found ? found->menu : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  record({.kind = StandinCallKind::checkMenuItem,
          .menu = menu,
          .item = item,
          .flags = flags,
          .byPosition = (flags & MF_BYPOSITION) ? TRUE : FALSE});
  MenuItem *found = findItem(menu, item, flags & MF_BYPOSITION);
  if (!found) return static_cast<DWORD>(-1);
  const DWORD previous = found->state & MF_CHECKED;
  found->state = (found->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA *info) {
  StandinCall call{.kind = StandinCallKind::setMenuItemInfo,
                   .menu = menu,
                   .item = item,
                   .byPosition = byPosition};
  if (info) call.info = *info;
  record(call);
  MenuItem *found = findItem(menu, item, byPosition);
  if (!found || !info || !hasMenuItemInfoSize(*info)) return FALSE;
  if (info->fMask & MIIM_TYPE) {
    found->type = info->fType;
    if (!(info->fType & MFT_SEPARATOR) && info->dwTypeData) found->caption = info->dwTypeData;
  }
  if (info->fMask & MIIM_STATE) found->state = info->fState;
  if (info->fMask & MIIM_ID) found->id = info->wID;
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  record({.kind = StandinCallKind::drawMenuBar, .window = window});
  return findWindow(window) ? TRUE : FALSE;
}

// A class name already registered is refused, and its first procedure stays, as on Windows.
unsigned short RegisterClassA(const WNDCLASSA *windowClass) {
  if (!windowClass || !windowClass->lpszClassName) return 0;
  if (!state().classes.emplace(windowClass->lpszClassName, windowClass->lpfnWndProc).second)
    return 0;
  return static_cast<unsigned short>(state().classes.size());
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD, int, int, int, int, HWND, HMENU menu,
                     HINSTANCE, LPVOID) {
  if (!className) return nullptr;
  auto registered = state().classes.find(className);
  if (registered == state().classes.end() || !mayCreate()) return nullptr;
  HWND window = newHandle<HWND>();
  state().windows[window] = Window{.procedure = registered->second, .menu = menu};
  return window;
}

BOOL DestroyWindow(HWND window) { return state().windows.erase(window) ? TRUE : FALSE; }

// A window that leaves the question to the system lets the session end, as on Windows; the rest of
// what Windows would do for a window (painting, sizing) has no place here and answers 0.
LRESULT DefWindowProcA(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_QUERYENDSESSION ? TRUE : 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  Window *found = findWindow(window);
  if (!found || index != GWLP_USERDATA) return 0;
  return std::exchange(found->userData, value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  Window *found = findWindow(window);
  return found && index == GWLP_USERDATA ? found->userData : 0;
}

HMENU CreateMenu() {
  if (!mayCreate()) return nullptr;
  HMENU menu = newHandle<HMENU>();
  state().menus[menu];
  return menu;
}

HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL DestroyMenu(HMENU menu) {
  Menu *found = findMenu(menu);
  if (!found) return FALSE;
  std::vector<HMENU> subMenus;
  for (const MenuItem &item : found->items)
    if (item.subMenu) subMenus.push_back(item.subMenu);
  state().menus.erase(menu);
  for (HMENU subMenu : subMenus) DestroyMenu(subMenu);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, ULONG_PTR idOrSubMenu, LPCSTR caption) {
  Menu *found = findMenu(menu);
  if (!found || !mayCreate()) return FALSE;
  MenuItem item;
  item.type = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  item.state = flags & MF_CHECKED;
  if (flags & MF_POPUP)
    item.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
  else
    item.id = static_cast<UINT>(idOrSubMenu);
  if (caption && item.type == MFT_STRING) item.caption = caption;
  found->items.push_back(std::move(item));
  return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
  Window *found = findWindow(window);
  if (!found || !mayCreate()) return FALSE;
  found->menu = menu;
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  const MenuItem *found = findItem(menu, item, flags & MF_BYPOSITION);
  if (!found) return static_cast<UINT>(-1);
  UINT result = found->state | (found->type & MFT_SEPARATOR);
  if (found->subMenu) {
    const Menu *inner = findMenu(found->subMenu);
    result |= MF_POPUP | (static_cast<UINT>(inner ? inner->items.size() : 0) << 8);
  }
  return result;
}

int GetMenuItemCount(HMENU menu) {
  const Menu *found = findMenu(menu);
  return found ? static_cast<int>(found->items.size()) : -1;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA *info) {
  const MenuItem *found = findItem(menu, item, byPosition);
  if (!found || !info || !hasMenuItemInfoSize(*info)) return FALSE;
  if (info->fMask & MIIM_STATE) info->fState = found->state;
  if (info->fMask & MIIM_ID) info->wID = found->id;
  if (info->fMask & MIIM_TYPE) {
    info->fType = found->type;
    if (info->dwTypeData && info->cch > 0 && found->type == MFT_STRING) {
      const std::size_t copied = std::min<std::size_t>(found->caption.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, found->caption.data(), copied);
      info->dwTypeData[copied] = '\0';
    }
    info->cch = found->type == MFT_STRING ? static_cast<UINT>(found->caption.size()) : 0;
  }
  // Windows clears the field when it is not asked for.
  info->hSubMenu = (info->fMask & MIIM_SUBMENU) ? found->subMenu : nullptr;
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR) { return nullptr; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
  if (module || size == 0) return 0;
  const ssize_t length = readlink("/proc/self/exe", path, size - 1);
  if (length < 0) return 0;
  path[length] = '\0';
  return static_cast<DWORD>(length);
}

HMODULE LoadLibraryA(LPCSTR path) {
  return static_cast<HMODULE>(dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) { return dlclose(module) == 0 ? TRUE : FALSE; }
