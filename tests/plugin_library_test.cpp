// The built plug-in library under the stand-in, whose record of calls shows what the module asks
// of the host: the exact menu calls of the separator fix-up, commands before setInfo and after a
// second one, and our host itself (which identifiers run a command, and every piece of itself it
// could not make). The contract that holds on every platform is in plugin_contract_test.cpp; the
// hooks it needs are at the end.
#include "hosts/parts/headless_host.h"
#include "module/plugin/command_table.h"
#include "standin/recorder.h"
#include "tests/plugin_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *pluginPath = SORT_PLUGIN_PATH;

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

int strayRuns = 0;
void PLUGIN_CALL countStrayRun() { ++strayRuns; }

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
      {"the case item's identifier", idOf(caseSensitivityEntry), 0, true},
      {"the identifier in the low word, a notification code above",
       idOf(caseSensitivityEntry) | (1u << 16), 0, true},
      {"from a control, with the same identifier", idOf(caseSensitivityEntry), 0x40, false},
      {"the identifier one above", idOf(caseSensitivityEntry) + 1, 0, false},
      {"the entry's position", caseSensitivityEntry, 0, false},
  };
  for (const Message &m : messages) {
    LoadedHost host;
    SendMessageA(host.mainWindow(), WM_COMMAND, m.wParam, m.lParam);
    EXPECT_EQ(host.menuItems()[caseSensitivityEntry].checked, m.runs) << m.name;
  }
  // Before a module has given its table there is nothing to run: the message is passed on.
  HeadlessHost bare;
  const WPARAM picked = idOf(caseSensitivityEntry);
  EXPECT_EQ(SendMessageA(bare.mainWindow(), WM_COMMAND, picked, 0),
            DefWindowProcA(bare.mainWindow(), WM_COMMAND, picked, 0));
  // Neither from 0 nor consecutive, so a module that assumed either would address the wrong item.
  for (int i = 0; i < 6; ++i) {
    EXPECT_NE(idOf(i), static_cast<UINT>(i));
    if (i > 0) {
      EXPECT_NE(idOf(i), idOf(i - 1) + 1);
    }
  }
  // An identifier no item has runs nothing, whatever lies after the table: here an entry with that
  // very identifier, which a window reading one entry too far would run.
  strayRuns = 0;
  CommandItem entries[] = {{"Ascending", nullptr, 1, 0}, {"Stray", countStrayRun, 2, 0}};
  HostWindowState state;
  state.commands = entries;
  state.commandCount = 1;
  const HWND mainWindow = createHostWindow(state);
  SendMessageA(mainWindow, WM_COMMAND, 2, 0);
  EXPECT_EQ(strayRuns, 0) << "a command past the end of the table ran";
  DestroyWindow(mainWindow);
}

