// The library entry routine fills the command table on process attach and on nothing else.
#include "module/plugin/command_table.h"
#include "module/plugin/entry_points.h"
#include "module/sort/sort_options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The second sortOptions field sets fromColumnEntry, and entireLineEntry always shows its
// opposite. {true, true, 0} checks the case and column entries and clears the whole-line one. A
// second attach with the defaults flips both back, so each attach rewrites the flags rather than
// only setting them.
TEST(EntryRoutine, FillsTheTableFromTheOptionsOnAttach) {
  sortOptions = {true, true, 0};
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(commandTable[caseSensitivityEntry].initiallyChecked, 1);
  EXPECT_EQ(commandTable[entireLineEntry].initiallyChecked, 0);
  EXPECT_EQ(commandTable[fromColumnEntry].initiallyChecked, 1);
  sortOptions = {};
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  EXPECT_EQ(commandTable[caseSensitivityEntry].initiallyChecked, 0);
  EXPECT_EQ(commandTable[entireLineEntry].initiallyChecked, 1);
}

TEST(EntryRoutine, LeavesTheTableAloneForEveryOtherReason) {
  sortOptions = {};
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  // These ids are not ones the routine wrote, so any reason that refilled the table would change
  // the snapshot.
  for (int i = 0; i < commandCount; ++i) commandTable[i].commandId = 500 + i;
  CommandItem before[commandCount];
  std::memcpy(before, commandTable, sizeof before);
  // These options would flip every flag if the table were filled again.
  sortOptions = {true, true, 9};
  for (DWORD reason :
       {DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DWORD{4}, DWORD{0xFFFFFFFF}}) {
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << "reason " << reason;
    EXPECT_EQ(std::memcmp(before, commandTable, sizeof before), 0) << "reason " << reason;
  }
  sortOptions = {};
}

} // namespace
