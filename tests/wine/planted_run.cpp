// A GoogleTest program that ends as a Wine test program can: --plant=HOW makes it crash, be
// killed, fail or leave early in the middle of its second test, or be killed or crash after its
// results are written. gtest_verdict_test.py runs it through judged_run.sh and holds the verdict
// to each way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

std::string plant;

// A planted crash is expected; it should leave no core file behind in the test's folder. Under the
// sanitizers a SIGSEGV would be caught, reported and turned into exit code 1: the plant is a death
// by the signal, so the signal gets its default action back.
[[noreturn]] void dieBy(int signalNumber) {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
  std::abort();
}

TEST(Planted, First) { EXPECT_EQ(2 + 2, 4); }

TEST(Planted, Middle) {
  if (plant == "crash-in-test") dieBy(SIGSEGV);
  if (plant == "kill-in-test") dieBy(SIGKILL);
  if (plant == "exit-in-test") std::exit(0);
  if (plant == "skip") GTEST_SKIP() << "planted skip";
  EXPECT_NE(plant, "fail") << "planted failure";
}

TEST(Planted, Last) { EXPECT_TRUE(true); }

TEST(Planted, DISABLED_NeverRuns) { FAIL() << "a disabled test ran"; }

TEST(Other, Alone) { EXPECT_EQ(std::string("a") + "b", "ab"); }

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--plant=", 0) == 0) plant = argument.substr(8);
  }
  // As a Windows program ends its lines, which the runner's log must not keep.
  std::fputs("planted_run: a line that ends in CR LF\r\n", stdout);
  const int failed = RUN_ALL_TESTS();
  // GoogleTest has written its results (or its list) by now.
  if (plant == "kill-after-results") dieBy(SIGKILL);
  if (plant == "crash-after-results") dieBy(SIGSEGV);
  return failed;
}
