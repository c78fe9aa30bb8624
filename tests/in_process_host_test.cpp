// The in-process host: the module talks to the windows it was given while it lives and to no
// window after, and of the main windows it takes away only its own.
#include "testsupport/in_process_host.h"

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/edit_window.h"
#include "module/hostcalls/host.h"
#include "standin/recorder.h"

#include <gtest/gtest.h>

namespace {

struct TwoViews {
  TwoViews() { standinReset(); }
  MemoryEditControl primary;
  MemoryEditControl secondary;
  HWND primaryWindow = createEditWindow(primary);
  HWND secondaryWindow = createEditWindow(secondary);
};

TEST(InProcessHost, ItsOwnMainWindowAnswersFromItsStateAndGoesWithIt) {
  TwoViews views;
  HWND mainWindow = nullptr;
  {
    InProcessHost host(views.primaryWindow, views.secondaryWindow);
    mainWindow = host.handles.hostWindow;
    EXPECT_EQ(currentEditor(), views.primaryWindow);
    host.state.currentView = 1;
    EXPECT_EQ(currentEditor(), views.secondaryWindow);
  }
  EXPECT_EQ(hostHandles.hostWindow, nullptr);
  EXPECT_EQ(currentEditor(), nullptr);
  EXPECT_FALSE(DestroyWindow(mainWindow)) << "the main window outlived the host";
}

TEST(InProcessHost, TheCallersMainWindowStaysTheCallers) {
  TwoViews views;
  HostWindowState state{1};
  const HWND mainWindow = createHostWindow(state);
  {
    const InProcessHost host({mainWindow, views.primaryWindow, views.secondaryWindow});
    EXPECT_EQ(currentEditor(), views.secondaryWindow);
  }
  EXPECT_EQ(hostHandles.hostWindow, nullptr);
  EXPECT_EQ(currentEditor(), nullptr);
  EXPECT_TRUE(DestroyWindow(mainWindow)) << "the caller's main window went with the host";
}

} // namespace
