// The dialog runner on its own, with ordinary programs in place of a dialog.

#include "desktop/dialog_process_linux.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DialogProcessTest, CollectsOutputLongerThanAPipeHoldsAndTheExitStatus)
{
    const DialogRun run = runDialog({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' p; exit 3"});
    EXPECT_EQ(run.startError, 0);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, std::string(300000, 'p'));
}

}  // namespace
