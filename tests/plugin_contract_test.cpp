// The built module, loaded as a host loads it and used only through its exports and its menu: the
// exports under both names, the table it hands over, its menu and the separator fix-up, the option
// commands' check marks, sorts of the shared table of cases in either view with undo, and a fresh
// start on every load. The same on every platform; see plugin_contract.h.
#include "tests/plugin_contract.h"

#include "module/plugin/command_table.h"
#include "tests/sort_cases.h"
#include "testsupport/edit_view.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

UINT idOf(int entry) { return PluginHost::commandIdOf(entry); }

bool checked(const PluginHost &host, int entry) { return host.menuItems().at(entry).checked; }

// View number 0 is the primary edit window; any other number, 1 here, is the secondary.
EditView viewOf(const PluginHost &host, std::int32_t view) {
  return {view == 0 ? host.primaryWindow() : host.secondaryWindow()};
}

// The library is opened directly here, not through a host, so each lookup sees the raw export
// table.
TEST(PluginContract, ExportsEachFunctionUnderBothNames) {
  HMODULE module = LoadLibraryA(contractModulePath().c_str());
  ASSERT_NE(module, nullptr) << contractModulePath();
  for (const char *name : {"setInfo", "getName", "getFuncsArray", "beNotified"}) {
    const FARPROC plain = GetProcAddress(module, name);
    EXPECT_NE(plain, nullptr) << name;
    // The underscored name must resolve to the same address as the plain name, not just exist, so
    // both names reach one function.
    EXPECT_EQ(GetProcAddress(module, (std::string("_") + name).c_str()), plain) << name;
  }
  // The module exports no DllMain by name.
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);

  // A host that knows only the underscored names gets the same module.
  using GetFuncsArray = decltype(PluginLibrary::getFuncsArray);
  // These two functions are fetched only under their underscored names, as the host in the comment
  // above would fetch them.
  const auto getName = exportAs<decltype(PluginLibrary::getName)>(module, "_getName");
  const auto getFuncsArray = exportAs<GetFuncsArray>(module, "_getFuncsArray");
  ASSERT_TRUE(getName && getFuncsArray);
  EXPECT_STREQ(getName(), "Sort");
  std::int32_t count = 0;
  // getFuncsArray reports the entry count through its out-parameter and returns the table.
  CommandItem *table = getFuncsArray(&count);
  EXPECT_EQ(count, 6);
  // The plain name hands back the very same table pointer, so a host using either name writes into
  // one table.
  EXPECT_EQ(exportAs<GetFuncsArray>(module, "getFuncsArray")(&count), table);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(PluginContract, HandsOverTheTableAsFilledAtLoad) {
  std::string error;
  std::optional<PluginLibrary> library = loadPluginLibrary(contractModulePath(), error);
  ASSERT_TRUE(library) << error;
  std::int32_t count = 0;
  CommandItem *table = library->getFuncsArray(&count);
  ASSERT_EQ(count, 6);
  for (int i = 0; i < 6; ++i) {
    // The host reads all 64 bytes of a caption.
    char name[64] = {};
    // The zero-filled buffer keeps every byte after the caption's terminator at zero, so the
    // memcmp over all 64 bytes also demands zero padding. For "Ascending" that is nine characters,
    // a NUL, then 54 zero bytes.
    std::strcpy(name, contractCaptions[i]);
    EXPECT_EQ(std::memcmp(table[i].itemName, name, sizeof name), 0) << contractCaptions[i];
    EXPECT_NE(table[i].command, nullptr) << contractCaptions[i];
    // The identifier is still 0 because no host has given the table its identifiers yet.
    EXPECT_EQ(table[i].commandId, 0) << contractCaptions[i];
    // Only the entire-line entry starts checked; the other five start unchecked.
    EXPECT_EQ(table[i].initiallyChecked, i == entireLineEntry ? 1 : 0) << contractCaptions[i];
  }
  EXPECT_STREQ(library->getName(), "Sort");
  // getName returns the same pointer on each call.
  EXPECT_EQ(library->getName(), library->getName());
  // The host writes identifiers into the table it was handed. A second getFuncsArray must return
  // that same table with the writes intact, so the module does not refill it on each call.
  for (int i = 0; i < 6; ++i) table[i].commandId = 900 + i;
  count = 0;
  EXPECT_EQ(library->getFuncsArray(&count), table);
  EXPECT_EQ(count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i].commandId, 900 + i);
  unloadPluginLibrary(*library);
}

