// Our in-memory edit control answers the messages the module and our hosts rely on as the real
// engine does, on random documents from fixed seeds and on a table of edges.
#include "hosts/editcontrol/edit_messages.h"
#include "hosts/parts/control_window.h"
#include "tests/conformance/controls.h"
#include "testsupport/differential.h"
#include "testsupport/probe_runs.h"
#include "testsupport/visible_bytes.h"

#include <Qsci/qsciscintillabase.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class EditControlConformance : public testing::TestWithParam<ProbeRun> {};

TEST_P(EditControlConformance, AnswersAsTheEngineOnRandomDocuments) {
  const ProbeRun &run = GetParam();
  Controls controls;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    const auto mismatch = firstMismatch(controls.ours(), controls.referee(), run.probe, seed,
                                        run.documents, run.callsPerDocument);
    if (mismatch) ADD_FAILURE() << "seed " << seed << ", smallest case:\n" << describe(*mismatch);
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, EditControlConformance,
                         testing::ValuesIn(probeRuns(ProbeBudget::linuxEngine)),
                         [](const auto &info) { return std::string(info.param.name); });

Call replacing(Offset start, Offset end, std::string inserted, bool grouped = false) {
  Call call{.probe = Probe::replaceTarget, .a = start, .b = end};
  call.inserted = std::move(inserted);
  call.grouped = grouped;
  return call;
}

struct EdgeCase {
  std::string document;
  Call call;
};

// Edges a random run may take long to hit: line ends that pairs split or join, lines and
// positions far outside the document, the end-of-document range, selections past both ends.
const EdgeCase edgeCases[] = {
    {"", {.probe = Probe::length}},
    {"", {.probe = Probe::positionFromLine, .a = 1}},
    {"", {.probe = Probe::positionFromLine, .a = 2}},
    {"a\r\nb", {.probe = Probe::positionFromLine, .a = 2}},
    {"a\r\nb", {.probe = Probe::positionFromLine, .a = 3}},
    {"a\r\nb", {.probe = Probe::positionFromLine, .a = 1000}},
    {"a\nb\nc", {.probe = Probe::positionFromLine, .a = -1, .anchor = 4, .caret = 2}},
    {"a\nb\nc", {.probe = Probe::positionFromLine, .a = -7, .anchor = 5, .caret = 5}},
    {"a\r\nb", {.probe = Probe::lineFromPosition, .a = 2}},
    {"a\r\n", {.probe = Probe::lineFromPosition, .a = 3}},
    {"a\r\n", {.probe = Probe::lineFromPosition, .a = 1000}},
    {"a\r\n", {.probe = Probe::lineFromPosition, .a = -1000}},
    {"\t\xC3\xA9\t\xE2\x82\xAC", {.probe = Probe::column, .a = 6, .tabWidth = 3}},
    {"ab\r\ncd", {.probe = Probe::column, .a = 3}},
    {"ab\0\tx"s, {.probe = Probe::column, .a = 4, .tabWidth = 4}},
    {"\xF0\x9F\x98\x80", {.probe = Probe::column, .a = 2}},
    {"a\0b\r\nc"s, {.probe = Probe::textRange, .a = 0, .b = 6}},
    {"a\0b\r\nc"s, {.probe = Probe::textRange, .a = 2, .b = -1}},
    {"a\0b\r\nc"s, {.probe = Probe::textRange, .a = 6, .b = 6}},
    {"abc", {.probe = Probe::selection, .a = 5, .b = -1}},
    {"abc", {.probe = Probe::selection, .a = -1, .b = 1}},
    {"abc", {.probe = Probe::selection, .a = 100, .b = -100}},
    {"a\r\nb", replacing(2, 2, "x")},
    {"a\r\nb", replacing(1, 2, "")},
    {"a\rx\nb", replacing(2, 3, "", true)},
    {"a\r\nb", replacing(2, 2, "\n\r")},
    {"a\rb", replacing(2, 2, "\n")},
    {"a\nb", replacing(1, 1, "\r")},
    {"a\r\nb\r\n", replacing(0, 6, "b\0\r\na\r\n"s, true)},
    {"ab", replacing(2, 0, "\0\0"s)},
    {"", replacing(0, 0, "")},
};

TEST(EditControlConformance, AnswersAsTheEngineOnTheEdges) {
  Controls controls;
  for (const EdgeCase &edge : edgeCases) {
    ASSERT_TRUE(suits(edge.call, edge.document)) << describe(edge.call);
    const auto mismatch = compare(controls.ours(), controls.referee(), edge.document, edge.call);
    if (mismatch) ADD_FAILURE() << describe(*mismatch);
  }
}

