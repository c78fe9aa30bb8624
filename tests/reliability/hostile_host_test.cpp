// A careless or hostile host, through the built library: commands before setInfo, controls that
// answer nonsense or leave the text-range buffer alone, and a second setInfo in the middle of a
// run. Whatever the host answers, the commands return normally, touch no memory but their own
// (the sanitizer build runs these too) and do what the sort command's rules make of the answers.
#include "hosts/editcontrol/edit_messages.h"
#include "hosts/parts/host_window.h"
#include "hosts/parts/plugin_library.h"
#include "module/hostcalls/host.h"
#include "module/plugin/command_table.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "testsupport/in_process_host.h"
#include "testsupport/run_messages.h"
#include "testsupport/scripted_control.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The library loaded afresh, as a host loads it, and unloaded again at the end.
struct Library {
  Library() {
    standinReset();
    std::string error;
    std::optional<PluginLibrary> loaded = loadPluginLibrary(SORT_PLUGIN_PATH, error);
    EXPECT_TRUE(loaded) << error;
    if (loaded) library = *loaded;
    std::int32_t count = 0;
    table = library.getFuncsArray ? library.getFuncsArray(&count) : nullptr;
    EXPECT_EQ(count, 6);
  }
  ~Library() { unloadPluginLibrary(library); }
  void pick(int entry) { table[entry].command(); }

  PluginLibrary library;
  CommandItem *table = nullptr;
};

std::vector<UINT> messagesOf(const std::vector<StandinCall> &calls) {
  std::vector<UINT> messages;
  for (const StandinCall &call : calls) {
    EXPECT_EQ(call.window, nullptr) << "message " << call.message;
    EXPECT_EQ(call.menu, nullptr);
    if (call.kind == StandinCallKind::sendMessage) messages.push_back(call.message);
  }
  return messages;
}

TEST(HostileHost, EveryCommandBeforeSetInfoTalksToNoWindow) {
  Library module;
  // Every answer is 0: nothing selected, an empty document, and the run goes on regardless. The
  // text buffer stays as the command made it.
  const ExpectedRun unanswered = expectedRun({}, false, [](const RunMessage &, std::size_t) {
    return Reply{0, " "};
  });
  for (int entry = 0; entry < 6; ++entry) {
    standinClearCalls();
    module.pick(entry);
    const std::vector<UINT> messages = messagesOf(standinCalls());
    if (entry > descendingEntry) {
      EXPECT_TRUE(messages.empty()) << "entry " << entry;
      continue;
    }
    std::vector<UINT> run = {HOSTM_GETCURRENTEDITOR};
    for (const RunMessage &sent : unanswered.messages) run.push_back(sent.message);
    EXPECT_EQ(messages, run) << "entry " << entry;
  }
  standinClearCalls();
  module.library.beNotified(nullptr);
  messagesOf(standinCalls());

  // The options picked meanwhile hold (case counts, from the column of the selection start: b, B
  // and a compared), and the notification spent the separator fix-up.
  HostWindowState state;
  ScriptedControl primary;
  ScriptedControl secondary;
  module.library.setInfo({createHostWindow(state), primary.window(), secondary.window()});
  primary.document().setText("xb\nxB\nya\n");
  primary.document().setSelection(1, 1);
  module.pick(ascendingEntry);
  EXPECT_EQ(primary.document().text(), "xB\nya\nxb\n");
  standinClearCalls();
  module.library.beNotified(nullptr);
  EXPECT_TRUE(standinCalls().empty());
}

// The document is c, b, a, each ended by LF: lines start at 0, 2 and 4, the empty last line at 6.
const std::string document = "c\nb\na\n";
const std::string sorted = "a\nb\nc\n";

using Answers = std::map<UINT, std::vector<LRESULT>>;

struct NonsenseCase {
  const char *name;
  Answers answers; // each message's answers in the order asked; the last one repeats
  std::string expected;
  bool writes = true; // whether the run replaces its range at all
  ScriptedControl::Fill fill = ScriptedControl::Fill::document;
  std::string garbage = "";
  bool ascending = true;
  bool fromColumn = false;
  std::string text = document; // what the control holds before the run
};

