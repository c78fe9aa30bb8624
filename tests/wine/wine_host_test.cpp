// The real Sort.dll in a real Windows process: loaded by its exported names, its menu as Windows
// itself reports it, the option commands' check marks on a real menu bar, every command picked
// through a WM_COMMAND, and sorts of the shared table of cases in real Scintilla windows, with
// undo.
#include "tests/wine/wine_host.h"

#include "tests/sort_cases.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *const captions[] = {
    "Ascending", "Descending",          "Use Case-sensitivity",
    "-",         "Compare entire line", "Compare from selection column"};

struct ItemView {
  std::string caption;
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
};

ItemView itemAt(HMENU menu, int position) {
  char caption[128] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
  info.dwTypeData = caption;
  info.cch = sizeof caption;
  EXPECT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) << position;
  return {(info.fType & MFT_SEPARATOR) ? "" : caption, info.fType, info.fState, info.wID};
}

// The plug-in's popup, reached from the main window as a user does: menu bar, "Plugins", "Sort".
HMENU pluginPopup(HWND mainWindow) {
  HMENU bar = GetMenu(mainWindow);
  EXPECT_NE(bar, nullptr);
  EXPECT_EQ(itemAt(bar, 0).caption, "Plugins");
  HMENU plugins = GetSubMenu(bar, 0);
  EXPECT_EQ(itemAt(plugins, 0).caption, "Sort");
  return GetSubMenu(plugins, 0);
}

