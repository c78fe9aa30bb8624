// An edit control that answers what a test tells it to, for playing a careless or hostile host: a
// document held in memory gives the sane answers, and a hook may answer any message otherwise. It
// logs every message, reads each buffer the module hands over to its full extent (so that the
// sanitizers see any buffer that is too short) and fills the text-range buffer as told.
#pragma once

#include "hosts/editcontrol/memory_edit_control.h"
#include "interface/messages.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ReceivedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT answer = 0;      // what the control answered
  Sci_TextRange range{};   // SCI_GETTEXTRANGE: the record as it came
  std::string offered;     // SCI_GETTEXTRANGE: the buffer as the module handed it over
  std::string copied;      // SCI_GETTEXTRANGE: the buffer as the control left it
  std::string replacement; // SCI_REPLACETARGET: the bytes it was given
};

class ScriptedControl {
public:
  // What goes into the text-range buffer: what the document holds (as a real control), nothing,
  // only the closing zero, or `garbage` repeated over every byte of it, the zero's place included.
  enum class Fill { document, nothing, zeroOnly, garbage };
  // An answer for a message, or nothing for the document's own answer.
  using Hook = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam)>;

  ScriptedControl();
  ~ScriptedControl();
  ScriptedControl(const ScriptedControl &) = delete;
  ScriptedControl &operator=(const ScriptedControl &) = delete;

  HWND window() const { return window_; }
  MemoryEditControl &document() { return document_; }
  void answerWith(Hook hook) { hook_ = std::move(hook); }
  void fillWith(Fill fill, std::string garbage = "") {
    fill_ = fill;
    garbage_ = std::move(garbage);
  }
  const std::vector<ReceivedMessage> &log() const { return log_; }
  void clearLog() { log_.clear(); }

  // Text ranges longer than this are neither read nor filled: no test needs them, and a control
  // that copies gigabytes makes a slow test.
  static constexpr long long largestRange = 1 << 20;

private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT receive(UINT message, WPARAM wParam, LPARAM lParam);
  void copyRange(ReceivedMessage &received);

  MemoryEditControl document_;
  HWND window_ = nullptr;
  Hook hook_;
  Fill fill_ = Fill::document;
  std::string garbage_;
  std::vector<ReceivedMessage> log_;
};
