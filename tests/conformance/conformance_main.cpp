// The conformance tests' main: the real engine is a Qt widget, so a QApplication must exist before
// the first engine and outlive the last.
#include "standin/recorder.h"

#include <QApplication>
#include <gtest/gtest.h>

// For the leak checker of sanitizer builds: Qt's offscreen platform keeps its screen objects to the
// end of the process and never frees them. Those leaks are Qt's; allocations of ours that leak
// still show, since their stacks start in this program.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\n";
}

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does to register them) needs no engine, and maybe no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // No display is needed; CTest sets this too, this is for a run by hand.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Nothing here reads the stand-in's record of calls, and the differential runs send a great many.
  standinSetRecording(false);
  return RUN_ALL_TESTS();
}
