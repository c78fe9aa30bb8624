// The real 32-bit host near the end of its address space: the document sorted while only so many
// megabytes are left, stepping down across the point where the sort first fails. Scintilla deletes
// the range before it inserts the new text, and an allocation that fails in between leaves the
// range deleted and the document refusing every later change; so the module tries the memory the
// replacement needs first and refuses, sending nothing, where it is not there. No run may fail
// inside Scintilla (SCI_GETSTATUS answering SC_STATUS_BADALLOC): the document comes out as it was
// or sorted, byte for byte, still takes edits, and one undo gives back the original of a sort that
// went through. The summary names the amounts at which the module, and Scintilla, first refused.
#include "bench/bench_data.h"
#include "tests/wine/address_space.h"
#include "tests/wine/wine_host.h"

#include "hosts/editcontrol/edit_messages.h"
#include "module/plugin/command_table.h"
#include "testsupport/sort_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Scintilla's own numbers (include/Scintilla.h), which only this test needs.
constexpr UINT SCI_SETDOCPOINTER = 2358;
constexpr UINT SCI_SETSTATUS = 2382;
constexpr UINT SCI_ALLOCATE = 2446;
constexpr UINT SCN_MODIFIED = 2008;
constexpr int SC_MOD_INSERTTEXT = 0x1;
constexpr int SC_MOD_DELETETEXT = 0x2;
constexpr int SC_MOD_BEFOREINSERT = 0x400;
constexpr int SC_MOD_BEFOREDELETE = 0x800;
constexpr LRESULT SC_STATUS_BADALLOC = 2;

constexpr std::size_t megabyte = std::size_t{1} << 20;

// The start of Scintilla's SCNotification, as far as a modification's type.
struct ModificationNotice {
  NMHDR header;
  std::intptr_t position;
  int ch;
  int modifiers;
  int modificationType;
};

// What the control announced to its parent during a run: Scintilla announces a deletion before it
// deletes, so a replacement that reached the control counts here even when it failed inside.
struct Announced {
  int beforeDelete = 0;
  int deleted = 0;
  int beforeInsert = 0;
  int inserted = 0;
};
Announced announced;
WNDPROC hostProcedure = nullptr;

LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto *notice = reinterpret_cast<const ModificationNotice *>(lParam);
    if (notice->header.code == SCN_MODIFIED) {
      const int type = notice->modificationType;
      announced.beforeDelete += (type & SC_MOD_BEFOREDELETE) != 0;
      announced.deleted += (type & SC_MOD_DELETETEXT) != 0;
      announced.beforeInsert += (type & SC_MOD_BEFOREINSERT) != 0;
      announced.inserted += (type & SC_MOD_INSERTTEXT) != 0;
    }
  }
  return CallWindowProcA(hostProcedure, window, message, wParam, lParam);
}

enum class Outcome { sorted, moduleRefused, scintillaRefused };

const char *nameOf(Outcome outcome) {
  switch (outcome) {
  case Outcome::sorted:
    return "sorted";
  case Outcome::moduleRefused:
    return "module refused";
  case Outcome::scintillaRefused:
    return "Scintilla refused";
  }
  return "?";
}

struct Step {
  std::size_t left = 0; // what the reservations were to leave free
  FreeSpace space;      // what they did leave, just before the sort
  Outcome outcome = Outcome::sorted;
  LRESULT status = 0;     // SCI_GETSTATUS after the sort
  Announced announced;    // what the control told its parent
  bool takesEdits = true; // the document still takes an insertion afterwards
  std::string leftAs;     // what the document came out as
  std::string problem;    // empty when the run kept every promise
};

// Lines of 200 to 2000 letters: the module's line records stay small beside the text, so its
// peak (the copy of the range and the sorted block) lies below Scintilla's in the replacement
// (the sorted block, and the undo copies of the deleted and the inserted text), and a sweep of the
// free space meets both.
std::string longLines(std::size_t bytes) {
  std::mt19937 rng(19);
  std::string text;
  text.reserve(bytes + 2100);
  while (text.size() < bytes) {
    const std::size_t length = 200 + rng() % 1801;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + rng() % 26));
    text.push_back('\n');
  }
  return text;
}

// Whether the document still takes an edit; a Scintilla document that an allocation failed inside
// refuses every later change, its undo among them.
bool takesEdits(const EditView &view) {
  const LRESULT length = view.send(SCI_GETLENGTH);
  view.send(SCI_APPENDTEXT, 1, reinterpret_cast<LPARAM>("x"));
  return view.send(SCI_GETLENGTH) == length + 1;
}

bool hostAnswers(const LoadedHost &host) {
  std::int32_t current = -1;
  SendMessageA(host.mainWindow(), HOSTM_GETCURRENTEDITOR, 0, reinterpret_cast<LPARAM>(&current));
  return current == 0;
}

std::string lengthsOf(const std::string &text, const std::string &original) {
  return std::to_string(text.size()) + " bytes where the original has " +
         std::to_string(original.size());
}