// Answers past 32 bits, which a 64-bit host's control gives; the stand-in's results are 64-bit.
static_assert(sizeof(LRESULT) == 8);
constexpr LRESULT above31 = LRESULT{1} << 31;
constexpr LRESULT above32 = LRESULT{1} << 32;

const NonsenseCase nonsenseCases[] = {
    {"selection past the end", {{SCI_GETSELECTIONEND, {1000}}}, sorted},
    {"caret past the end",
     {{SCI_GETSELECTIONSTART, {1000}}, {SCI_GETSELECTIONEND, {1000}}},
     sorted},
    {"negative caret",
     {{SCI_GETSELECTIONSTART, {-5}}, {SCI_GETSELECTIONEND, {-5}}},
     sorted,
     true,
     ScriptedControl::Fill::document,
     "",
     true,
     true},
    {"negative selection start",
     {{SCI_GETSELECTIONSTART, {-5}}, {SCI_GETSELECTIONEND, {3}}},
     "b\nc\na\n"},
    {"end lines before the start",
     {{SCI_GETSELECTIONSTART, {4}}, {SCI_GETSELECTIONEND, {0}}},
     document,
     false},
    {"end before the start in one line",
     {{SCI_GETSELECTIONSTART, {3}}, {SCI_GETSELECTIONEND, {2}}},
     document},
    {"length 0 with text present", {{SCI_GETLENGTH, {0}}}, document},
    {"length -1 with text present", {{SCI_GETLENGTH, {-1}}}, document, false},
    // Past the end the control copies nothing, so the spaces the buffer was made of are sorted
    // and, since the control cannot delete beyond its end, inserted.
    {"length past the end", {{SCI_GETLENGTH, {10}}}, "          c\nb\na\n"},
    {"control writes nothing", {}, "      ", true, ScriptedControl::Fill::nothing},
    {"control writes only the zero", {}, "      ", true, ScriptedControl::Fill::zeroOnly},
    // z CR y LF z CR and, in the zero's place, y: both line ends occur, so it splits at LF.
    {"control writes garbage", {}, "z\r\nz\ry\r\n", true, ScriptedControl::Fill::garbage, "z\ry\n"},
    {"start line past the last",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_LINEFROMPOSITION, {99}}},
     document,
     false},
    {"end line at the last 32-bit line",
     {{SCI_GETSELECTIONEND, {3}},
      {SCI_LINEFROMPOSITION, {0, INT32_MAX}},
      {SCI_POSITIONFROMLINE, {0, 6}}},
     sorted},
    {"range at the 32-bit edge",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {INT32_MAX - 1, INT32_MAX}}},
     document},
    {"range over all 32-bit positions",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {INT32_MIN, INT32_MAX}}},
     document,
     false},
    {"range start only negative",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {-1, 4}}},
     document,
     false},
    // A 64-bit control's answers past 32-bit positions, as for a document past 2 GiB: none is cut
    // down to a place in the document that the user never chose, and nothing is written. Just
    // below 2^31 they are taken as they come.
    {"length 2^31", {{SCI_GETLENGTH, {above31}}}, document, false},
    {"length 2^32 - 1", {{SCI_GETLENGTH, {above32 - 1}}}, document, false},
    {"length 2^32 + 6", {{SCI_GETLENGTH, {above32 + 6}}}, document, false},
    {"selection past 2^32",
     {{SCI_GETSELECTIONSTART, {above32 + 1}}, {SCI_GETSELECTIONEND, {above32 + 3}}},
     document,
     false},
    {"selection end at 2^31", {{SCI_GETSELECTIONEND, {above31}}}, document, false},
    // Below -2^31 too: a cast would take -2^32 + 3 for 3.
    {"length 6 - 2^32", {{SCI_GETLENGTH, {6 - above32}}}, document, false},
    {"selection end 3 - 2^32", {{SCI_GETSELECTIONEND, {3 - above32}}}, document, false},
    {"line past 2^32",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_LINEFROMPOSITION, {above32, above32 + 1}}},
     document,
     false},
    {"line starts past 2^32",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {above32, above32 + 4}}},
     document,
     false},
    {"line start at 2^31",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {0, above31}}},
     document,
     false},
    {"selection just below 2^31",
     {{SCI_GETSELECTIONSTART, {INT32_MAX - 3}},
      {SCI_GETSELECTIONEND, {INT32_MAX - 1}},
      {SCI_LINEFROMPOSITION, {0, 2}}},
     sorted},
    // c LF b LF a, the last line without its end, which the sort adds: a document of the length
    // answered grows by one byte, past the last position or up to it.
    {"result one past the last position",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {0, 5}}, {SCI_GETLENGTH, {INT32_MAX}}},
     document,
     false},
    {"result up to the last position",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {0, 5}}, {SCI_GETLENGTH, {INT32_MAX - 1}}},
     "a\nb\nc\n\n"},
    // A length short of the range, below 0 even, is held to the range when the control's memory is
    // weighed: taken as it came, it would ask for a document of nearly 2^64 bytes. (Not -1: the
    // byte the sort adds would wrap that sum to nothing.)
    {"length -2, short of the range",
     {{SCI_GETSELECTIONEND, {3}}, {SCI_POSITIONFROMLINE, {0, 5}}, {SCI_GETLENGTH, {-2}}},
     "a\nb\nc\n\n"},
    // Every line ends before column 2^32 - 1, so all are equal and descending reverses them.
    {"column -1",
     {{SCI_GETCOLUMN, {-1}}},
     sorted,
     true,
     ScriptedControl::Fill::document,
     "",
     false,
     true},
    // Past UINT32_MAX too, where a cast would give column 1 or 0, which both order these lines.
    {.name = "column 2^32 + 1",
     .answers = {{SCI_GETCOLUMN, {above32 + 1}}},
     .expected = "bc\nab\nca\n",
     .fromColumn = true,
     .text = "bc\nab\nca\n"},
};

