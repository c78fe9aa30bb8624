// A differential check of two edit controls: random documents of the kinds that trip edit
// controls up, random calls, both controls' answers compared field by field, and a shrinker that
// cuts a mismatch down to the smallest document and call that still show it.
#pragma once

#include "interface/platform.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A position or line of a call: wide enough for the values far outside a document too.
using Offset = long;

// Deterministic on every platform, unlike the standard distributions.
struct Rng {
  explicit Rng(unsigned seed) : engine(seed) {}
  // A value in [0, count).
  std::size_t below(std::size_t count) { return engine() % count; }
  // A value in [low, high].
  Offset between(Offset low, Offset high) {
    return low + static_cast<Offset>(below(static_cast<std::size_t>(high - low + 1)));
  }
  bool percent(unsigned chance) { return below(100) < chance; }
  std::mt19937 engine;
};

// Line ends of one kind or mixed (LF, CR, CR LF), tabs, letters of both cases, the bytes 0x5B to
// 0x60 and 0x7B to 0x7E, valid UTF-8 characters of two to four bytes, invalid bytes (stray trail
// bytes, cut and overlong sequences, surrogates, non-characters) and zero bytes; one in twelve is
// empty. Up to `pieces` pieces.
std::string randomDocument(Rng &rng, std::size_t pieces = 24);

enum class Probe {
  length,           // SCI_GETLENGTH
  lineFromPosition, // SCI_LINEFROMPOSITION(a)
  positionFromLine, // SCI_POSITIONFROMLINE(a)
  column,           // SCI_GETCOLUMN(a) with tabWidth
  textRange,        // SCI_GETTEXTRANGE of [a, b)
  selection,        // SCI_SETSEL(a, b), then the selection's start and end
  replaceTarget,    // target [a, b) replaced by `inserted` (in an undo group if `grouped`), undone
  sort,             // sortLines on the selection from anchor to caret, then undone
};

// One parametrised run of a differential test: a probe on so many random documents, so many calls
// each.
struct ProbeRun {
  const char *name;
  Probe probe;
  int documents;
  int callsPerDocument;
};

// For the test's name in a failure report.
void PrintTo(const ProbeRun &run, std::ostream *out);

// One call on a loaded document. Before it, every probe selects from `anchor` to `caret`, sets the
// tab width and turns undo collection on or off, so that answers that depend on them (a negative
// line, the column, undo) are covered.
struct Call {
  Probe probe = Probe::length;
  Offset a = 0;
  Offset b = 0;
  Offset anchor = 0;
  Offset caret = 0;
  int tabWidth = 8;
  std::string inserted{};     // replaceTarget only
  bool grouped = false;       // replaceTarget only
  bool collectUndo = true;    // replaceTarget and sort: SCI_SETUNDOCOLLECTION
  bool ascending = true;      // sort only
  bool caseSensitive = false; // sort only
  bool fromColumn = false;    // sort only
};

// A random call of that probe that suits the document: positions and lines up to a few past its
// end and below 0 where the message allows them; ranges and targets inside it.
Call randomCall(Rng &rng, Probe probe, std::string_view document);

// Whether the call may be sent with that document: the real engine aborts on a text range past the
// document's end and writes in front of the buffer for one that ends before it starts; our
// control differs from it on purpose there. Targets stay inside the document too.
bool suits(const Call &call, std::string_view document);

// One edit control as the check sees it: its window, how a document is loaded into it (no undo
// step, caret and anchor at 0), and a main window that reports it as the current view.
struct Side {
  HWND window;
  std::function<void(std::string_view)> load;
  HWND hostWindow;
};

// What a control answered: named fields in a fixed order, bytes made visible.
using Answer = std::vector<std::pair<std::string, std::string>>;

// Loads the document into the side, makes the call through its window and reads the answer.
Answer observe(const Side &side, std::string_view document, const Call &call);

struct Mismatch {
  std::string document;
  Call call;
  Answer ours;
  Answer referee;
};

std::optional<Mismatch> compare(const Side &ours, const Side &referee, std::string_view document,
                                const Call &call);

// Calls on which the two controls are known to differ, to be left out of a check and of the
// shrinking of its mismatches. None unless a check names them.
using KnownDifference = std::function<bool(std::string_view document, const Call &call)>;

// Cuts bytes out of the document and the inserted text, turns bytes into plain letters and moves
// numbers toward 0 while the two sides still disagree.
Mismatch shrink(const Side &ours, const Side &referee, Mismatch mismatch,
                const KnownDifference &known = {});

// The document, the call and the fields that differ, for a failure message.
std::string describe(const Mismatch &mismatch);
std::string describe(const Call &call);

// Checks `documents` random documents with `callsPerDocument` random calls of the probe each,
// from the seed; the first mismatch comes back shrunk.
std::optional<Mismatch> firstMismatch(const Side &ours, const Side &referee, Probe probe,
                                      unsigned seed, int documents, int callsPerDocument,
                                      const KnownDifference &known = {});
