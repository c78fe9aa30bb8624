// The messages one run of the sort command sends to its edit control, in order, as the control's
// answers call for them: the one account of a run's messages that the tests and the hostile-host
// fuzzer hold the module to. The run's question to the main window, which view is current, comes
// before them and is not part of it.
#pragma once

#include "interface/messages.h"
#include "interface/platform.h"
#include "testsupport/scripted_control.h"
#include "testsupport/sort_reference.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RunMessage {
  UINT message;
  WPARAM wParam;
  bool operator==(const RunMessage &) const = default;
};

// What the control gives back for one message: the value it returns and, for SCI_GETTEXTRANGE, the
// buffer as it leaves it (the range's bytes and the zero byte's place).
struct Reply {
  LRESULT value = 0;
  std::string copied = "";
};

// The control's reply to a message whose answer the run goes on, given with the message's place
// among the run's messages (0 for the first), so that a recorded run can be replayed.
using ReplyTo = std::function<Reply(const RunMessage &sent, std::size_t place)>;

struct ExpectedRun {
  std::vector<RunMessage> messages;
  // The range the run reads, [start, end), into a buffer of end - start + 1 spaces, and what it
  // replaces the range by: meaningful once the run has come that far.
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::string replacement;
  // What the run leaves in the options' compare column: 0 unless it read the text and compares
  // from the selection's column.
  std::uint32_t compareColumn = 0;
};

// The run of a sort in `order` (its compare column aside), from the selection's column with
// `fromColumn`, against a control that replies as `replyTo` says, and that has the memory for
// every replacement. An answer past 32 bits for a position, line or length ends the run there.
ExpectedRun expectedRun(const ReferenceOptions &order, bool fromColumn, const ReplyTo &replyTo);

// A scripted control's log as a run's messages, and as its replies: each the one the control gave
// at that place in the log, so that where the log departs from the run it calls for, the first
// departure is the fault and nothing after it means anything. The replies read the log, which
// must outlive them.
std::vector<RunMessage> messagesIn(const std::vector<ReceivedMessage> &log);
ReplyTo repliesIn(const std::vector<ReceivedMessage> &log);