// Each number we send by, against the engine's own header. Our control answers whatever number
// our header gives it, so a wrong one would pass every comparison of a message the random runs
// never send, and reach a real control as some other message.
TEST(EditControlConformance, SendsEveryMessageByTheEnginesNumber) {
  const struct {
    const char *name;
    long ours;
    long engines;
  } numbers[] = {
#define SORT_ENGINE_NUMBER(name) {#name, name, QsciScintillaBase::name}
      SORT_ENGINE_NUMBER(SCI_GETLENGTH),
      SORT_ENGINE_NUMBER(SCI_BEGINUNDOACTION),
      SORT_ENGINE_NUMBER(SCI_ENDUNDOACTION),
      SORT_ENGINE_NUMBER(SCI_GETCOLUMN),
      SORT_ENGINE_NUMBER(SCI_GETSELECTIONSTART),
      SORT_ENGINE_NUMBER(SCI_GETSELECTIONEND),
      SORT_ENGINE_NUMBER(SCI_GETTEXTRANGE),
      SORT_ENGINE_NUMBER(SCI_LINEFROMPOSITION),
      SORT_ENGINE_NUMBER(SCI_POSITIONFROMLINE),
      SORT_ENGINE_NUMBER(SCI_UNDO),
      SORT_ENGINE_NUMBER(SCI_SETTARGETSTART),
      SORT_ENGINE_NUMBER(SCI_SETTARGETEND),
      SORT_ENGINE_NUMBER(SCI_REPLACETARGET),
      SORT_ENGINE_NUMBER(SCI_ADDTEXT),
      SORT_ENGINE_NUMBER(SCI_CLEARALL),
      SORT_ENGINE_NUMBER(SCI_GETCHARAT),
      SORT_ENGINE_NUMBER(SCI_GETCURRENTPOS),
      SORT_ENGINE_NUMBER(SCI_GETANCHOR),
      SORT_ENGINE_NUMBER(SCI_SETUNDOCOLLECTION),
      SORT_ENGINE_NUMBER(SCI_SETANCHOR),
      SORT_ENGINE_NUMBER(SCI_SETTABWIDTH),
      SORT_ENGINE_NUMBER(SCI_SETCODEPAGE),
      SORT_ENGINE_NUMBER(SCI_GETTABWIDTH),
      SORT_ENGINE_NUMBER(SCI_SETCURRENTPOS),
      SORT_ENGINE_NUMBER(SCI_GETLINECOUNT),
      SORT_ENGINE_NUMBER(SCI_SETSEL),
      SORT_ENGINE_NUMBER(SCI_CANUNDO),
      SORT_ENGINE_NUMBER(SCI_EMPTYUNDOBUFFER),
      SORT_ENGINE_NUMBER(SCI_SETTEXT),
      SORT_ENGINE_NUMBER(SCI_GETTEXT),
      SORT_ENGINE_NUMBER(SCI_GETTARGETSTART),
      SORT_ENGINE_NUMBER(SCI_GETTARGETEND),
      SORT_ENGINE_NUMBER(SCI_APPENDTEXT),
      SORT_ENGINE_NUMBER(SCI_GETSTATUS),
      SORT_ENGINE_NUMBER(SCI_GETCHARACTERPOINTER),
      SORT_ENGINE_NUMBER(SC_CP_UTF8),
      SORT_ENGINE_NUMBER(SC_STATUS_BADALLOC),
#undef SORT_ENGINE_NUMBER
  };
  for (const auto &number : numbers) EXPECT_EQ(number.ours, number.engines) << number.name;
}

// Messages our hosts and tests send to load and select, which the random runs leave out, and the
// target's setters, whose answers they do not compare: the answer, and the document, selection,
// target, undo and status each leaves, on both controls. A null buffer or record is a question of
// size, or nothing to do.
TEST(EditControlConformance, AnswersTheHostsMessagesAsTheEngine) {
  const struct {
    const char *name;
    UINT message;
    WPARAM wParam;
    const char *text; // lParam
  } calls[] = {
      {"clear all", SCI_CLEARALL, 0, nullptr},
      {"set text", SCI_SETTEXT, 0, "x\ny"},
      {"set text from no string", SCI_SETTEXT, 0, nullptr},
      {"text length, no buffer", SCI_GETTEXT, 0, nullptr},
      {"text into no buffer", SCI_GETTEXT, 5, nullptr},
      {"text range into no record", SCI_GETTEXTRANGE, 0, nullptr},
      {"caret", SCI_SETCURRENTPOS, 4, nullptr},
      {"caret past the end", SCI_SETCURRENTPOS, 9, nullptr},
      {"anchor", SCI_SETANCHOR, 1, nullptr},
      {"add text at the caret", SCI_ADDTEXT, 2, "pq"},
      {"add text from no string", SCI_ADDTEXT, 2, nullptr},
      {"append text", SCI_APPENDTEXT, 2, "pq"},
      {"target start", SCI_SETTARGETSTART, 1, nullptr},
      {"target end", SCI_SETTARGETEND, 4, nullptr},
  };
  const auto outcome = [](HWND window, const auto &call) {
    const auto send = [window](UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
      return std::to_string(SendMessageA(window, message, wParam, lParam));
    };
    SendMessageA(window, SCI_SETSEL, 2, 3);
    Answer answer{{"answer", send(call.message, call.wParam, reinterpret_cast<LPARAM>(call.text))}};
    std::string text(static_cast<std::size_t>(SendMessageA(window, SCI_GETLENGTH, 0, 0)), '\0');
    Sci_TextRange whole{0, -1, text.data()};
    text.push_back('\0');
    whole.lpstrText = text.data();
    SendMessageA(window, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&whole));
    text.pop_back();
    answer.emplace_back("document", visible(text));
    answer.emplace_back("anchor", send(SCI_GETANCHOR));
    answer.emplace_back("caret", send(SCI_GETCURRENTPOS));
    answer.emplace_back("target", send(SCI_GETTARGETSTART) + ".." + send(SCI_GETTARGETEND));
    answer.emplace_back("can undo", send(SCI_CANUNDO));
    answer.emplace_back("status", send(SCI_GETSTATUS));
    return answer;
  };
  Controls controls;
  const Side sides[] = {controls.ours(), controls.referee()};
  for (const auto &call : calls) {
    Answer answers[2];
    for (int side = 0; side < 2; ++side) {
      sides[side].load("ab\r\ncd");
      answers[side] = outcome(sides[side].window, call);
    }
    EXPECT_EQ(answers[0], answers[1]) << call.name;
  }
}