TEST(HostileHost, NonsenseAnswersGiveWhatTheRulesMakeOfThem) {
  for (const NonsenseCase &c : nonsenseCases) {
    Library module;
    HostWindowState state;
    ScriptedControl primary;
    ScriptedControl secondary;
    module.library.setInfo({createHostWindow(state), primary.window(), secondary.window()});
    if (c.fromColumn) module.pick(fromColumnEntry);
    primary.document().setText(c.text);
    primary.fillWith(c.fill, c.garbage);
    std::map<UINT, std::size_t> asked;
    primary.answerWith([&](UINT message, WPARAM) -> std::optional<LRESULT> {
      const auto found = c.answers.find(message);
      if (found == c.answers.end()) return std::nullopt;
      const std::size_t turn = std::min(asked[message]++, found->second.size() - 1);
      return found->second[turn];
    });
    module.pick(c.ascending ? ascendingEntry : descendingEntry);

    EXPECT_EQ(visible(primary.document().text()), visible(c.expected)) << c.name;
    bool wrote = false;
    for (const ReceivedMessage &received : primary.log())
      wrote = wrote || received.message == SCI_REPLACETARGET;
    EXPECT_EQ(wrote, c.writes) << c.name;
    EXPECT_TRUE(secondary.log().empty()) << c.name;
  }
}

// A control that fails with an exception of its own, at any step of a run: the failure ends inside
// the module's command, whichever it is, and the document stays as it was.
TEST(HostileHost, AControlThatThrowsEndsTheCommandThere) {
  for (UINT failing : {SCI_GETSELECTIONSTART, SCI_GETTEXTRANGE, SCI_REPLACETARGET})
    for (int entry : {ascendingEntry, descendingEntry}) {
      Library module;
      HostWindowState state;
      ScriptedControl primary;
      ScriptedControl secondary;
      module.library.setInfo({createHostWindow(state), primary.window(), secondary.window()});
      primary.document().setText("b\na\n");
      primary.answerWith([failing](UINT message, WPARAM) -> std::optional<LRESULT> {
        if (message == failing) throw std::runtime_error("the control failed");
        return std::nullopt;
      });
      EXPECT_NO_THROW(module.pick(entry)) << "message " << failing << ", entry " << entry;
      EXPECT_EQ(primary.document().text(), "b\na\n") << "message " << failing;
    }
}

