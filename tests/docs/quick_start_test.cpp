// The README's quick start gives two commands for a fresh clone: one builds the tool and runs
// the example, one builds everything and runs the whole suite. CI runs the suite on a fresh
// clone too, so the test command is held to the steps of .ci/run's suite, the number of build
// jobs aside: a quick start that stopped working would fail CI. The first command is held to
// the second's configuring and building, with the tests left out, and to the example run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/docs_text.h"

namespace pelmory::docs {
namespace {

// A step with its number of build jobs ("-j2", "-j\"$jobs\"") written as "-jN".
Step WithoutJobCount(Step step) {
    for (std::string& word : step)
        if (word.starts_with("-j") && word.size() > 2) word = "-jN";
    return step;
}

std::vector<Step> WithoutJobCounts(std::vector<Step> steps) {
    for (Step& step : steps) step = WithoutJobCount(step);
    return steps;
}

// The two commands of the README's quick start, each a code block of one line.
std::vector<std::string> QuickStartCommands() {
    std::vector<std::string> commands;
    for (const std::vector<std::string>& block : CodeBlocks(Section(SourceFile("README.md"), "## Quick start"))) {
        EXPECT_EQ(block.size(), 1u) << "a quick-start code block holds one command line";
        if (!block.empty()) commands.push_back(block.front());
    }
    return commands;
}

// The commands .ci/run's suite runs for its first build folder: the cmake and ctest lines of
// run_suite, with the folder of the first "run_suite FOLDER" call put in, its options (none)
// for "$@", and what is piped after them left out.
std::vector<Step> CiSuiteSteps() {
    const std::vector<std::string> lines = Lines(SourceFile(".ci/run"));
    const auto trimmed = [](const std::string& line) {
        const std::size_t first = line.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : line.substr(first);
    };
    std::vector<std::string> body;
    std::string folder;
    bool inside = false;
    for (const std::string& line : lines) {
        const std::string text = trimmed(line);
        if (text.starts_with("run_suite() {")) {
            inside = true;
        } else if (inside && text == "}") {
            inside = false;
        } else if (inside && (text.starts_with("cmake ") || text.starts_with("ctest "))) {
            body.push_back(text.substr(0, text.find(" | ")));
        } else if (!inside && folder.empty() && text.starts_with("run_suite ")) {
            const Step call = Steps(text).front();
            EXPECT_EQ(call.size(), 2u) << "the first suite of .ci/run is built with no options of its own: " << text;
            folder = call.size() > 1 ? call[1] : "";
        }
    }
    EXPECT_FALSE(folder.empty()) << ".ci/run calls run_suite FOLDER";
    std::vector<Step> steps;
    for (const std::string& line : body) {
        Step step;
        const Step words = Steps(line).front();
        for (const std::string& word : words) {
            if (word == "\"$@\"") continue;
            step.push_back(word == "\"$folder\"" ? folder : word);
        }
        steps.push_back(step);
    }
    return steps;
}

std::string StepsText(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) text += (text.empty() ? "" : " && ") + StepText(step);
    return text;
}

TEST(QuickStart, ReadmeGivesTwoCommands) {
    const std::vector<std::string> commands = QuickStartCommands();
    ASSERT_EQ(commands.size(), 2u) << "the README's quick start shows two commands";
    EXPECT_EQ(Steps(commands[0]).size(), 3u) << commands[0];
    EXPECT_EQ(Steps(commands[1]).size(), 3u) << commands[1];
}

TEST(QuickStart, TestCommandIsTheSuiteThatCiRuns) {
    const std::vector<std::string> commands = QuickStartCommands();
    ASSERT_EQ(commands.size(), 2u);
    const std::vector<Step> readme = WithoutJobCounts(Steps(commands[1]));
    const std::vector<Step> ci = WithoutJobCounts(CiSuiteSteps());
    EXPECT_EQ(readme, ci) << "README: " << StepsText(readme) << "\n.ci/run: " << StepsText(ci);
}

TEST(QuickStart, ToolCommandBuildsAsTheTestCommandDoesAndRunsTheExample) {
    const std::vector<std::string> commands = QuickStartCommands();
    ASSERT_EQ(commands.size(), 2u);
    const std::vector<Step> tool = Steps(commands[0]);
    const std::vector<Step> suite = Steps(commands[1]);
    ASSERT_EQ(tool.size(), 3u);
    ASSERT_EQ(suite.size(), 3u);
    Step configure = suite[0];
    std::string folder;
    for (std::size_t i = 0; i < configure.size(); ++i) {
        if (configure[i] == "-DPELMORY_BUILD_TESTS=ON") configure[i] = "-DPELMORY_BUILD_TESTS=OFF";
        if (configure[i] == "-B" && i + 1 < configure.size()) folder = configure[i + 1];
    }
    EXPECT_EQ(tool[0], configure) << StepText(tool[0]);
    EXPECT_EQ(tool[1], suite[1]) << StepText(tool[1]);
    EXPECT_EQ(tool[2], (Step{"examples/run", folder + "/pelmory"})) << StepText(tool[2]);
}

}  // namespace
}  // namespace pelmory::docs
