// Our in-memory edit control against the real Win32 Scintilla, the control the host editor has:
// the differential check of tests/conformance/ (random documents, random calls, both answers
// compared field by field, a mismatch shrunk to its smallest case) with Scintilla.dll as the
// referee. The module's sort probe runs a copy of the module's sources built into this program.
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "hosts/parts/host_window.h"
#include "tests/wine/wine_host.h"
#include "testsupport/differential.h"
#include "testsupport/probe_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// The one difference found: text inserted right at the start of a non-empty selection moves that
// end along in Scintilla 5, so that the selected text stays selected; the older engine of the Qt
// build, which our control follows and the Linux conformance tests hold it to, leaves that end
// where it is. Neither the module nor our hosts read the selection after a replacement.
bool insertsAtTheSelectionStart(std::string_view document, const Call &call) {
  if (call.probe != Probe::replaceTarget || call.inserted.empty()) return false;
  const auto length = static_cast<Offset>(document.size());
  const auto clamped = [length](Offset position) {
    return std::clamp<Offset>(position, 0, length);
  };
  const Offset deleted = std::max<Offset>(0, call.b - call.a);
  const auto afterDeletion = [&](Offset position) {
    if (position <= call.a) return position;
    return position > call.a + deleted ? position - deleted : call.a;
  };
  const Offset anchor = afterDeletion(clamped(call.anchor));
  const Offset caret = afterDeletion(clamped(call.caret));
  return anchor != caret && std::min(anchor, caret) == call.a;
}

struct Controls {
  Controls()
      : hostWindow(createHostWindow(hostState)),
        memoryWindow(createEditWindow(memory)), scintilla{createScintillaWindow(hostWindow)} {}
  ~Controls() {
    for (HWND window : {scintilla.window, memoryWindow, hostWindow}) DestroyWindow(window);
  }

  Side ours() {
    return {memoryWindow, [this](std::string_view text) { memory.setText(std::string(text)); },
            hostWindow};
  }
  Side referee() {
    return {scintilla.window, [this](std::string_view text) { scintilla.load(text); }, hostWindow};
  }

  HostWindowState hostState;
  HWND hostWindow;
  MemoryEditControl memory;
  HWND memoryWindow;
  EditView scintilla;
};

class Win32ScintillaConformance : public testing::TestWithParam<ProbeRun> {};

TEST_P(Win32ScintillaConformance, OurControlAnswersAsScintillaOnRandomDocuments) {
  const ProbeRun &run = GetParam();
  Controls controls;
  ASSERT_NE(controls.scintilla.window, nullptr);
  const auto mismatch =
      firstMismatch(controls.ours(), controls.referee(), run.probe, 7, run.documents,
                    run.callsPerDocument, insertsAtTheSelectionStart);
  if (mismatch) ADD_FAILURE() << "smallest case:\n" << describe(*mismatch);
}

INSTANTIATE_TEST_SUITE_P(Messages, Win32ScintillaConformance,
                         testing::ValuesIn(probeRuns(ProbeBudget::wine)),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
