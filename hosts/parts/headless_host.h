// The headless host: a plug-in host whose two views are edit controls in memory.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/parts/plugin_host.h"

// The host of sortlines and the tests: its views are two in-memory edit controls, its own or, for
// the primary one, one the caller lends it.
class HeadlessHost : public PluginHost {
public:
  HeadlessHost();
  // With `primary` as the primary view, as sortlines' control that writes the sort's result out;
  // it must outlive the host.
  explicit HeadlessHost(MemoryEditControl &primary);
  ~HeadlessHost() override;

  MemoryEditControl &primary() { return primary_; }
  MemoryEditControl &secondary() { return secondary_; }

private:
  MemoryEditControl ownPrimary_;
  MemoryEditControl &primary_;
  MemoryEditControl secondary_;
};