TEST(WineHost, ExportsEachFunctionUnderBothNames) {
  HMODULE module = LoadLibraryA(pluginPath().c_str());
  ASSERT_NE(module, nullptr) << pluginPath() << ": error " << GetLastError();
  for (const char *name : {"setInfo", "getName", "getFuncsArray", "beNotified"}) {
    const FARPROC plain = GetProcAddress(module, name);
    EXPECT_NE(plain, nullptr) << name;
    EXPECT_EQ(GetProcAddress(module, (std::string("_") + name).c_str()), plain) << name;
  }
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);

  // A host that knows only the underscored names gets the same module.
  using GetFuncsArray = CommandItem *(__cdecl *)(std::int32_t *);
  auto getName = exportAs<const char *(__cdecl *)()>(module, "_getName");
  auto getFuncsArray = exportAs<GetFuncsArray>(module, "_getFuncsArray");
  ASSERT_TRUE(getName && getFuncsArray);
  EXPECT_STREQ(getName(), "Sort");
  std::int32_t count = 0;
  CommandItem *table = getFuncsArray(&count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(exportAs<GetFuncsArray>(module, "getFuncsArray")(&count), table);
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(table[i].itemName, captions[i]);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(WineHost, ShowsTheMenuWithItsCheckMarksAndMakesTheSeparatorOnce) {
  LoadedHost host;
  HMENU popup = pluginPopup(host.mainWindow());
  ASSERT_EQ(GetMenuItemCount(popup), 6);
  for (int i = 0; i < 6; ++i) {
    const ItemView item = itemAt(popup, i);
    EXPECT_EQ(item.caption, captions[i]);
    EXPECT_EQ(item.type, static_cast<UINT>(MFT_STRING)) << captions[i];
    EXPECT_EQ(item.id, idOf(i)) << captions[i];
    EXPECT_EQ((item.state & MFS_CHECKED) != 0, i == 4) << captions[i];
    EXPECT_EQ(isChecked(host.mainWindow(), i), i == 4) << captions[i];
    EXPECT_FALSE(isSeparator(host.mainWindow(), i)) << captions[i];
  }

  host.notify();
  ASSERT_EQ(GetMenuItemCount(popup), 6) << "the item is changed in place, not added";
  for (int i = 0; i < 6; ++i) {
    const ItemView item = itemAt(popup, i);
    EXPECT_EQ((item.type & MFT_SEPARATOR) != 0, i == 3) << captions[i];
    EXPECT_EQ(isSeparator(host.mainWindow(), i), i == 3) << captions[i];
    EXPECT_EQ(item.id, idOf(i)) << captions[i];
    if (i != 3) {
      EXPECT_EQ(item.caption, captions[i]);
    }
    EXPECT_EQ(isChecked(host.mainWindow(), i), i == 4) << captions[i];
  }

  // Later notifications leave the menu alone, even where the host has changed it since.
  MENUITEMINFOA text{};
  text.cbSize = sizeof text;
  text.fMask = MIIM_TYPE;
  text.fType = MFT_STRING;
  text.dwTypeData = const_cast<char *>("-");
  ASSERT_TRUE(SetMenuItemInfoA(popup, idOf(3), FALSE, &text));
  host.notify();
  EXPECT_FALSE(isSeparator(host.mainWindow(), 3));
  EXPECT_EQ(itemAt(popup, 3).caption, "-");
}

TEST(WineHost, ANotificationBeforeSetInfoSpendsTheSeparatorFixUp) {
  std::string error;
  std::optional<PluginLibrary> early = loadPluginLibrary(pluginPath(), error);
  ASSERT_TRUE(early) << error;
  // No main window yet: the menu calls get a null menu, which Windows refuses without harm.
  early->beNotified(nullptr);
  {
    LoadedHost host; // the same module, now introduced to a host
    host.notify();
    EXPECT_FALSE(isSeparator(host.mainWindow(), 3));
    EXPECT_EQ(itemAt(pluginPopup(host.mainWindow()), 3).caption, "-");
  }
  unloadPluginLibrary(*early);
}

struct Mark {
  int entry;
  bool checked;
};

struct PickCase {
  const char *name;
  std::vector<Mark> hostMarks; // set by the host before the picks
  std::vector<const char *> picks;
  bool marks[3]; // entries 2, 4 and 5 afterwards
};

const PickCase pickCases[] = {
    {"case sensitivity on", {}, {"Use Case-sensitivity"}, {true, true, false}},
    {"case sensitivity on and off",
     {},
     {"Use Case-sensitivity", "Use Case-sensitivity"},
     {false, true, false}},
    {"the case mark follows the flag, not the mark",
     {{2, true}},
     {"Use Case-sensitivity"},
     {true, true, false}},
    {"from selection column", {}, {"Compare from selection column"}, {false, false, true}},
    {"from selection column twice",
     {},
     {"Compare from selection column", "Compare from selection column"},
     {false, false, true}},
    {"column mode and back",
     {},
     {"Compare from selection column", "Compare entire line"},
     {false, true, false}},
    {"the chosen mode picked again sets both marks again",
     {{4, false}, {5, true}},
     {"Compare entire line"},
     {false, true, false}},
    {"the separator's item does nothing", {}, {"-"}, {false, true, false}},
};

TEST(WineHost, OptionCommandsMoveTheRealCheckMarks) {
  for (const PickCase &c : pickCases) {
    LoadedHost host;
    HMENU bar = GetMenu(host.mainWindow());
    for (const Mark &mark : c.hostMarks)
      CheckMenuItem(bar, idOf(mark.entry), MF_BYCOMMAND | (mark.checked ? MF_CHECKED : 0));
    host.primary().load("b\na\n");
    for (const char *caption : c.picks) EXPECT_TRUE(host.pick(caption)) << caption;
    EXPECT_EQ(host.primary().text(), "b\na\n") << c.name << ": an option sorts nothing";
    EXPECT_EQ(isChecked(host.mainWindow(), 2), c.marks[0]) << c.name;
    EXPECT_EQ(isChecked(host.mainWindow(), 4), c.marks[1]) << c.name;
    EXPECT_EQ(isChecked(host.mainWindow(), 5), c.marks[2]) << c.name;
    for (int entry : {0, 1, 3}) EXPECT_FALSE(isChecked(host.mainWindow(), entry)) << c.name;
  }
}

// The shared table of sort cases, its options picked from the menu as a user picks them.
TEST(WineHost, SortsTheCurrentViewAndUndoRestoresIt) {
  for (const SortCase &c : sortCases) {
    for (std::int32_t view : {0, 1}) {
      LoadedHost host;
      host.notify();
      host.setCurrentView(view);
      const EditView current = host.view(view);
      const EditView other = host.view(1 - view);
      other.load("z\ny\n");
      current.setTabWidth(c.tabWidth);
      current.load(c.document);
      current.select(c.anchor, c.caret);
      std::vector<const char *> picks;
      if (c.caseSensitive) picks.push_back("Use Case-sensitivity");
      if (c.fromColumn) picks.push_back("Compare from selection column");
      picks.push_back(c.ascending ? "Ascending" : "Descending");
      for (const char *caption : picks) EXPECT_TRUE(host.pick(caption)) << caption;
      const std::string where = std::string(c.name) + ", view " + std::to_string(view);
      EXPECT_EQ(visible(current.text()), visible(c.expected)) << where;
      EXPECT_EQ(other.text(), "z\ny\n") << where;

      current.undo();
      EXPECT_EQ(visible(current.text()), visible(c.document)) << where << ", undone";
      EXPECT_FALSE(current.canUndo()) << where << ": the sort is one undo step";
    }
  }
}

TEST(WineHost, StartsAfreshWhenLoadedAgain) {
  {
    LoadedHost host;
    host.pick("Use Case-sensitivity");
    host.pick("Compare from selection column");
    ASSERT_TRUE(isChecked(host.mainWindow(), 2));
    ASSERT_TRUE(isChecked(host.mainWindow(), 5));
  }
  LoadedHost host;
  EXPECT_FALSE(isChecked(host.mainWindow(), 2));
  EXPECT_TRUE(isChecked(host.mainWindow(), 4));
  EXPECT_FALSE(isChecked(host.mainWindow(), 5));
  // Case counting from column 1 would give xB, ya, xb.
  host.primary().load("xb\nxB\nya\n");
  host.primary().select(1, 1);
  host.pick("Ascending");
  EXPECT_EQ(host.primary().text(), "xb\nxB\nya\n") << "case ignored, whole lines compared";
}

} // namespace
