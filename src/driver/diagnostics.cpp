/*
 * Renders findings as text, JSON or GitHub workflow commands, writes them to the error stream and
 * keeps the tallies that a check is decided by. A finding handed to Write or Add is counted before
 * anything decides whether it is shown, so one that text hides still fails a check. The findings
 * of one file go through BeginFile, Add and EndFile, with the open file's state in file_;
 * FinishGroup follows the last file of a group, and WriteCheckResult comes once everything is
 * counted. Summary lines about hidden or failing files go straight to Emit, which leaves the
 * tallies alone.
 */
#include "driver/diagnostics.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "text/text.h"

namespace pelmory {

namespace {

// GitHub's workflow commands: "%", CR and LF are escaped in the message, and ":" and "," too in
// the properties.
std::string EscapedForGithub(std::string_view text, bool property) {
    // A single pass over the input keeps the "%" of an escape from being escaped again: "a:5%"
    // becomes "a%3A5%25" as a property and "a:5%25" as a message.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '%':
                escaped += "%25";
                break;
            case '\r':
                escaped += "%0D";
                break;
            case '\n':
                escaped += "%0A";
                break;
            case ':':
                escaped += property ? "%3A" : ":";
                break;
            case ',':
                escaped += property ? "%2C" : ",";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string RenderText(const Finding& finding) {
    if (finding.plain) return finding.message;
    if (finding.file.empty()) return "pelmory: " + finding.message;
    std::string line = finding.file;
    if (finding.line > 0) line += ':' + FileLineText(finding.line);
    line += ": ";
    line.append(SeverityText(finding.severity));
    line += ": ";
    line += finding.message;
    return line;
}

// The ordered object writes its keys in the order they are assigned here. A missing file or line
// becomes null, so each record has the same six keys.
std::string RenderJson(const Finding& finding) {
    nlohmann::ordered_json record;
    record["file"] = finding.file.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(finding.file);
    record["line"] = finding.line == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(finding.line);
    record["severity"] = SeverityText(finding.severity);
    record["rule"] = finding.rule;
    record["message"] = finding.message;
    // Starting from an object makes a finding without facts give {} and not null.
    nlohmann::ordered_json facts = nlohmann::ordered_json::object();
    for (const Fact& fact : finding.facts) {
        if (const auto* number = std::get_if<std::uint64_t>(&fact.value)) {
            facts[fact.name] = *number;
        } else {
            facts[fact.name] = std::get<std::string>(fact.value);
        }
    }
    record["facts"] = std::move(facts);
    // Texts from files need not be UTF-8; a byte that is not becomes U+FFFD rather than an error.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The line is given only together with a file. The title is always there, and takes a leading
// comma only when a file precedes it.
std::string RenderGithub(const Finding& finding) {
    std::string line = "::";
    line += finding.severity == Severity::Error ? "error" : finding.severity == Severity::Warning ? "warning" : "notice";
    std::string properties;
    if (!finding.file.empty()) properties += "file=" + EscapedForGithub(finding.file, true);
    if (!finding.file.empty() && finding.line > 0) properties += ",line=" + FileLineText(finding.line);
    properties += (properties.empty() ? "title=" : ",title=") + EscapedForGithub(finding.rule, true);
    line += ' ' + properties + "::" + EscapedForGithub(finding.message, false);
    return line;
}

}  // namespace

// The stream is held by reference and must outlive this object.
Diagnostics::Diagnostics(std::ostream& errors, DiagnosticsFormat format) : errors_(errors), format_(format) {}

std::string Diagnostics::Render(const Finding& finding, DiagnosticsFormat format) {
    switch (format) {
        case DiagnosticsFormat::Json:
            return RenderJson(finding);
        case DiagnosticsFormat::Github:
            return RenderGithub(finding);
        case DiagnosticsFormat::Text:
            break;
    }
    return RenderText(finding);
}

// Neither counts nor flushes; the callers do both where they are needed.
void Diagnostics::Emit(const Finding& finding) {
    std::string line = Render(finding, format_);
    line += '\n';
    errors_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

bool Diagnostics::Saw(std::string_view rule) const {
    return std::find(rulesSeen_.begin(), rulesSeen_.end(), rule) != rulesSeen_.end();
}

// rulesSeen_ holds views, not copies, so the text behind a finding's rule must outlive this
// object.
void Diagnostics::Count(const Finding& finding) {
    if (!finding.rule.empty() && !Saw(finding.rule)) rulesSeen_.push_back(finding.rule);
    const bool changed = finding.rule == rule::kMapWouldChange;
    const bool notRead = IsNotRead(finding.rule);
    const bool notWritten = IsNotWritten(finding.rule);
    const bool warning = finding.severity == Severity::Warning;
    // Each bool adds 0 or 1, and one finding can raise two counts, as when a map that was not read
    // is reported as a warning.
    tally_.changed += changed;
    tally_.notRead += notRead;
    tally_.notWritten += notWritten;
    tally_.warnings += warning;
    if (!(changed || notRead || notWritten || warning)) return;
    // Only the last entry is compared, so findings share an entry when those of one file come
    // together: files a, a, b, a would give three entries.
    if (failing_.empty() || failing_.back().file != finding.file) failing_.push_back({finding.file});
    FailingFile& failing = failing_.back();
    failing.changed |= changed;
    failing.notRead |= notRead;
    failing.notWritten |= notWritten;
    failing.warnings += warning;
}

// Bypasses file_ and the bounds of text, so this finding is always written, and flushed at once.
void Diagnostics::Write(const Finding& finding) {
    Count(finding);
    Emit(finding);
    errors_.flush();
}

void Diagnostics::Write(const Findings& findings, FindingGroup group) {
    BeginFile(group);
    for (const Finding& finding : findings) Add(finding);
    EndFile();
}

void Diagnostics::BeginFile(FindingGroup group) {
    file_ = {group, 0, 0, {}, false};
}

void Diagnostics::Add(const Finding& finding) {
    Count(finding);
    const auto index = static_cast<std::size_t>(file_.group);
    const bool bounded = format_ == DiagnosticsFormat::Text && file_.group != FindingGroup::Run;
    // The first finding settles whether the whole file is shown, so files without findings use up
    // no place. With a limit of 20, the 21st file of a group that has findings is hidden.
    if (file_.count++ == 0) {
        file_.name = finding.file;
        // Text shows the findings of the first files that have any, and counts the others.
        file_.hidden = bounded && shown_[index] >= kFilesWithWarningsShown;
        if (file_.hidden) {
            ++hidden_[index];
        } else if (bounded) {
            ++shown_[index];
        }
    }
    if (file_.hidden) return;
    // Only material files have a bound within the file. The count above keeps rising while written
    // stands still, and EndFile reports the difference.
    if (bounded && file_.group == FindingGroup::MaterialFile && file_.written == kMaterialWarningsShown) return;
    Emit(finding);
    ++file_.written;
}

void Diagnostics::EndFile() {
    if (file_.count == 0) return;
    // With 7 findings in a material file and a limit of 5, this line speaks of 2 more. A hidden
    // file gets no such line, as FinishGroup counts it.
    if (!file_.hidden && file_.written < file_.count)
        Emit({file_.name, 0, Severity::Warning, "",
              Counted(file_.count - file_.written, "more problem", "more problems") +
                  " in this file, not shown (pelmory --report or --diagnostics-format=json lists them all)"});
    errors_.flush();
    file_ = {};
}

// Hidden files arise only in text and never in the Run group, so otherwise this returns at once.
// The count is not reset: a second call for the group would repeat the line.
void Diagnostics::FinishGroup(FindingGroup group) {
    const auto index = static_cast<std::size_t>(group);
    if (hidden_[index] == 0) return;
    const bool maps = group == FindingGroup::Map;
    Emit({"", 0, Severity::Note, "",
          "the warnings of " + Counted(hidden_[index], maps ? "more map" : "more material file",
                                       maps ? "more maps" : "more material files") +
              " are not shown (--diagnostics-format=json or --diagnostics-format=github shows them all)"});
    errors_.flush();
}

// The caller reads Tally() afterwards to set the exit status, so nothing written here may change
// the counts: the passing note raises none, and the failure lines skip Count.
void Diagnostics::WriteCheckResult(std::uint32_t maps) {
    if (!tally_.Failed()) {
        Write(Finding{"", 0, Severity::Note, rule::kCheckPassed,
                      "check passed: " + std::string(maps == 1 ? "the map is" : "every map is") +
                          " as processing would write it, and nothing was warned about"});
        return;
    }
    std::string line = "check failed:";
    const char* separator = " ";
    // Leaves out counts of zero and puts a comma only between parts: "check failed: 2 maps of 5
    // would change, 1 warning".
    const auto add = [&](std::uint32_t count, const std::string& text) {
        if (count == 0) return;
        line += separator + text;
        separator = ", ";
    };
    add(tally_.changed, Counted(tally_.changed, "map", "maps") + " of " + UnsignedText(maps) + " would change");
    add(tally_.notRead, Counted(tally_.notRead, "map", "maps") + " not read");
    add(tally_.notWritten, Counted(tally_.notWritten, "map", "maps") + " would not be written");
    add(tally_.warnings, Counted(tally_.warnings, "warning", "warnings"));
    Emit({"", 0, Severity::Error, rule::kCheckFailed, line});
    for (const FailingFile& file : failing_) {
        std::string why;
        const auto reason = [&](bool holds, std::string_view text) {
            if (!holds) return;
            if (!why.empty()) why += ", ";
            why += text;
        };
        reason(file.changed, "would change");
        reason(file.notRead, "not read");
        reason(file.notWritten, "would not be written");
        reason(file.warnings > 0, Counted(file.warnings, "warning", "warnings"));
        // The file name goes into the message and the "failing" fact while the finding's own file
        // stays empty, so text starts the line with "pelmory: " and GitHub gets no file to
        // annotate.
        Emit({"", 0, Severity::Error, rule::kCheckFailed,
              "check failed for " + (file.file.empty() ? std::string("the run") : file.file) + ": " + why,
              {{"failing", file.file}}});
    }
    errors_.flush();
}

}  // namespace pelmory
