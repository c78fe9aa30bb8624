// A host without a screen: a main window with a menu bar, any two edit-control windows as its
// views, and one module loaded and introduced as the host editor does it.
#pragma once

#include "hosts/parts/host_window.h"
#include "hosts/parts/plugin_library.h"

#include <string>
#include <string_view>
#include <vector>

struct MenuItemView {
  std::string caption;
  bool checked;
  bool separator;
};

class PluginHost {
public:
  PluginHost();
  virtual ~PluginHost();
  PluginHost(const PluginHost &) = delete;
  PluginHost &operator=(const PluginHost &) = delete;

  // The two edit-control windows that setInfo hands over; before loadModule. They stay the
  // caller's and must outlive the host's use of them.
  void setViews(HWND primary, HWND secondary);
  // Loads the module and introduces the host: setInfo with the three windows, getName,
  // getFuncsArray, then a plug-in menu built from the table, a command identifier written into
  // every entry. False, with `error` saying why, when the module cannot be used or the host
  // itself could not be made (then `failure()` says the same).
  bool loadModule(const std::string &path, std::string &error);
  // The first piece of the host itself (a window, an edit control, the menu) that could not be
  // made; empty while the host is whole. A host without its windows would let a module run
  // against nothing.
  const std::string &failure() const { return failure_; }
  // A host notification; the module reads none of it.
  void notify();
  // Picks the first item with this caption as a user's click does: a WM_COMMAND with the item's
  // identifier to the main window, which runs the entry's command. False if there is none.
  bool pick(std::string_view caption);

  const std::string &moduleName() const { return moduleName_; }
  const PluginLibrary &library() const { return library_; }
  CommandItem *commandTable() const { return table_; }
  int commandCount() const { return commandCount_; }
  // The plug-in's menu items as the menu itself reports them, in order.
  std::vector<MenuItemView> menuItems() const;

  HWND mainWindow() const { return mainWindow_; }
  HWND primaryWindow() const { return primaryWindow_; }
  HWND secondaryWindow() const { return secondaryWindow_; }
  void setCurrentView(std::int32_t view) { state_.currentView = view; }

  // The identifier of the item made for a table entry: as a real host's, neither from 0 nor
  // consecutive, so that a module that counts on either addresses the wrong item.
  static constexpr UINT commandIdOf(int entry) { return 22001 + 7 * static_cast<UINT>(entry); }

private:
  bool buildMenu();
  bool fail(std::string what);

  HostWindowState state_;
  HWND mainWindow_ = nullptr;
  HWND primaryWindow_ = nullptr;
  HWND secondaryWindow_ = nullptr;
  HMENU menuBar_ = nullptr;
  HMENU pluginMenu_ = nullptr;
  PluginLibrary library_;
  std::string moduleName_;
  CommandItem *table_ = nullptr;
  int commandCount_ = 0;
  std::string failure_;
};