// Here the sort runs again with the view unanswered and a column past every line, so the ties
// come out reversed.
TEST(HostileHost, AViewLeftUnansweredIsThePrimary) {
  Library module;
  ScriptedControl silentHost;
  ScriptedControl primary;
  ScriptedControl secondary;
  module.library.setInfo({silentHost.window(), primary.window(), secondary.window()});
  primary.document().setText("b\nc\na\n");
  module.pick(descendingEntry);
  EXPECT_EQ(primary.document().text(), "c\nb\na\n");
  EXPECT_TRUE(secondary.log().empty());
  ASSERT_EQ(silentHost.log().size(), 1u);
  EXPECT_EQ(silentHost.log()[0].message, HOSTM_GETCURRENTEDITOR);
}

// A host that hands over new windows while a run is under way: the run finishes on the control
// it chose, and the next command goes to the new ones.
TEST(HostileHost, SecondSetInfoInTheMiddleOfARun) {
  for (bool toNoWindows : {false, true}) {
    Library module;
    HostWindowState firstState;
    HostWindowState secondState;
    ScriptedControl first;
    ScriptedControl firstOther;
    ScriptedControl second;
    ScriptedControl secondOther;
    const HWND firstHost = createHostWindow(firstState);
    const HWND secondHost = createHostWindow(secondState);
    module.library.setInfo({firstHost, first.window(), firstOther.window()});
    first.document().setText("b\na\n");
    second.document().setText("d\nc\n");
    const HostHandles next = toNoWindows
                                 ? HostHandles{nullptr, nullptr, nullptr}
                                 : HostHandles{secondHost, second.window(), secondOther.window()};
    first.answerWith([&](UINT message, WPARAM) -> std::optional<LRESULT> {
      if (message == SCI_GETTEXTRANGE) module.library.setInfo(next);
      return std::nullopt;
    });
    module.pick(ascendingEntry);
    EXPECT_EQ(first.document().text(), "a\nb\n");
    EXPECT_TRUE(second.log().empty());

    first.clearLog();
    standinClearCalls();
    module.pick(ascendingEntry);
    module.pick(caseSensitivityEntry);
    EXPECT_TRUE(first.log().empty()) << "the old control is left alone";
    EXPECT_EQ(second.document().text(), toNoWindows ? "d\nc\n" : "c\nd\n");
    for (const StandinCall &call : standinCalls()) {
      const bool asksTheView =
          call.kind == StandinCallKind::sendMessage && call.message == HOSTM_GETCURRENTEDITOR;
      if (asksTheView || call.kind == StandinCallKind::getMenu) {
        EXPECT_EQ(call.window, next.hostWindow);
      }
    }
    EXPECT_TRUE(firstOther.log().empty());
    EXPECT_TRUE(secondOther.log().empty());
  }
}

// A run that ends before reading any text, since no buffer holds its range, still leaves no stale
// compare column behind: every run with whole-line comparison leaves it at 0. (The module is
// linked in here, so that its options can be read.)
TEST(HostileHost, ARunThatReadsNothingLeavesNoStaleCompareColumn) {
  standinReset();
  ScriptedControl control;
  const InProcessHost host(control.window(), nullptr);
  control.document().setText("b\na\n");
  control.answerWith([](UINT message, WPARAM) -> std::optional<LRESULT> {
    if (message == SCI_GETLENGTH) return -1;
    return std::nullopt;
  });
  sortOptions = {false, false, 7};
  sortLines(true);
  EXPECT_EQ(sortOptions.compareColumn, 0u);
  EXPECT_EQ(control.document().text(), "b\na\n");
}