// A pick finds the item by its whole caption, exactly; a caption the menu does not hold picks
// nothing, so that sortlines can say the module has no such item.
TEST(PluginLibrary, PicksOnlyAnItemTheMenuHolds) {
  const std::pair<const char *, bool> picks[] = {
      {"Use Case-sensitivity", true},   {"-", true},
      {"use case-sensitivity", false},  {"Use Case", false},
      {"Use Case-sensitivity ", false}, {"", false},
  };
  for (const auto &[caption, there] : picks) {
    LoadedHost host;
    EXPECT_EQ(host.pick(caption), there) << '"' << caption << '"';
    EXPECT_EQ(host.menuItems()[caseSensitivityEntry].checked,
              std::string_view(caption) == "Use Case-sensitivity")
        << '"' << caption << '"';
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
  EXPECT_EQ(calls[1].item, idOf(separatorEntry));
  EXPECT_EQ(calls[1].byPosition, FALSE);
  MENUITEMINFOA expected{};
  expected.cbSize = sizeof(MENUITEMINFOA);
  expected.fMask = MIIM_TYPE;
  expected.fType = MFT_SEPARATOR;
  EXPECT_EQ(std::memcmp(&calls[1].info, &expected, sizeof expected), 0);
  EXPECT_EQ(calls[2].kind, StandinCallKind::drawMenuBar);
  EXPECT_EQ(calls[2].window, host.mainWindow());
  EXPECT_TRUE(host.menuItems()[separatorEntry].separator);

  standinClearCalls();
  host.notify();
  host.notify();
  EXPECT_TRUE(standinCalls().empty()) << "later notifications make no menu call";
}

TEST(PluginLibrary, ANotificationBeforeSetInfoTalksToNoWindow) {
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

// Each piece of the host that the system refuses to make is named, and the host will not go on
// without it: a module run against windows that are not there would sort nothing. Where the system
// refuses everything from then on, as one without a display does, the first piece is named: the
// rest follow from it.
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
  for (bool everyOneAfter : {false, true})
    for (std::size_t allowed = 0; allowed <= refusals.size(); ++allowed) {
      standinReset();
      standinRefuseCreationAfter(static_cast<int>(allowed), everyOneAfter);
      HeadlessHost host;
      std::string error;
      const bool loaded = host.loadModule(pluginPath, error);
      const std::string refusing = "refusing creation " + std::to_string(allowed) +
                                   (everyOneAfter ? " and every one after it" : "");
      if (allowed == refusals.size()) {
        EXPECT_TRUE(loaded) << refusing << ": " << error;
        EXPECT_EQ(host.failure(), "");
        continue;
      }
      EXPECT_FALSE(loaded) << refusing;
      EXPECT_EQ(error, refusals[allowed]) << refusing;
      EXPECT_EQ(host.failure(), refusals[allowed]) << refusing;
    }
  standinRefuseCreationAfter(-1);
}

// The host's windows go with it, its views too: a view left behind would still take messages for
// an edit control that is gone.
TEST(PluginLibrary, TheHostsWindowsGoWithIt) {
  std::vector<HWND> windows;
  {
    LoadedHost host;
    windows = {host.mainWindow(), host.primaryWindow(), host.secondaryWindow()};
  }
  for (HWND window : windows) EXPECT_FALSE(DestroyWindow(window)) << "a window outlived the host";
}

// A module the host cannot use is refused at load, for its own reason, before any command can run:
// a host that called a missing export would crash, and one with no commands would show an empty
// menu.
TEST(PluginLibrary, HostRefusesAModuleItCannotUse) {
  struct Refusal {
    const char *module;
    const char *error;
  };
  const Refusal refusals[] = {
      {MUTE_LACKS_SET_INFO_MODULE_PATH, "does not export setInfo, which a host needs"},
      {MUTE_LACKS_GET_NAME_MODULE_PATH, "does not export getName, which a host needs"},
      {MUTE_LACKS_GET_FUNCS_ARRAY_MODULE_PATH, "does not export getFuncsArray, which a host needs"},
      {MUTE_LACKS_BE_NOTIFIED_MODULE_PATH, "does not export beNotified, which a host needs"},
      {MUTE_NAME_MODULE_PATH, "gives no name"},
      {MUTE_EMPTY_NAME_MODULE_PATH, "gives no name"},
      {MUTE_TABLE_MODULE_PATH, "gives no commands"},
      {MUTE_EMPTY_TABLE_MODULE_PATH, "gives no commands"},
      {MUTE_NEGATIVE_TABLE_MODULE_PATH, "gives no commands"},
  };
  for (const Refusal &r : refusals) {
    standinReset();
    HeadlessHost host;
    std::string error;
    EXPECT_FALSE(host.loadModule(r.module, error)) << r.module;
    EXPECT_EQ(error, r.error) << r.module;
    EXPECT_EQ(host.failure(), "") << "the host itself is whole";
    EXPECT_EQ(host.menuItems().size(), 0u) << r.module;
    EXPECT_EQ(host.commandCount(), 0) << r.module;
    EXPECT_FALSE(host.pick("Ascending")) << r.module;
  }
}

TEST(PluginLibrary, RefusesALibraryWithoutTheExports) {
  std::string error;
  EXPECT_FALSE(loadPluginLibrary("/nonexistent/Sort.so", error));
  EXPECT_EQ(error, "cannot be loaded as a library");
  EXPECT_FALSE(loadPluginLibrary(WINSTANDIN_PATH, error));
  EXPECT_EQ(error, "does not export setInfo, which a host needs");
}

} // namespace

// The hooks of the contract's tests: a headless host, and the stand-in's record of the menu calls.

std::string contractModulePath() { return SORT_PLUGIN_PATH; }

std::unique_ptr<PluginHost> loadContractHost() { return std::make_unique<LoadedHost>(); }

// Every check mark is set on the menu fetched anew from the main window just before.
std::optional<std::vector<CheckMarkCall>> takeCheckMarkCalls(HWND mainWindow) {
  std::vector<CheckMarkCall> checks;
  const std::vector<StandinCall> &calls = standinCalls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != StandinCallKind::checkMenuItem) continue;
    EXPECT_TRUE(i > 0 && calls[i - 1].kind == StandinCallKind::getMenu &&
                calls[i - 1].window == mainWindow);
    checks.push_back({calls[i].item, calls[i].flags});
  }
  standinClearCalls();
  return checks;
}
