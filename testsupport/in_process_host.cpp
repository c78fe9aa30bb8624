// The in-process host.
#include "testsupport/in_process_host.h"

#include "module/hostcalls/host.h"

namespace {

// Where the module's handles are set, as a host's setInfo would set them.
void handOver(const HostHandles &handles) { hostHandles = handles; }

} // namespace

InProcessHost::InProcessHost(HWND primaryEditor, HWND secondaryEditor)
    : handles{createHostWindow(state), primaryEditor, secondaryEditor}, ownsMainWindow(true) {
  handOver(handles);
}

InProcessHost::InProcessHost(const HostHandles &given) : handles(given), ownsMainWindow(false) {
  handOver(handles);
}

InProcessHost::~InProcessHost() {
  handOver({});
  if (ownsMainWindow) DestroyWindow(handles.hostWindow);
}