// A document, a selection in it, and the document as the sort should leave it.
struct Sweep {
  const char *name;
  std::string original;
  std::ptrdiff_t anchor;
  std::ptrdiff_t caret;
  std::string sorted;
};

// One run in a fresh host: all but `left` bytes of the address space reserved, "Ascending" picked,
// the reservations released, and then the checks. A host whose Scintilla failed is never
// destroyed: an allocation that fails inside Scintilla's modification can leave its buffers of
// different lengths, and freeing them, or using the window again, then breaks the process.
Step sortWithOnlyLeft(std::size_t left, const Sweep &sweep) {
  const std::string &original = sweep.original;
  const std::string &sorted = sweep.sorted;
  auto kept = std::make_unique<LoadedHost>();
  LoadedHost &host = *kept;
  const EditView view = host.primary();
  view.load(original);
  view.select(sweep.anchor, sweep.caret);
  hostProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      host.mainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure)));
  announced = {};
  Step step;
  step.left = left;
  {
    AddressSpaceHold hold(left);
    step.space = freeSpace();
    host.pick("Ascending");
    step.status = view.send(SCI_GETSTATUS);
  }
  step.announced = announced;
  const std::string after = view.text();
  step.outcome = step.announced.beforeDelete == 0      ? Outcome::moduleRefused
                 : step.status == 0 && after == sorted ? Outcome::sorted
                                                       : Outcome::scintillaRefused;
  if (!hostAnswers(host)) step.problem = "the host no longer answers; ";
  if (step.outcome == Outcome::moduleRefused && step.status != 0)
    step.problem += "no replacement was sent, yet the status is " + std::to_string(step.status);
  if (after != original && after != sorted)
    step.problem +=
        "the document is neither the original nor sorted: " + lengthsOf(after, original);
  if (step.outcome == Outcome::scintillaRefused)
    step.problem +=
        "Scintilla failed inside the replacement, status " + std::to_string(step.status) + "; ";
  if (step.outcome == Outcome::sorted) {
    view.undo();
    if (view.text() != original) step.problem += "one undo did not give back the original";
  }
  step.takesEdits = takesEdits(view);
  if (!step.takesEdits) step.problem += "the document takes no more edits; ";
  step.leftAs = after == sorted     ? "sorted"
                : after == original ? "as it was"
                                    : "cut to " + std::to_string(after.size()) + " bytes";
  SetWindowLongPtrA(host.mainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostProcedure));
  if (step.status != 0) static_cast<void>(kept.release());
  return step;
}

std::string row(const Step &step) {
  char line[300];
  const Announced &seen = step.announced;
  std::snprintf(line, sizeof line,
                "%6.1f MB left: %5zu MB free, largest %5zu MB -> %-17s status %ld, announced "
                "%d/%d deletions, %d/%d insertions, left %s%s",
                double(step.left) / megabyte, step.space.total / megabyte,
                step.space.largest / megabyte, nameOf(step.outcome), static_cast<long>(step.status),
                seen.beforeDelete, seen.deleted, seen.beforeInsert, seen.inserted,
                step.leftAs.c_str(), step.takesEdits ? "" : ", the document takes no more edits");
  return line;
}

// The most free space at which a run ended this way, in MB; 0 when none did.
std::size_t firstRefusal(const std::vector<Step> &steps, Outcome outcome) {
  for (const Step &step : steps)
    if (step.outcome == outcome) return step.space.total / megabyte;
  return 0;
}

// With nothing selected the whole document is replaced, and Scintilla frees its buffers when it
// deletes everything, so the insertion must allocate them again. A selection of all but the
// first and the last line leaves them in place: there the insertion's first allocation is the
// undo copy of the new text, made after the old text is gone.
Sweep sweepOf(const char *name, const std::string &original, bool inner) {
  const auto length = static_cast<std::ptrdiff_t>(original.size());
  Sweep sweep{name, original, 0, 0, {}};
  if (inner) {
    sweep.anchor = static_cast<std::ptrdiff_t>(original.find('\n')) + 5;
    sweep.caret = static_cast<std::ptrdiff_t>(original.rfind('\n', length - 2)) + 5;
  }
  LoadedHost host;
  host.primary().load(original);
  host.primary().select(sweep.anchor, sweep.caret);
  sweep.sorted =
      referenceSortedDocument(runRecordBeforeSort(host.primary(), {0, false, true}, false));
  return sweep;
}