TEST(PluginContract, ShowsItsMenuWithTheInitialCheckMarks) {
  const std::unique_ptr<PluginHost> host = loadContractHost();
  const std::vector<MenuItemView> items = host->menuItems();
  ASSERT_EQ(items.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].caption, contractCaptions[i]);
    EXPECT_EQ(items[i].checked, i == entireLineEntry) << contractCaptions[i];
    // Before any notification, the "-" entry is still an ordinary text item.
    EXPECT_FALSE(items[i].separator) << contractCaptions[i];
  }
}

TEST(PluginContract, TheFirstNotificationMakesTheSeparatorOnce) {
  const std::unique_ptr<PluginHost> host = loadContractHost();
  host->notify();
  std::vector<MenuItemView> items = host->menuItems();
  ASSERT_EQ(items.size(), 6u) << "the item is changed in place, not added";
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].separator, i == separatorEntry) << contractCaptions[i];
    if (i != separatorEntry) {
      EXPECT_EQ(items[i].caption, contractCaptions[i]);
    }
    EXPECT_EQ(items[i].checked, i == entireLineEntry) << contractCaptions[i];
  }

  // Later notifications leave the menu alone, even where the host has changed it since.
  MENUITEMINFOA text{};
  // The separator item is turned back into the text item "-" through the menu the host shows, so
  // any change by the next notify would be visible.
  text.cbSize = sizeof text;
  text.fMask = MIIM_TYPE;
  text.fType = MFT_STRING;
  text.dwTypeData = const_cast<char *>("-");
  ASSERT_TRUE(SetMenuItemInfoA(GetMenu(host->mainWindow()), idOf(separatorEntry), FALSE, &text));
  host->notify();
  items = host->menuItems();
  EXPECT_FALSE(items[separatorEntry].separator);
  EXPECT_EQ(items[separatorEntry].caption, "-");
}

TEST(PluginContract, ANotificationBeforeSetInfoSpendsTheSeparatorFixUp) {
  std::string error;
  std::optional<PluginLibrary> early = loadPluginLibrary(contractModulePath(), error);
  ASSERT_TRUE(early) << error;
  // No main window yet: the menu calls get a null menu, which the system refuses without harm.
  early->beNotified(nullptr);
  {
    const std::unique_ptr<PluginHost> host = loadContractHost(); // the same module, now introduced
    host->notify();
    // The earlier notification spent the fix-up in the module both hosts share, so this host's "-"
    // item is never made a separator.
    EXPECT_FALSE(host->menuItems()[separatorEntry].separator);
    EXPECT_EQ(host->menuItems()[separatorEntry].caption, "-");
  }
  unloadPluginLibrary(*early);
}

// A check mark the host sets on an entry's item before the module is asked to do anything.
struct Mark {
  int entry;
  bool checked;
};

struct PickCase {
  const char *name;
  std::vector<Mark> hostMarks; // set by the host before the picks
  std::vector<const char *> picks;
  std::vector<CheckMarkCall> checks; // the module's calls, where the platform records them
  bool marks[3];                     // of the case, entire line and column items afterwards
};

