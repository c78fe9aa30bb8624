// The built plug-in library, loaded as a host loads it and used only through its exports: the
// table it hands over, the separator fix-up, the option commands' check marks and the sorts.
#include "hostapp/headless_host.h"
#include "standin/recorder.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *pluginPath = SORT_PLUGIN_PATH;

const char *const captions[] = {
    "Ascending", "Descending",          "Use Case-sensitivity",
    "-",         "Compare entire line", "Compare from selection column"};

UINT idOf(int entry) { return HeadlessHost::commandIdOf(entry); }

// A host that has loaded the library and built its menu, with the call record cleared.
struct LoadedHost : HeadlessHost {
  LoadedHost() {
    std::string error;
    loaded = loadModule(pluginPath, error);
    EXPECT_TRUE(loaded) << pluginPath << ": " << error;
    standinClearCalls();
  }
  bool loaded = false;
};

TEST(PluginLibrary, ExportsEachFunctionUnderBothNames) {
  HMODULE module = LoadLibraryA(pluginPath);
  ASSERT_NE(module, nullptr);
  for (const char *name : {"setInfo", "getName", "getFuncsArray", "beNotified"}) {
    const FARPROC plain = GetProcAddress(module, name);
    EXPECT_NE(plain, nullptr) << name;
    const std::string underscored = std::string("_").append(name);
    EXPECT_EQ(GetProcAddress(module, underscored.c_str()), plain) << name;
  }
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
  FreeLibrary(module);
}

TEST(PluginLibrary, HandsOverTheTableAsFilledAtLoad) {
  std::string error;
  std::optional<PluginLibrary> library = loadPluginLibrary(pluginPath, error);
  ASSERT_TRUE(library) << error;
  std::int32_t count = 0;
  CommandItem *table = library->getFuncsArray(&count);
  ASSERT_EQ(count, 6);
  const std::int32_t checked[] = {0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 6; ++i) {
    char name[64] = {};
    std::strcpy(name, captions[i]);
    EXPECT_EQ(std::memcmp(table[i].itemName, name, sizeof name), 0) << captions[i];
    EXPECT_NE(table[i].command, nullptr) << captions[i];
    EXPECT_EQ(table[i].commandId, 0) << captions[i];
    EXPECT_EQ(table[i].initiallyChecked, checked[i]) << captions[i];
  }
  EXPECT_STREQ(library->getName(), "Sort");
  EXPECT_EQ(library->getName(), library->getName());
  for (int i = 0; i < 6; ++i) table[i].commandId = 900 + i;
  count = 0;
  EXPECT_EQ(library->getFuncsArray(&count), table);
  EXPECT_EQ(count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i].commandId, 900 + i);
  unloadPluginLibrary(*library);
}

TEST(PluginLibrary, ShowsItsMenuWithTheInitialCheckMarks) {
  LoadedHost host;
  const std::vector<MenuItemView> items = host.menuItems();
  ASSERT_EQ(items.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].caption, captions[i]);
    EXPECT_EQ(items[i].checked, i == 4) << captions[i];
    EXPECT_FALSE(items[i].separator) << captions[i];
  }
}

// The host runs a command only for a WM_COMMAND from its menu (lParam 0) with an identifier it gave
// an item: a control's notification or an unknown identifier runs nothing.
TEST(PluginLibrary, TheHostRunsTheCommandOfThePickedIdentifier) {
  struct Message {
    const char *name;
    WPARAM wParam;
    LPARAM lParam;
    bool runs;
  };
  const Message messages[] = {
      {"the case item's identifier", idOf(2), 0, true},
      {"the identifier in the low word, a notification code above", idOf(2) | (1u << 16), 0, true},
      {"from a control, with the same identifier", idOf(2), 0x40, false},
      {"the identifier one above", idOf(2) + 1, 0, false},
      {"the entry's position", 2, 0, false},
  };
  for (const Message &m : messages) {
    LoadedHost host;
    SendMessageA(host.mainWindow(), WM_COMMAND, m.wParam, m.lParam);
    EXPECT_EQ(host.menuItems()[2].checked, m.runs) << m.name;
  }
  // Neither from 0 nor consecutive, so a module that assumed either would address the wrong item.
  for (int i = 0; i < 6; ++i) {
    EXPECT_NE(idOf(i), static_cast<UINT>(i));
    if (i > 0) {
      EXPECT_NE(idOf(i), idOf(i - 1) + 1);
    }
  }
}

