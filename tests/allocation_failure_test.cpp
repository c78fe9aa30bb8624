// Running out of memory at any allocation of a sort run leaves the document as it was and leaks
// nothing. The global allocation functions are replaced, so this is a program of its own.
#include "hosts/editcontrol/edit_messages.h"
#include "hosts/parts/headless_host.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"
#include "standin/recorder.h"
#include "tests/test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

long allocationsUntilFailure = -1; // -1: never fail
bool failureInjected = false;
// Whether the failed allocation was one that answers null instead of throwing: the edit control's
// line index, which it can do without.
bool failedWithoutThrowing = false;
long liveAllocations = 0;
// While set, every allocation that answers null instead of throwing fails, and no other: the
// module's trial of the control's memory, and the control's line index.
bool refusingWithoutThrowing = false;
// While set, every allocation fails, throwing or not.
bool everyAllocationFails = false;

// Null when this is the allocation chosen to fail.
void *allocateOrFail(std::size_t size, bool throwing) {
  if (refusingWithoutThrowing && !throwing) {
    failureInjected = true;
    failedWithoutThrowing = true;
    return nullptr;
  }
  if (allocationsUntilFailure == 0 || everyAllocationFails) {
    allocationsUntilFailure = -1;
    failureInjected = true;
    failedWithoutThrowing = !throwing;
    return nullptr;
  }
  if (allocationsUntilFailure > 0) --allocationsUntilFailure;
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (memory) ++liveAllocations;
  return memory;
}

void *allocate(std::size_t size) {
  void *memory = allocateOrFail(size, true);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void release(void *memory) {
  if (!memory) return;
  --liveAllocations;
  std::free(memory);
}

} // namespace