// Each case starts from a freshly loaded module. In "the case mark follows the flag, not the
// mark", the host has already checked the case item while the module's own flag is still off. The
// pick then turns the flag on and checks the item again rather than unchecking it. Picking either
// compare mode always sets both mode marks, even when that mode is already the chosen one.
const PickCase pickCases[] = {
    {"case sensitivity on",
     {},
     {"Use Case-sensitivity"},
     {{idOf(caseSensitivityEntry), MF_CHECKED}},
     {true, true, false}},
    {"case sensitivity on and off",
     {},
     {"Use Case-sensitivity", "Use Case-sensitivity"},
     {{idOf(caseSensitivityEntry), MF_CHECKED}, {idOf(caseSensitivityEntry), MF_UNCHECKED}},
     {false, true, false}},
    {"the case mark follows the flag, not the mark",
     {{caseSensitivityEntry, true}},
     {"Use Case-sensitivity"},
     {{idOf(caseSensitivityEntry), MF_CHECKED}},
     {true, true, false}},
    {"entire line right after load",
     {},
     {"Compare entire line"},
     {{idOf(entireLineEntry), MF_CHECKED}, {idOf(fromColumnEntry), MF_UNCHECKED}},
     {false, true, false}},
    {"from selection column",
     {},
     {"Compare from selection column"},
     {{idOf(entireLineEntry), MF_UNCHECKED}, {idOf(fromColumnEntry), MF_CHECKED}},
     {false, false, true}},
    {"from selection column twice",
     {},
     {"Compare from selection column", "Compare from selection column"},
     {{idOf(entireLineEntry), MF_UNCHECKED},
      {idOf(fromColumnEntry), MF_CHECKED},
      {idOf(entireLineEntry), MF_UNCHECKED},
      {idOf(fromColumnEntry), MF_CHECKED}},
     {false, false, true}},
    {"column mode and back",
     {},
     {"Compare from selection column", "Compare entire line"},
     {{idOf(entireLineEntry), MF_UNCHECKED},
      {idOf(fromColumnEntry), MF_CHECKED},
      {idOf(entireLineEntry), MF_CHECKED},
      {idOf(fromColumnEntry), MF_UNCHECKED}},
     {false, true, false}},
    {"the chosen mode picked again sets both marks again",
     {{entireLineEntry, false}, {fromColumnEntry, true}},
     {"Compare entire line"},
     {{idOf(entireLineEntry), MF_CHECKED}, {idOf(fromColumnEntry), MF_UNCHECKED}},
     {false, true, false}},
    {"the separator's item does nothing", {}, {"-"}, {}, {false, true, false}},
};

TEST(PluginContract, OptionCommandsMoveTheCheckMarks) {
  for (const PickCase &c : pickCases) {
    // A fresh host per case, so options picked in one case cannot carry into the next.
    const std::unique_ptr<PluginHost> host = loadContractHost();
    // Host marks go through the menu by command identifier, not by position.
    for (const Mark &mark : c.hostMarks)
      CheckMenuItem(GetMenu(host->mainWindow()), idOf(mark.entry),
                    MF_BYCOMMAND | (mark.checked ? MF_CHECKED : MF_UNCHECKED));
    const EditView view = viewOf(*host, 0);
    // "b\na\n" is out of order, so any sort would change it; an unchanged text shows that an
    // option pick sorts nothing.
    view.load("b\na\n");
    takeCheckMarkCalls(host->mainWindow()); // the host's own, before the picks
    for (const char *caption : c.picks) EXPECT_TRUE(host->pick(caption)) << caption;
    // Platforms that keep no record give no value, and the order of calls is then checked only
    // through the final marks.
    if (const auto calls = takeCheckMarkCalls(host->mainWindow())) {
      EXPECT_EQ(*calls, c.checks) << c.name;
    }
    EXPECT_EQ(view.text(), "b\na\n") << c.name << ": an option sorts nothing";
    EXPECT_EQ(checked(*host, caseSensitivityEntry), c.marks[0]) << c.name;
    EXPECT_EQ(checked(*host, entireLineEntry), c.marks[1]) << c.name;
    EXPECT_EQ(checked(*host, fromColumnEntry), c.marks[2]) << c.name;
    // The direction entries and the separator never carry a mark, whatever was picked.
    for (int entry : {ascendingEntry, descendingEntry, separatorEntry})
      EXPECT_FALSE(checked(*host, entry)) << c.name;
  }
}