TEST(PluginLibrary, FirstNotificationMakesTheSeparatorOnce) {
  LoadedHost host;
  host.library().beNotified(nullptr);
  const std::vector<StandinCall> calls = standinCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, StandinCallKind::getMenu);
  EXPECT_EQ(calls[0].window, host.mainWindow());
  EXPECT_EQ(calls[1].kind, StandinCallKind::setMenuItemInfo);
  EXPECT_EQ(calls[1].item, idOf(3));
  EXPECT_EQ(calls[1].byPosition, FALSE);
  MENUITEMINFOA expected{};
  expected.cbSize = sizeof(MENUITEMINFOA);
  expected.fMask = MIIM_TYPE;
  expected.fType = MFT_SEPARATOR;
  EXPECT_EQ(std::memcmp(&calls[1].info, &expected, sizeof expected), 0);
  EXPECT_EQ(calls[2].kind, StandinCallKind::drawMenuBar);
  EXPECT_EQ(calls[2].window, host.mainWindow());
  EXPECT_TRUE(host.menuItems()[3].separator);

  standinClearCalls();
  host.notify();
  host.notify();
  EXPECT_TRUE(standinCalls().empty()) << "later notifications make no menu call";
}

TEST(PluginLibrary, NotificationBeforeSetInfoSpendsTheFixUp) {
  std::string error;
  std::optional<PluginLibrary> library = loadPluginLibrary(pluginPath, error);
  ASSERT_TRUE(library) << error;
  standinClearCalls();
  library->beNotified(nullptr);
  for (const StandinCall &call : standinCalls()) {
    EXPECT_EQ(call.window, nullptr);
    EXPECT_EQ(call.menu, nullptr);
  }
  unloadPluginLibrary(*library);
}

struct Check {
  UINT item;
  UINT flags;
  bool operator==(const Check &) const = default;
};

// Every check mark is set on the menu fetched anew from the main window just before.
std::vector<Check> checkMarkCalls(HWND mainWindow) {
  std::vector<Check> checks;
  const std::vector<StandinCall> &calls = standinCalls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != StandinCallKind::checkMenuItem) continue;
    EXPECT_TRUE(i > 0 && calls[i - 1].kind == StandinCallKind::getMenu &&
                calls[i - 1].window == mainWindow);
    checks.push_back({calls[i].item, calls[i].flags});
  }
  return checks;
}

struct PickCase {
  const char *name;
  std::vector<const char *> picks;
  std::vector<Check> checks;
  std::vector<bool> marks; // entries 2, 4 and 5 afterwards
};

const PickCase pickCases[] = {
    {"case sensitivity on", {"Use Case-sensitivity"}, {{idOf(2), MF_CHECKED}}, {true, true, false}},
    {"case sensitivity on and off",
     {"Use Case-sensitivity", "Use Case-sensitivity"},
     {{idOf(2), MF_CHECKED}, {idOf(2), MF_UNCHECKED}},
     {false, true, false}},
    {"entire line right after load",
     {"Compare entire line"},
     {{idOf(4), MF_CHECKED}, {idOf(5), MF_UNCHECKED}},
     {false, true, false}},
    {"from selection column twice",
     {"Compare from selection column", "Compare from selection column"},
     {{idOf(4), MF_UNCHECKED},
      {idOf(5), MF_CHECKED},
      {idOf(4), MF_UNCHECKED},
      {idOf(5), MF_CHECKED}},
     {false, false, true}},
    {"column mode and back",
     {"Compare from selection column", "Compare entire line"},
     {{idOf(4), MF_UNCHECKED},
      {idOf(5), MF_CHECKED},
      {idOf(4), MF_CHECKED},
      {idOf(5), MF_UNCHECKED}},
     {false, true, false}},
    {"the separator's own item does nothing", {"-"}, {}, {false, true, false}},
};

TEST(PluginLibrary, OptionCommandsMoveTheCheckMarks) {
  for (const PickCase &c : pickCases) {
    LoadedHost host;
    for (const char *caption : c.picks) EXPECT_TRUE(host.pick(caption)) << caption;
    EXPECT_EQ(checkMarkCalls(host.mainWindow()), c.checks) << c.name;
    const std::vector<MenuItemView> items = host.menuItems();
    EXPECT_EQ(items[2].checked, c.marks[0]) << c.name;
    EXPECT_EQ(items[4].checked, c.marks[1]) << c.name;
    EXPECT_EQ(items[5].checked, c.marks[2]) << c.name;
  }
}

struct SortCase {
  const char *name;
  std::vector<const char *> picks;
  std::string document;
  MemoryEditControl::Position caret;
  std::string expected;
};

const SortCase sortCases[] = {
    {"ascending", {"Ascending"}, "b\nB\na\nA\n", 0, "a\nA\nb\nB\n"},
    {"descending", {"Descending"}, "b\nB\na\nA\n", 0, "B\nb\nA\na\n"},
    {"case counts at the next sort",
     {"Use Case-sensitivity", "Ascending"},
     "b\nB\na\nA\n",
     0,
     "A\nB\na\nb\n"},
    {"from the caret's column",
     {"Compare from selection column", "Ascending"},
     "c1\nb3\na2\n",
     1,
     "c1\na2\nb3\n"},
    {"the separator's item sorts nothing", {"-"}, "b\na\n", 0, "b\na\n"},
};