// A text longer than the last position is never offered, whatever length the control answers: as
// a count, 2^31 bytes would reach it as a negative one, which asks it to measure a C string. A
// length short of the range would let the new document's length pass as fitting, so the text's
// own is checked. (The text is never read, so none is made.)
TEST(HostileHost, NoTextPastTheLastPositionReachesTheControl) {
  standinReset();
  ScriptedControl control;
  control.document().setText("abc");
  control.answerWith([](UINT message, WPARAM) -> std::optional<LRESULT> {
    if (message == SCI_GETLENGTH || message == SCI_REPLACETARGET) return 0;
    return std::nullopt;
  });
  const std::size_t pastTheLast = std::size_t{INT32_MAX} + 1;
  EXPECT_FALSE(replaceRangeWhole(control.window(), 0, 3, nullptr, pastTheLast, 1));
  std::vector<UINT> sent;
  for (const ReceivedMessage &received : control.log()) sent.push_back(received.message);
  EXPECT_EQ(sent, std::vector<UINT>{SCI_GETLENGTH});
  EXPECT_EQ(control.document().text(), "abc");

  // The last position's worth is offered like any text (the memory trial only reserves it).
  control.clearLog();
  replaceRangeWhole(control.window(), 0, 3, nullptr, pastTheLast - 1, 1);
  const auto offered = std::find_if(control.log().begin(), control.log().end(),
                                    [](const auto &m) { return m.message == SCI_REPLACETARGET; });
  ASSERT_NE(offered, control.log().end());
  EXPECT_EQ(offered->wParam, WPARAM{INT32_MAX});
}

// Scintilla replaces a target by deleting it and then inserting; when the insertion runs out of
// memory it leaves the range deleted and answers as ever. Each control here does that, or refuses
// the whole replacement as a read-only document does, after an edit of the user's own: the run
// must leave the document byte for byte, no undo step of its own, and the user's edit undoable.
TEST(HostileHost, AReplacementTheControlDidNotTakeLeavesTheDocument) {
  const struct {
    const char *name;
    std::string before; // the document before the user's edit, which appends its last line
    std::string edit;
    MemoryEditControl::Position anchor, caret;
    bool deletes; // the control deletes the target and loses the insertion; else it takes nothing
  } cases[] = {
      {"whole document", "c\nb\n", "a\n", 0, 0, true},
      {"selected lines", "z\nc\nb\na\n", "y", 2, 6, true},
      {"last line gains its line end", "b\n", "a", 0, 0, true},
      {"lone LF becomes CR LF", "b\r\nc\n", "a\r\n", 0, 0, true},
      {"CR line ends", "c\rb\r", "a\r", 0, 0, true},
      {"one line", "", "only", 0, 0, true},
      {"read-only control", "c\nb\n", "a\n", 0, 0, false},
      {"read-only control, last line gains its end", "b\n", "a", 0, 0, false},
  };
  for (const auto &c : cases) {
    standinReset();
    ScriptedControl control;
    const InProcessHost host(control.window(), nullptr);
    MemoryEditControl &document = control.document();
    document.setText(c.before);
    document.handleMessage(SCI_APPENDTEXT, c.edit.size(), reinterpret_cast<LPARAM>(c.edit.data()));
    document.setSelection(c.anchor, c.caret);
    const std::string edited = c.before + c.edit;
    control.answerWith([&](UINT message, WPARAM) -> std::optional<LRESULT> {
      if (message != SCI_REPLACETARGET) return std::nullopt;
      if (c.deletes) document.handleMessage(SCI_REPLACETARGET, 0, reinterpret_cast<LPARAM>(""));
      return 0;
    });
    sortOptions = {false, false, 0};
    sortLines(true);
    EXPECT_EQ(visible(document.text()), visible(edited)) << c.name;
    ASSERT_TRUE(document.undo()) << c.name << ": the user's edit is undoable";
    EXPECT_EQ(visible(document.text()), visible(c.before)) << c.name;
    EXPECT_FALSE(document.canUndo()) << c.name << ": the run left an undo step of its own";
    // The run undoes its step where, and only where, the length after it tells of a lost insertion.
    EXPECT_EQ(messagesIn(control.log()), expectedRun({}, false, repliesIn(control.log())).messages)
        << c.name;
  }
}

} // namespace