// Every form that the ordinary delete pairs with is replaced, so that no block allocated by the
// runtime's own new is handed to free (the sanitizers report that mismatch).
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return allocateOrFail(size, false);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return allocateOrFail(size, false);
}
void operator delete(void *memory) noexcept { release(memory); }
void operator delete[](void *memory) noexcept { release(memory); }
void operator delete(void *memory, std::size_t) noexcept { release(memory); }
void operator delete[](void *memory, std::size_t) noexcept { release(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { release(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { release(memory); }

namespace {

using namespace std::string_literals;

struct FailureCase {
  const char *name;
  std::string document;
  MemoryEditControl::Position anchor;
  MemoryEditControl::Position caret;
  bool ascending;
  bool caseSensitive;
  bool fromColumn;
  std::string sorted;
};

// Every buffer of a run is involved: the copied text (zero bytes, CRs inside lines; in the string
// itself when it is short), the line list, the one block that holds the ordering's working memory
// and then the joined text (which grows by CRs and a final line end), and the edit control's line
// index and its copies for the replacement and the undo step.
const FailureCase failureCases[] = {
    {"selection, from column", "d\r\nb\0x\r\nc\na\r\ne"s, 3, 12, true, false, true,
     "d\r\na\r\nb\0x\r\nc\r\ne"s},
    {"whole document, descending", "d\r\nb\0x\r\nc\na\r\ne"s, 0, 0, false, true, false,
     "e\r\nd\r\nc\r\nb\0x\r\na\r\n"s},
    {"CR line ends, blank lines", "q\r\rb\rA\ra"s, 0, 0, true, false, false, "\rA\ra\rb\rq\r"},
    {"many lines", "9\n8\n7\n6\n5\n4\n3\n2\n1\n0\nj\ni\nh\ng\nf\ne\nd\nc\nb\na\n", 0, 0, true, true,
     false, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\na\nb\nc\nd\ne\nf\ng\nh\ni\nj\n"},
};

// What a run with a failing allocation left behind: the document, whether a failure reached the
// caller, and how many replacements the edit control took.
struct Outcome {
  std::string text;
  bool threw;
  long replacements;
};
using FailingRun = std::function<Outcome(const FailureCase &, long allowed)>;

// Arms the failure for the sort alone, not for the host's own setting up.
template <class Sort>
bool sortFailingAt(long allowed, Sort sort) {
  allocationsUntilFailure = allowed;
  bool threw = false;
  try {
    sort();
  } catch (const std::bad_alloc &) {
    threw = true;
  }
  allocationsUntilFailure = -1;
  return threw;
}

// Fails the first allocation of a run, then the second, and so on, until a run needs no more than
// were allowed. A failure the command sees (a throwing allocation, its own or the control's)
// leaves the document byte for byte as it was; without its line index the control walks the text
// instead, so the sort may also go on to its full result, never to anything else. Memory the run
// took is all given back either way. The edit control took one replacement exactly when the
// document is the sorted one, so a host can tell the two apart.
void failEveryAllocation(const FailingRun &run) {
  // The record of calls is the stand-in's own memory, not the module's.
  standinSetRecording(false);
  for (const FailureCase &c : failureCases) {
    int failedRuns = 0;
    for (long allowed = 0;; ++allowed) {
      standinReset();
      const long liveAtStart = liveAllocations;
      failureInjected = false;
      bool done = false;
      {
        const Outcome outcome = run(c, allowed);
        const std::string where = std::string(c.name) + ", failing allocation " +
                                  std::to_string(allowed) + ": " + visible(outcome.text);
        EXPECT_EQ(outcome.replacements, outcome.text == c.sorted ? 1 : 0) << where;
        if (!failureInjected) {
          EXPECT_FALSE(outcome.threw) << where;
          EXPECT_EQ(visible(outcome.text), visible(c.sorted)) << c.name;
          done = true;
        } else if (failedWithoutThrowing) {
          ++failedRuns;
          EXPECT_TRUE(outcome.text == c.document || outcome.text == c.sorted) << where;
        } else {
          ++failedRuns;
          EXPECT_EQ(visible(outcome.text), visible(c.document)) << where;
        }
      }
      standinReset();
      EXPECT_EQ(liveAllocations, liveAtStart)
          << c.name << ": leak after failing allocation " << allowed;
      if (done) break;
    }
    EXPECT_GE(failedRuns, 3) << c.name
                             << ": the line list, the block for ordering and joining, and the "
                                "control's replacement allocate";
  }
  standinSetRecording(true);
}

TEST(AllocationFailure, LeavesTheDocumentAsItWasAtEveryAllocation) {
  failEveryAllocation([](const FailureCase &c, long allowed) {
    TestHost host;
    sortOptions.caseSensitive = c.caseSensitive;
    sortOptions.compareFromColumn = c.fromColumn;
    host.load(c.document, c.anchor, c.caret);
    const bool threw = sortFailingAt(allowed, [&] { sortLines(c.ascending); });
    return Outcome{std::string(host.primary.text()), threw, host.primary.replacementCount()};
  });
}

// The same through the built library's menu commands: the failure ends inside the module and the
// host's call returns normally.
TEST(AllocationFailure, NeverEscapesASortCommand) {
  failEveryAllocation([](const FailureCase &c, long allowed) {
    HeadlessHost host;
    std::string error;
    EXPECT_TRUE(host.loadModule(SORT_PLUGIN_PATH, error)) << error;
    if (c.caseSensitive) host.pick("Use Case-sensitivity");
    if (c.fromColumn) host.pick("Compare from selection column");
    host.primary().setText(c.document);
    host.primary().setSelection(c.anchor, c.caret);
    const bool threw =
        sortFailingAt(allowed, [&] { host.pick(c.ascending ? "Ascending" : "Descending"); });
    EXPECT_FALSE(threw) << c.name << ": a failure left the module at allocation " << allowed;
    return Outcome{std::string(host.primary().text()), threw, host.primary().replacementCount()};
  });
}

// Every export and every menu command, both sorts among them, under each failing allocation in
// turn: whatever fails ends inside the module, and the host's call returns normally. The stand-in
// records the calls here, so that the module's own calls to the host can fail too: the options and
// the separator fix-up allocate nothing themselves. The host calls the command from its table, as
// its window does for a pick, since a pick's own message would fail in the host first.
TEST(AllocationFailure, NoExportOrCommandLetsAFailureOut) {
  struct Call {
    const char *name;
    std::function<void(HeadlessHost &)> call;
    bool reachesMemory; // whether it allocates, or calls the host, at all
  };
  const auto command = [](int entry) {
    return [entry](HeadlessHost &host) { host.commandTable()[entry].command(); };
  };
  const Call calls[] = {
      {"Ascending", command(0), true},
      {"Descending", command(1), true},
      {"Use Case-sensitivity", command(2), true},
      {"the separator", command(3), false},
      {"Compare entire line", command(4), true},
      {"Compare from selection column", command(5), true},
      {"setInfo",
       [](HeadlessHost &host) {
         host.library().setInfo({host.mainWindow(), host.primaryWindow(), host.secondaryWindow()});
       },
       false},
      {"getName", [](HeadlessHost &host) { host.library().getName(); }, false},
      {"getFuncsArray",
       [](HeadlessHost &host) {
         std::int32_t count = 0;
         host.library().getFuncsArray(&count);
       },
       false},
      {"beNotified", [](HeadlessHost &host) { host.notify(); }, true},
  };
  for (const Call &c : calls) {
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
      standinReset();
      HeadlessHost host;
      std::string error;
      ASSERT_TRUE(host.loadModule(SORT_PLUGIN_PATH, error)) << error;
      ASSERT_EQ(host.commandCount(), 6);
      host.primary().setText("d\r\nb\0x\r\nc\na\r\ne"s);
      host.primary().setSelection(3, 12);
      failureInjected = false;
      EXPECT_FALSE(sortFailingAt(allowed, [&] { c.call(host); }))
          << c.name << ": a failure left the module at allocation " << allowed;
      if (!failureInjected) break;
      ++failures;
    }
    EXPECT_EQ(failures > 0, c.reachesMemory) << c.name;
  }
  standinReset();
}

} // namespace

namespace {

// Where the control's memory for a replacement cannot be had, the run sends none and the
// document stays as it was. Only the trial's blocks and the line index fail here, so the control
// itself could have taken the replacement: a run that skipped the trial would sort.
TEST(AllocationFailure, SendsNoReplacementTheControlHasNoRoomFor) {
  for (const FailureCase &c : failureCases) {
    TestHost host;
    sortOptions.caseSensitive = c.caseSensitive;
    sortOptions.compareFromColumn = c.fromColumn;
    host.load(c.document, c.anchor, c.caret);
    failureInjected = false;
    refusingWithoutThrowing = true;
    sortLines(c.ascending);
    refusingWithoutThrowing = false;
    EXPECT_TRUE(failureInjected) << c.name;
    EXPECT_EQ(visible(host.primary.text()), visible(c.document)) << c.name;
    EXPECT_EQ(host.primary.replacementCount(), 0) << c.name;
  }
}

// With no memory for its line index, the edit control answers questions about lines by walking
// the text, and must give the answers the index gives. The memory stays short for the whole of
// each question, which asks for the index more than once.
TEST(AllocationFailure, AnswersLineQuestionsWithoutALineIndex) {
  const std::string texts[] = {"", "abc", "a\nb\r\nc\rd", "\r\r\n\n\r",
                               "abcdefg\r\nhijklmnopqrstuvwxyz\n0123456\rABCDEFGHIJKLMNOP\r\r\nq"};
  using Position = MemoryEditControl::Position;
  for (const std::string &text : texts) {
    MemoryEditControl indexed;
    indexed.setText(text);
    MemoryEditControl starved;
    starved.setText(text);
    const auto withoutMemory = [](auto question) {
      failureInjected = false;
      refusingWithoutThrowing = true;
      const Position answer = question();
      refusingWithoutThrowing = false;
      return answer;
    };
    const Position lines = indexed.lineCount();
    EXPECT_EQ(withoutMemory([&] { return starved.lineCount(); }), lines) << visible(text);
    EXPECT_TRUE(failureInjected) << "the line count came from an index";
    for (Position line = -1; line <= lines + 1; ++line)
      EXPECT_EQ(withoutMemory([&] { return starved.positionFromLine(line); }),
                indexed.positionFromLine(line))
          << visible(text) << " line " << line;
    for (Position position = 1; position < indexed.length(); ++position)
      EXPECT_EQ(withoutMemory([&] { return starved.lineFromPosition(position); }),
                indexed.lineFromPosition(position))
          << visible(text) << " at " << position;
  }
}

// Without undo, a document replaced whole by text no longer than itself (as a sort of the whole
// document without new line ends is) takes no fresh memory: it goes into the old text's storage,
// so a host that could load a document near its memory's end can still have it sorted.
TEST(AllocationFailure, ReplacesAWholeDocumentWithoutUndoInItsOwnStorage) {
  const std::string document = "two\nthree\none\nfour\n";
  for (const std::string replacement : {"four\none\nthree\ntwo\n", "four\none\n"}) {
    MemoryEditControl control;
    control.setText(document);
    control.handleMessage(SCI_SETUNDOCOLLECTION, 0, 0);
    control.handleMessage(SCI_SETTARGETSTART, 0, 0);
    control.handleMessage(SCI_SETTARGETEND, document.size(), 0);
    failureInjected = false;
    everyAllocationFails = true;
    const LRESULT replaced = control.handleMessage(SCI_REPLACETARGET, replacement.size(),
                                                   reinterpret_cast<LPARAM>(replacement.data()));
    everyAllocationFails = false;
    EXPECT_FALSE(failureInjected) << visible(replacement);
    EXPECT_EQ(replaced, static_cast<LRESULT>(replacement.size()));
    EXPECT_EQ(visible(control.text()), visible(replacement));
  }
}

} // namespace
