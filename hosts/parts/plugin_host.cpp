// The plug-in host without a screen.
#include "hosts/parts/plugin_host.h"

namespace {

// What a host passes with a notification; the module never looks inside.
struct Notification {
  HWND from;
  UINT code;
};

constexpr UINT readyNotification = 1;

} // namespace

PluginHost::PluginHost() : mainWindow_(createHostWindow(state_)) {
  if (!mainWindow_) fail("the host's main window could not be made");
}

PluginHost::~PluginHost() {
  unloadPluginLibrary(library_);
  if (menuBar_) {
    SetMenu(mainWindow_, nullptr);
    DestroyMenu(menuBar_);
  }
  DestroyWindow(mainWindow_);
}

void PluginHost::setViews(HWND primary, HWND secondary) {
  primaryWindow_ = primary;
  secondaryWindow_ = secondary;
  if (!primaryWindow_) fail("the primary edit control could not be made");
  if (!secondaryWindow_) fail("the secondary edit control could not be made");
}

// Keeps the first failure: later ones often follow from it.
bool PluginHost::fail(std::string what) {
  if (failure_.empty()) failure_ = std::move(what);
  return false;
}

bool PluginHost::loadModule(const std::string &path, std::string &error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  std::optional<PluginLibrary> loaded = loadPluginLibrary(path, error);
  if (!loaded) return false;
  library_ = *loaded;
  library_.setInfo(HostHandles{mainWindow_, primaryWindow_, secondaryWindow_});
  const char *name = library_.getName();
  if (!name || !*name) {
    error = "gives no name";
    return false;
  }
  moduleName_ = name;
  std::int32_t count = 0;
  table_ = library_.getFuncsArray(&count);
  if (!table_ || count <= 0) {
    error = "gives no commands";
    return false;
  }
  commandCount_ = count;
  if (buildMenu()) return true;
  error = failure_;
  return false;
}

// As the host editor does: a "Plugins" menu in the menu bar holding a submenu named after the
// module, with an item per entry, a fresh identifier each, checked where the entry says so.
// False, with the failure named, when a menu or an item could not be made.
bool PluginHost::buildMenu() {
  menuBar_ = CreateMenu();
  if (!menuBar_) return fail("the host's menu bar could not be made");
  HMENU plugins = CreatePopupMenu();
  if (!plugins || !AppendMenuA(menuBar_, MF_POPUP, reinterpret_cast<ULONG_PTR>(plugins), "Plugins"))
    return fail("the host's \"Plugins\" menu could not be made");
  pluginMenu_ = CreatePopupMenu();
  if (!pluginMenu_ || !AppendMenuA(plugins, MF_POPUP, reinterpret_cast<ULONG_PTR>(pluginMenu_),
                                   moduleName_.c_str()))
    return fail("the module's menu \"" + moduleName_ + "\" could not be made");
  for (int i = 0; i < commandCount_; ++i) {
    CommandItem &entry = table_[i];
    entry.commandId = static_cast<std::int32_t>(commandIdOf(i));
    const UINT flags = MF_STRING | (entry.initiallyChecked ? MF_CHECKED : MF_UNCHECKED);
    if (!AppendMenuA(pluginMenu_, flags, static_cast<UINT>(entry.commandId), entry.itemName))
      return fail("the menu item \"" + std::string(entry.itemName) + "\" could not be made");
  }
  if (!SetMenu(mainWindow_, menuBar_))
    return fail("the menu bar could not be put on the host's main window");
  state_.commands = table_;
  state_.commandCount = commandCount_;
  return true;
}

void PluginHost::notify() {
  Notification notification{mainWindow_, readyNotification};
  library_.beNotified(&notification);
}

bool PluginHost::pick(std::string_view caption) {
  for (int i = 0; i < commandCount_; ++i) {
    const CommandItem &entry = table_[i];
    if (std::string_view(entry.itemName) != caption) continue;
    SendMessageA(mainWindow_, WM_COMMAND, static_cast<WPARAM>(entry.commandId), 0);
    return true;
  }
  return false;
}

std::vector<MenuItemView> PluginHost::menuItems() const {
  std::vector<MenuItemView> items;
  const int count = GetMenuItemCount(pluginMenu_);
  for (int position = 0; position < count; ++position) {
    char caption[128] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE | MIIM_STATE;
    info.dwTypeData = caption;
    info.cch = sizeof caption;
    GetMenuItemInfoA(pluginMenu_, static_cast<UINT>(position), TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    items.push_back({separator ? "" : caption, (info.fState & MFS_CHECKED) != 0, separator});
  }
  return items;
}