// The shared table of sort cases, its options picked from the menu as a user picks them.
TEST(PluginContract, SortsTheCurrentViewAndUndoRestoresIt) {
  // Every sort case is run once in each view with its own fresh host.
  for (const SortCase &c : sortCases) {
    for (std::int32_t view : {0, 1}) {
      const std::unique_ptr<PluginHost> host = loadContractHost();
      // The first notification comes before any pick, as with a host that has finished starting.
      host->notify();
      host->setCurrentView(view);
      const EditView current = viewOf(*host, view);
      const EditView other = viewOf(*host, 1 - view);
      // The other view holds unsorted text, so sorting the wrong view would show up in the check
      // below.
      other.load("z\ny\n");
      // The tab width is set before the text is loaded and selected; it can change the column a
      // selection lands on.
      current.setTabWidth(c.tabWidth);
      current.load(c.document);
      current.select(c.anchor, c.caret);
      std::vector<const char *> picks;
      // Options are picked before the direction, because only Ascending or Descending sorts. Each
      // option is off after a load, so a single pick turns it on.
      if (c.caseSensitive) picks.push_back("Use Case-sensitivity");
      if (c.fromColumn) picks.push_back("Compare from selection column");
      picks.push_back(c.ascending ? "Ascending" : "Descending");
      for (const char *caption : picks) EXPECT_TRUE(host->pick(caption)) << caption;
      const std::string where = std::string(c.name) + ", view " + std::to_string(view);
      EXPECT_EQ(visible(current.text()), visible(c.expected)) << where;
      EXPECT_EQ(other.text(), "z\ny\n") << where;

      current.undo();
      EXPECT_EQ(visible(current.text()), visible(c.document)) << where << ", undone";
      // After one undo nothing is left to undo, so the whole sort was recorded as a single step.
      EXPECT_FALSE(current.canUndo()) << where << ": the sort is one undo step";
    }
  }
}

TEST(PluginContract, StartsAfreshWhenLoadedAgain) {
  {
    const std::unique_ptr<PluginHost> host = loadContractHost();
    host->pick("Use Case-sensitivity");
    host->pick("Compare from selection column");
    ASSERT_TRUE(checked(*host, caseSensitivityEntry));
    ASSERT_TRUE(checked(*host, fromColumnEntry));
  }
  const std::unique_ptr<PluginHost> host = loadContractHost();
  // The second load starts with the table's initial marks, not with those picked in the first
  // host.
  EXPECT_EQ(host->commandTable()[caseSensitivityEntry].initiallyChecked, 0);
  EXPECT_EQ(host->commandTable()[entireLineEntry].initiallyChecked, 1);
  EXPECT_EQ(host->commandTable()[fromColumnEntry].initiallyChecked, 0);
  EXPECT_FALSE(checked(*host, caseSensitivityEntry));
  EXPECT_TRUE(checked(*host, entireLineEntry));
  EXPECT_FALSE(checked(*host, fromColumnEntry));
  // Case counting from column 1 would give xB, ya, xb.
  const EditView primary = viewOf(*host, 0);
  primary.load("xb\nxB\nya\n");
  // The caret sits at column 1, but column mode is off. The sort therefore compares whole lines,
  // and without case sensitivity "xb" and "xB" compare equal. Both keep their order, and "ya"
  // stays last, leaving the text unchanged.
  primary.select(1, 1);
  host->pick("Ascending");
  EXPECT_EQ(primary.text(), "xb\nxB\nya\n") << "case ignored, whole lines compared";
}

} // namespace
