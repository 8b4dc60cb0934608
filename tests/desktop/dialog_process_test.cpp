// The dialog runner on its own, with ordinary programs in place of a dialog.

#include "desktop/dialog_process_linux.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DialogProcessTest, CollectsOutputLongerThanAPipeHoldsAndTheExitStatus)
{
    // 300000 bytes is more than a pipe usually holds, so the child blocks on writing until the
    // runner reads it, and exits with 3 only after all output has been taken.
    const DialogRun run = runDialog({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' p; exit 3"});
    EXPECT_EQ(run.startError, 0);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, std::string(300000, 'p'));
}

TEST(DialogProcessTest, TellsASignalFromAnExitStatus)
{
    // The shell flushes one line and then kills itself with SIGKILL, so exitCode is -1 with signal
    // 9, and output written before the signal is still kept.
    const DialogRun run = runDialog({"sh", "-c", "echo partial; kill -KILL $$"});
    EXPECT_EQ(run.startError, 0);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.signal, 9);
    EXPECT_EQ(run.output, "partial\n");

    // 255 is the largest exit status and must still read as an exit, with no signal.
    const DialogRun exited = runDialog({"sh", "-c", "exit 255"});
    EXPECT_EQ(exited.exitCode, 255);
    EXPECT_EQ(exited.signal, 0);
}

}  // namespace
