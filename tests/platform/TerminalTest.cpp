// Interrupts taken as a request to stop instead of ending the process.
#ifndef _WIN32

#include "platform/Terminal.h"

#include <signal.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace lbx::platform {
namespace {

TEST(CatchInterrupt, CtrlCAndTerminationAreOnlyNoted) {
  CatchInterrupt();
  EXPECT_FALSE(InterruptRequested());
  for (const int signal : {SIGTERM, SIGINT}) {
    // Without the handler the test program would end here.
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(InterruptRequested()) << signal;
  }
  char line[16];
  EXPECT_EQ(ReadTerminalLine(line, sizeof line, true), TerminalRead::Interrupted);
}

TEST(CatchInterruptDeathTest, TheSameSignalAgainEndsTheProcess) {
  EXPECT_EXIT(
      {
        CatchInterrupt();
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace lbx::platform

#endif
