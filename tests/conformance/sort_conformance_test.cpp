// The sort command leaves the same document on the real engine as on our in-memory edit control,
// for the table of sort cases and for random documents, selections and options; and one undo
// through the engine brings the document back byte for byte.
#include "tests/conformance/controls.h"
#include "tests/sort_cases.h"
#include "testsupport/differential.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string field(const Answer &answer, const std::string &name) {
  for (const auto &[key, value] : answer)
    if (key == name) return value;
  ADD_FAILURE() << "no field " << name;
  return {};
}

// Compares both controls on one sort and, where the engine keeps undo steps, checks its undo;
// false on the first failure.
bool sortsAlike(Controls &controls, const std::string &document, const Call &call,
                const std::string &what) {
  const Side ours = controls.ours();
  const Side referee = controls.referee();
  if (const auto mismatch = compare(ours, referee, document, call)) {
    ADD_FAILURE() << what << ", smallest case:\n" << describe(shrink(ours, referee, *mismatch));
    return false;
  }
  if (!call.collectUndo) return true;
  const Answer engine = observe(referee, document, call);
  if (field(engine, "document after undo") != visible(document)) {
    ADD_FAILURE() << what << ": one undo on the engine does not restore \"" << visible(document)
                  << "\" after " << describe(call);
    return false;
  }
  return true;
}

TEST(SortConformance, SortsTheTableOfCasesAsOnTheEngine) {
  Controls controls;
  for (const SortCase &c : sortCases) {
    Call call{.probe = Probe::sort, .anchor = c.anchor, .caret = c.caret, .tabWidth = c.tabWidth};
    call.ascending = c.ascending;
    call.caseSensitive = c.caseSensitive;
    call.fromColumn = c.fromColumn;
    sortsAlike(controls, c.document, call, c.name);
  }
}

TEST(SortConformance, SortsRandomDocumentsAsOnTheEngine) {
  Controls controls;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    Rng rng(seed);
    for (int i = 0; i < 1000; ++i) {
      const std::string document = randomDocument(rng, 60);
      const Call call = randomCall(rng, Probe::sort, document);
      if (!sortsAlike(controls, document, call, "seed " + std::to_string(seed))) break;
    }
  }
}

} // namespace
