// The "/REPORT" lines after a map: every unmatched texture is listed by its own name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/run_report.h"

namespace pelmory {
namespace {

// A texture name longer than a short-string buffer, so a name read from a temporary copy would
// come from freed memory.
TEST(RegressionMapReport, ListsEveryUnmatchedTextureByItsName) {
    MaterialStats stats;
    stats.unmatched = {{"textures/a_rather_long_directory/unmatched_face", 2}, {"", 1}};
    std::ostringstream console;
    PrintMapReport(console, 3, stats, {}, ReadNotes{});
    const std::string text = console.str();
    EXPECT_NE(text.find("\r\n    textures/a_rather_long_directory/unmatched_face: 2 faces\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n    (no texture): 1 face\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace pelmory
