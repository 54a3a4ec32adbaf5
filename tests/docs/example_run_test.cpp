// examples/run, as the README's first command ends, run on the tool of this build: it ends well,
// shows both runs and names the mistake that hall.txt holds on purpose.
#include <gtest/gtest.h>

#include <string>

#include "cases/case_process.h"
#include "support/escaped.h"
#include "support/scratch_folder.h"

namespace pelmory::docs {
namespace {

TEST(ExampleRun, ShowsBothLayoutsAndNamesTheMisspeltRule) {
    testing::ScratchFolder dir("pelmory-example-test");
    ASSERT_TRUE(dir.Ok());
    const cases::ProcessResult run = cases::RunProcess(
        "/bin/sh", {std::string(PELMORY_SOURCE_DIR) + "/examples/run", PELMORY_EXECUTABLE}, dir.path(), 60);
    ASSERT_TRUE(run.ran) << run.failure;
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << testing::Escaped(run.err);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\n$ pelmory /REPORT hall.map hall.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n$ pelmory --preserve hall.map hall.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n$ diff hall.map hall.map.new\n"), std::string::npos) << run.out;
    // The tool's standard error, which the example shows: the misspelt rule with the texture
    // meant, and what the fixed layout loses.
    EXPECT_NE(run.out.find("\nhall.txt:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"e1u1/watr4\" matches no face"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(probably meant e1u1/water4)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nhall.map:10: warning: the fixed layout loses data of this map"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "the example shows lines ended by LF alone";
}

}  // namespace
}  // namespace pelmory::docs