// Such ranges would abort the test program inside the engine or make it write in front of the
// buffer; the adapter must stop them before they get there.
TEST(EngineEditControl, RefusesTextRangesTheEngineCannotTake) {
  EngineEditControl engine;
  engine.setText("abc");
  char buffer[8] = {};
  const Sci_TextRange ranges[] = {{0, 4, buffer}, {2, 1, buffer}, {-1, 2, buffer}, {4, -1, buffer}};
  for (Sci_TextRange range : ranges)
    EXPECT_THROW(
        SendMessageA(engine.window(), SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)),
        std::invalid_argument)
        << range.cpMin << ".." << range.cpMax;
  Sci_TextRange whole{0, -1, buffer};
  EXPECT_EQ(SendMessageA(engine.window(), SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&whole)),
            3);
  EXPECT_STREQ(buffer, "abc");
}

// A control with a planted fault: one column too many once a zero byte stands before the position.
struct FaultyControl {
  MemoryEditControl control;
  HWND window;
  HWND hostWindow;

  explicit FaultyControl(HWND host)
      : window(createControlWindow("SortFaultyEditControl", *this)), hostWindow(host) {}

  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = control.handleMessage(message, wParam, lParam);
    const std::string_view text = control.text();
    const auto position = static_cast<std::size_t>(wParam);
    if (message == SCI_GETCOLUMN && text.find('\0') < std::min(position, text.size()))
      return answer + 1;
    return answer;
  }

  Side side() {
    return {window, [this](std::string_view text) { control.setText(std::string(text)); },
            hostWindow};
  }
};

TEST(DifferentialCheck, FindsAPlantedFaultAndShrinksItToTheSmallestCase) {
  Controls controls;
  FaultyControl faulty(controls.hostWindow);
  const auto mismatch = firstMismatch(faulty.side(), controls.ours(), Probe::column, 1, 400, 16);
  ASSERT_TRUE(mismatch.has_value()) << "the check missed a control that miscounts columns";
  EXPECT_EQ(visible(mismatch->document), visible("\0"s));
  EXPECT_EQ(mismatch->call.a, 1);
  EXPECT_EQ(mismatch->call.tabWidth, 8);
  EXPECT_EQ(mismatch->ours, (Answer{{"column", "2"}}));
  EXPECT_EQ(mismatch->referee, (Answer{{"column", "1"}}));
}

// The Wine program runs every probe, the sort too, each with fewer calls than here.
TEST(ProbeRuns, UnderWineEveryProbeRunsWithFewerCallsThanHere) {
  const std::vector<ProbeRun> here = probeRuns(ProbeBudget::linuxEngine);
  const std::vector<ProbeRun> wine = probeRuns(ProbeBudget::wine);
  const auto calls = [](const ProbeRun &run) { return run.documents * run.callsPerDocument; };
  for (const ProbeRow &row : probeRows) {
    const auto named = [&row](const ProbeRun &run) { return std::string(run.name) == row.name; };
    const auto underWine = std::find_if(wine.begin(), wine.end(), named);
    const auto onLinux = std::find_if(here.begin(), here.end(), named);
    if (underWine == wine.end()) {
      ADD_FAILURE() << row.name << " does not run under Wine";
      continue;
    }
    if (onLinux != here.end()) {
      EXPECT_LT(calls(*underWine), calls(*onLinux)) << row.name;
    }
  }
}

} // namespace
