// Diagnostics: the findings of a run written on standard error, in the format the run chose, and
// the counts "--check" decides by.
//
// Text is the form compilers use, "FILE:LINE: warning: MESSAGE" ("FILE: warning: ..." for a
// finding without a line, "pelmory: MESSAGE" for one about the run), which editors and problem
// matchers read. Text is for people, so it is bounded: a material file shows at most
// kMaterialWarningsShown findings and then a count, and after kFilesWithWarningsShown maps (or
// material files) that had any, later ones are only counted, in one line at the end that says
// how to see them all. The machine formats have no bound: json writes one JSON object a line
// ({"file", "line", "severity", "rule", "message", "facts"}), github one workflow command a line
// ("::warning file=F,line=N,title=RULE::MESSAGE"). Every line ends in LF alone, on every
// platform.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/arguments.h"
#include "driver/findings.h"

namespace pelmory {

inline constexpr std::size_t kMaterialWarningsShown = 5;
inline constexpr std::size_t kFilesWithWarningsShown = 20;

// What "--check" found over the run, and so its exit status.
struct CheckTally {
    std::uint32_t changed = 0;
    std::uint32_t notRead = 0;
    std::uint32_t notWritten = 0;
    std::uint32_t warnings = 0;
    bool Failed() const { return changed + notRead + notWritten + warnings > 0; }
};

// The kinds of file whose findings text bounds apart.
enum class FindingGroup : std::uint8_t { Run, MaterialFile, Map };

class Diagnostics {
public:
    Diagnostics(std::ostream& errors, DiagnosticsFormat format);

    // The findings of one file (a material file, or one map with all its steps found), in order.
    void Write(const Findings& findings, FindingGroup group);
    // The same, one finding at a time, for a file that can have very many: BeginFile, Add for
    // each in order, then EndFile.
    void BeginFile(FindingGroup group);
    void Add(const Finding& finding);
    void EndFile();
    void Write(const Finding& finding);
    // The text line that sums up the files not shown; nothing in the machine formats.
    void FinishGroup(FindingGroup group);

    // The check's result: the summary, then a line for each file that fails it, with why.
    void WriteCheckResult(std::uint32_t maps);
    CheckTally Tally() const { return tally_; }
    // Whether a finding of the rule was written (or counted) so far.
    bool Saw(std::string_view rule) const;

    // One finding as its format writes it, without the line end.
    static std::string Render(const Finding& finding, DiagnosticsFormat format);

private:
    struct FailingFile {
        std::string file;
        bool changed = false;
        bool notRead = false;
        bool notWritten = false;
        std::uint32_t warnings = 0;
    };
    void Count(const Finding& finding);
    void Emit(const Finding& finding);

    std::ostream& errors_;
    DiagnosticsFormat format_;
    CheckTally tally_;
    std::vector<FailingFile> failing_;
    std::vector<std::string_view> rulesSeen_;
    // The file whose findings are being added: how many came and how many were written.
    struct OpenFile {
        FindingGroup group = FindingGroup::Run;
        std::size_t count = 0;
        std::size_t written = 0;
        std::string name;
        bool hidden = false;
    };
    OpenFile file_;
    // For text: the files of each group that had findings shown, and those hidden.
    std::size_t shown_[3] = {};
    std::uint32_t hidden_[3] = {};
};

}  // namespace pelmory