TEST(PluginLibrary, SortCommandsSortTheCurrentView) {
  for (const SortCase &c : sortCases) {
    for (std::int32_t view : {0, 1}) {
      LoadedHost host;
      host.setCurrentView(view);
      MemoryEditControl &current = view == 0 ? host.primary() : host.secondary();
      MemoryEditControl &other = view == 0 ? host.secondary() : host.primary();
      other.setText("z\ny\n");
      current.setText(c.document);
      current.setSelection(c.caret, c.caret);
      for (const char *caption : c.picks) host.pick(caption);
      EXPECT_EQ(visible(current.text()), visible(c.expected)) << c.name << ", view " << view;
      EXPECT_EQ(other.text(), "z\ny\n") << c.name << ", view " << view;
    }
  }
}

TEST(PluginLibrary, ASecondSetInfoReplacesAllThreeHandles) {
  LoadedHost host;
  host.notify();
  HeadlessHost other;
  other.primary().setText("b\na\n");
  host.library().setInfo({other.mainWindow(), other.primaryWindow(), other.secondaryWindow()});
  host.primary().setText("d\nc\n");
  standinClearCalls();
  host.pick("Ascending");
  EXPECT_EQ(other.primary().text(), "a\nb\n");
  EXPECT_EQ(host.primary().text(), "d\nc\n");
  standinClearCalls();
  host.pick("Use Case-sensitivity");
  // The pick's WM_COMMAND goes to the host's own window; the module's menu call to the new one.
  const auto menuCall =
      std::find_if(standinCalls().begin(), standinCalls().end(),
                   [](const StandinCall &call) { return call.kind == StandinCallKind::getMenu; });
  ASSERT_NE(menuCall, standinCalls().end());
  EXPECT_EQ(menuCall->window, other.mainWindow());
  standinClearCalls();
  host.notify();
  EXPECT_TRUE(standinCalls().empty()) << "the separator fix-up does not run again";
}

TEST(PluginLibrary, StartsAfreshWhenLoadedAgain) {
  {
    LoadedHost host;
    host.pick("Use Case-sensitivity");
    host.pick("Compare from selection column");
  }
  LoadedHost host;
  EXPECT_EQ(host.commandTable()[2].initiallyChecked, 0);
  EXPECT_EQ(host.commandTable()[4].initiallyChecked, 1);
  EXPECT_EQ(host.commandTable()[5].initiallyChecked, 0);
  // Case counting from column 1 would give xB, ya, xb.
  host.primary().setText("xb\nxB\nya\n");
  host.primary().setSelection(1, 1);
  host.pick("Ascending");
  EXPECT_EQ(host.primary().text(), "xb\nxB\nya\n") << "case ignored, whole lines compared";
}

// Each piece of the host that the system refuses to make is named, and the host will not go on
// without it: a module run against windows that are not there would sort nothing.
TEST(PluginLibrary, HostNamesEachPieceOfItselfItCouldNotMake) {
  const std::vector<std::string> refusals = {
      "the host's main window could not be made",
      "the primary edit control could not be made",
      "the secondary edit control could not be made",
      "the host's menu bar could not be made",
      "the host's \"Plugins\" menu could not be made",
      "the host's \"Plugins\" menu could not be made",
      "the module's menu \"Sort\" could not be made",
      "the module's menu \"Sort\" could not be made",
      "the menu item \"Ascending\" could not be made",
      "the menu item \"Descending\" could not be made",
      "the menu item \"Use Case-sensitivity\" could not be made",
      "the menu item \"-\" could not be made",
      "the menu item \"Compare entire line\" could not be made",
      "the menu item \"Compare from selection column\" could not be made",
      "the menu bar could not be put on the host's main window",
  };
  for (std::size_t allowed = 0; allowed <= refusals.size(); ++allowed) {
    standinReset();
    standinRefuseCreationAfter(static_cast<int>(allowed));
    HeadlessHost host;
    std::string error;
    const bool loaded = host.loadModule(pluginPath, error);
    if (allowed == refusals.size()) {
      EXPECT_TRUE(loaded) << error;
      EXPECT_EQ(host.failure(), "");
      continue;
    }
    EXPECT_FALSE(loaded) << "refusing creation " << allowed;
    EXPECT_EQ(error, refusals[allowed]);
    EXPECT_EQ(host.failure(), refusals[allowed]);
  }
  standinRefuseCreationAfter(-1);
}

TEST(PluginLibrary, RefusesALibraryWithoutTheExports) {
  std::string error;
  EXPECT_FALSE(loadPluginLibrary("/nonexistent/Sort.so", error));
  EXPECT_EQ(error, "cannot be loaded as a library");
  EXPECT_FALSE(loadPluginLibrary(WINSTANDIN_PATH, error));
  EXPECT_EQ(error, "does not export setInfo, which a host needs");
}

} // namespace