// Sweeps the free space down across both limits; the summary names where each first refused.
std::string sweepDown(const Sweep &sweep) {
  // From above what a sort of the whole document needs (the copy of the range, the sorted block,
  // and the room tried for Scintilla's undo copies and new buffers: about six times the document)
  // down to what no sort can do with.
  std::vector<Step> steps;
  std::printf("%s:\n", sweep.name);
  for (std::size_t left = 40 * megabyte; left >= 8 * megabyte; left -= 2 * megabyte) {
    steps.push_back(sortWithOnlyLeft(left, sweep));
    // Shown at once: should Scintilla break the process, the table up to there stays readable.
    std::printf("%s\n", row(steps.back()).c_str());
    std::fflush(stdout);
    EXPECT_EQ(steps.back().problem, "") << sweep.name << ": " << row(steps.back());
  }
  const std::size_t module = firstRefusal(steps, Outcome::moduleRefused);
  const std::size_t scintilla = firstRefusal(steps, Outcome::scintillaRefused);
  EXPECT_EQ(steps.front().outcome, Outcome::sorted) << sweep.name << ": the sweep starts too low";
  EXPECT_NE(module, 0u) << sweep.name << ": the sweep never reached the module's limit";
  return "module refused at " + std::to_string(module) + " MB free, Scintilla " +
         (scintilla == 0 ? std::string("never") : "at " + std::to_string(scintilla) + " MB") +
         " (" + sweep.name + " of " + std::to_string(sweep.original.size() / megabyte) + " MB)";
}

TEST(AddressSpace, NearItsEndASortLeavesTheWholeDocumentWholeOrSorted) {
  const std::string summary = sweepDown(sweepOf("whole document", longLines(4 * megabyte), false));
  std::printf("32-bit limit: %s\n", summary.c_str());
}

// Were Scintilla to fail inside this replacement, the selected lines would stay deleted: its
// insertion's first allocation, the undo copy of the new text, comes after the old text is gone,
// and its document then refuses every later change, an undo among them (Document::DeleteChars,
// InsertString and Undo count enteredModification up and never down again when an allocation
// throws between).
TEST(AddressSpace, NearItsEndASortLeavesTheSelectedLinesWholeOrSorted) {
  const std::string summary =
      sweepDown(sweepOf("all but the first and last line", longLines(4 * megabyte), true));
  std::printf("32-bit limit: %s\n", summary.c_str());
}

// The largest document of one kind that Sort.dll sorts in this process, with no reservation: the
// document grows by a fifth from 16 MB until a sort fails, and the last size that went through and
// the first that did not bound it. One failure ends it, since the Scintilla window it failed in
// must be kept (see sortWithOnlyLeft) and holds its memory. Off in the ordinary run, as it takes
// minutes under qemu; bench/largest-document.sh runs it for each kind, in a plain and in a
// large-address-aware copy of this program. SORT_LARGEST_KIND names the kind (words or logs).
TEST(AddressSpace, DISABLED_LargestDocumentSorted) {
  const char *named = std::getenv("SORT_LARGEST_KIND");
  const DataKind kind = kindNamed(named ? named : "words");
  const FreeSpace atStart = freeSpace();
  std::size_t sorted = 0, sortedLines = 0;
  for (std::size_t target = 16 * megabyte;; target = sorted + sorted / 5) {
    auto kept = std::make_unique<LoadedHost>();
    const EditView view = kept->primary();
    // Room for the whole document at once, as a host makes it for a file it opens; grown a chunk
    // at a time, the buffer would need its old and new copies side by side.
    view.send(SCI_ALLOCATE, target + 16 * megabyte);
    std::size_t length = 0, lines = 0;
    for (std::uint64_t seed = 1; length < target && view.send(SCI_GETSTATUS) == 0; ++seed) {
      const std::size_t count = 100000;
      const std::string chunk = makeDocument(kind, count, seed);
      view.send(SCI_APPENDTEXT, chunk.size(), reinterpret_cast<LPARAM>(chunk.data()));
      length += chunk.size();
      lines += count;
    }
    // A failure while loading may leave every byte in and the document refusing every change,
    // which the module's run would then look like a refusal of its own.
    const bool loaded = view.send(SCI_GETSTATUS) == 0 &&
                        static_cast<std::size_t>(view.send(SCI_GETLENGTH)) == length;
    view.send(SCI_EMPTYUNDOBUFFER);
    hostProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        kept->mainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure)));
    announced = {};
    if (loaded) kept->pick("Ascending");
    const LRESULT status = view.send(SCI_GETSTATUS);
    const bool wentThrough = loaded && status == 0 && announced.inserted == 1 &&
                             static_cast<std::size_t>(view.send(SCI_GETLENGTH)) == length;
    SetWindowLongPtrA(kept->mainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostProcedure));
    std::printf("%s: %zu MB, %zu lines: %s\n", named ? named : "words", length / megabyte, lines,
                wentThrough                   ? "sorted"
                : !loaded                     ? "Scintilla could not load it"
                : announced.beforeDelete == 0 ? "the module refused"
                                              : "Scintilla refused");
    std::fflush(stdout);
    if (!wentThrough) {
      if (status != 0) static_cast<void>(kept.release());
      std::printf("largest %s document sorted: %zu MB (%zu lines); %zu MB did not; the process had "
                  "%zu MB free at the start, the largest piece %zu MB\n",
                  named ? named : "words", sorted / megabyte, sortedLines, length / megabyte,
                  atStart.total / megabyte, atStart.largest / megabyte);
      EXPECT_NE(sorted, 0u) << "not even the smallest document was sorted";
      return;
    }
    sorted = length;
    sortedLines = lines;
  }
}

} // namespace
