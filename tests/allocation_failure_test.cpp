// Running out of memory at any allocation of a sort run leaves the document as it was and leaks
// nothing. The global allocation functions are replaced, so this is a program of its own.
#include "hostapp/headless_host.h"
#include "sort/sort_lines.h"
#include "sort/sort_options.h"
#include "standin/recorder.h"
#include "tests/test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

long allocationsUntilFailure = -1; // -1: never fail
bool failureInjected = false;
long liveAllocations = 0;

void *allocate(std::size_t size) {
  if (allocationsUntilFailure == 0) {
    allocationsUntilFailure = -1;
    failureInjected = true;
    throw std::bad_alloc();
  }
  if (allocationsUntilFailure > 0) --allocationsUntilFailure;
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  ++liveAllocations;
  return memory;
}

void release(void *memory) {
  if (!memory) return;
  --liveAllocations;
  std::free(memory);
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *memory) noexcept { release(memory); }
void operator delete[](void *memory) noexcept { release(memory); }
void operator delete(void *memory, std::size_t) noexcept { release(memory); }
void operator delete[](void *memory, std::size_t) noexcept { release(memory); }

namespace {

using namespace std::string_literals;

// Fails the first allocation of a run, then the second, and so on, until a run needs no more than
// were allowed; every failed run must leave the document byte for byte as it was. A failure inside
// the edit control is the control's to handle, as the real one does, and it changes nothing either.
TEST(AllocationFailure, LeavesTheDocumentAsItWasAtEveryAllocation) {
  const std::string document = "d\r\nb\0x\r\nc\na\r\ne"s;
  const std::string sorted = "d\r\na\r\nb\0x\r\nc\r\ne"s;
  // The record of calls is the stand-in's own memory, not the module's.
  standinSetRecording(false);
  int failedRuns = 0;
  for (long allowed = 0;; ++allowed) {
    standinReset();
    const long liveAtStart = liveAllocations;
    bool threw = false;
    {
      TestHost host;
      sortOptions.compareFromColumn = true;
      host.load(document, 3, 12);
      failureInjected = false;
      allocationsUntilFailure = allowed;
      try {
        sortLines(true);
      } catch (const std::bad_alloc &) {
        threw = true;
      }
      allocationsUntilFailure = -1;
      if (!failureInjected) {
        EXPECT_FALSE(threw);
        EXPECT_EQ(visible(host.primary.text()), visible(sorted));
        break;
      }
      ++failedRuns;
      // A failure the command sees leaves the document as it was. One it never sees (the control
      // refusing the edit, the sort falling back to less scratch memory) gives either outcome,
      // never a mixture.
      const std::string &text = host.primary.text();
      if (threw)
        EXPECT_EQ(visible(text), visible(document)) << "failing allocation " << allowed;
      else
        EXPECT_TRUE(text == document || text == sorted)
            << "failing allocation " << allowed << ": " << visible(text);
    }
    standinReset();
    EXPECT_EQ(liveAllocations, liveAtStart) << "leak after failing allocation " << allowed;
  }
  EXPECT_GE(failedRuns, 3) << "the text buffer, the line list and the joined text each allocate";
  standinSetRecording(true);
}

// The same through the built library's menu command: the failure ends inside the module and the
// host's call returns normally.
TEST(AllocationFailure, NeverEscapesASortCommand) {
  const std::string document = "d\r\nb\0x\r\nc\na\r\ne"s;
  const std::string sorted = "a\r\nb\0x\r\nc\r\nd\r\ne\r\n"s;
  standinSetRecording(false);
  int failedRuns = 0;
  for (long allowed = 0;; ++allowed) {
    HeadlessHost host;
    std::string error;
    ASSERT_TRUE(host.loadModule(SORT_PLUGIN_PATH, error)) << error;
    host.primary().setText(document);
    failureInjected = false;
    allocationsUntilFailure = allowed;
    EXPECT_NO_THROW(host.pick("Ascending")) << "failing allocation " << allowed;
    allocationsUntilFailure = -1;
    const std::string &text = host.primary().text();
    if (!failureInjected) {
      EXPECT_EQ(visible(text), visible(sorted));
      break;
    }
    ++failedRuns;
    EXPECT_TRUE(text == document || text == sorted)
        << "failing allocation " << allowed << ": " << visible(text);
  }
  EXPECT_GE(failedRuns, 3) << "the module's own allocations were not reached";
  standinSetRecording(true);
}

} // namespace

namespace {

// With no memory for its line index, the edit control answers questions about lines by walking
// the text, and must give the answers the index gives.
TEST(AllocationFailure, AnswersLineQuestionsWithoutALineIndex) {
  const std::string texts[] = {"", "abc", "a\nb\r\nc\rd", "\r\r\n\n\r",
                               "abcdefg\r\nhijklmnopqrstuvwxyz\n0123456\rABCDEFGHIJKLMNOP\r\r\nq"};
  using Position = MemoryEditControl::Position;
  for (const std::string &text : texts) {
    MemoryEditControl indexed;
    indexed.setText(text);
    MemoryEditControl starved;
    starved.setText(text);
    const auto withoutMemory = [](auto question) {
      failureInjected = false;
      allocationsUntilFailure = 0;
      const Position answer = question();
      allocationsUntilFailure = -1;
      return answer;
    };
    const Position lines = indexed.lineCount();
    EXPECT_EQ(withoutMemory([&] { return starved.lineCount(); }), lines) << visible(text);
    EXPECT_TRUE(failureInjected) << "the line count came from an index";
    for (Position line = -1; line <= lines + 1; ++line)
      EXPECT_EQ(withoutMemory([&] { return starved.positionFromLine(line); }),
                indexed.positionFromLine(line))
          << visible(text) << " line " << line;
    for (Position position = 1; position < indexed.length(); ++position)
      EXPECT_EQ(withoutMemory([&] { return starved.lineFromPosition(position); }),
                indexed.lineFromPosition(position))
          << visible(text) << " at " << position;
  }
}

} // namespace
