// Findings: one record for each thing a run finds that a person or a CI job should know of, with
// the file and line it is about, how grave it is, a stable rule id and the message, and the facts
// of the message as typed values. The steps of a run return findings; the renderers
// (diagnostics.h) alone turn them into text. Each kind of finding is worded here, once, and
// "/REPORT" uses the same wording for the same fact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "map/map.h"
#include "material/material.h"

namespace pelmory {

enum class Severity : std::uint8_t { Error, Warning, Note };

std::string_view SeverityText(Severity severity);

// A fact of a finding, by name: a count or number, or a text.
struct Fact {
    std::string name;
    std::variant<std::uint64_t, std::string> value;
    bool operator==(const Fact&) const = default;
};

struct Finding {
    std::string file;        // a map or material file as named, a folder, or empty for the run
    std::uint64_t line = 0;  // the file line of its first instance, counted from 1; 0 for none
    Severity severity = Severity::Warning;
    std::string_view rule;   // a stable id, one of those below
    std::string message;
    std::vector<Fact> facts = {};
    // A line about the run that text gives as it is, without "pelmory: " before it.
    bool plain = false;
    bool operator==(const Finding&) const = default;
};

using Findings = std::vector<Finding>;

// The rule ids. Their texts are the schema that CI configurations match on: never change one.
namespace rule {
inline constexpr std::string_view kArgumentIgnored = "argument-ignored";
inline constexpr std::string_view kArgumentCapped = "argument-capped";
inline constexpr std::string_view kArgumentNotUnderstood = "argument-not-understood";
inline constexpr std::string_view kJobsVariable = "jobs-variable";
inline constexpr std::string_view kNoMap = "no-map";
inline constexpr std::string_view kMaterialsNone = "materials-none";
inline constexpr std::string_view kTexturesFolderMissing = "textures-folder-missing";
inline constexpr std::string_view kTexturesFolderIsTextures = "textures-folder-is-textures";
inline constexpr std::string_view kTextureFilesNone = "texture-files-none";
inline constexpr std::string_view kMapNotFound = "map-not-found";
inline constexpr std::string_view kMapNotRead = "map-not-read";
inline constexpr std::string_view kMapReadStopped = "map-read-stopped";
inline constexpr std::string_view kMapBraceWithText = "map-brace-with-text";
inline constexpr std::string_view kMapCtrlZ = "map-ctrl-z";
inline constexpr std::string_view kMapByteOrderMark = "map-byte-order-mark";
inline constexpr std::string_view kMapNotWritten = "map-not-written";
inline constexpr std::string_view kMapFolderNotFlushed = "map-folder-not-flushed";
inline constexpr std::string_view kMapFixedLayoutLoss = "map-fixed-layout-loss";
inline constexpr std::string_view kMapFacesWithoutTextureFile = "map-faces-without-texture-file";
inline constexpr std::string_view kMapMixedContents = "map-mixed-contents";
inline constexpr std::string_view kMapTemporaryFiles = "map-temporary-files";
inline constexpr std::string_view kMapWouldChange = "map-would-change";
inline constexpr std::string_view kRuleMatchesNothing = "rule-matches-nothing";
inline constexpr std::string_view kDryRun = "dry-run";
inline constexpr std::string_view kCheckPassed = "check-passed";
inline constexpr std::string_view kCheckFailed = "check-failed";
}  // namespace rule

// Whether a finding of the rule says that a map was not read (not found, unreadable, or its
// reading stopped), or that it was not written: the map fails a check for it.
constexpr bool IsNotRead(std::string_view rule) {
    return rule == rule::kMapNotFound || rule == rule::kMapNotRead || rule == rule::kMapReadStopped;
}
constexpr bool IsNotWritten(std::string_view rule) { return rule == rule::kMapNotWritten; }

// The rule id of a material file's problem ("material-no-number", ...).
std::string_view MaterialRule(MaterialProblem problem);

// Every rule id a finding can have, for the documentation and its test.
std::vector<std::string_view> AllRuleIds();

// Pieces of wording that findings and the report share: a text from a file, quoted, very long
// ones shortened so that a line stays readable; a count with the word for one or many; a file
// line as printed; the game folders searched, quoted; what a brace with text after it is.
std::string Quoted(std::string_view text);
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
std::string FileLineText(std::uint64_t line);
std::string FolderList(const std::vector<std::string>& folders);
std::string BraceWithTextText(const ReadNotes& notes);

// What reading changed or lost of a map, a phrase for each kind that occurred ("3 face points or
// offsets rounded to whole numbers"), the same in the fixed layout's finding and in the report;
// of the cut keys and values the first named ones are named, and the rest counted.
struct ReadLoss {
    const NoteTally* tally;
    std::string_view fact;  // the name of its count among a finding's facts
    std::string text;
};
std::vector<ReadLoss> ReadLosses(const ReadNotes& notes, std::size_t named);

// What a material note says, the same in the warnings and in the report.
std::string MaterialProblemText(const MaterialNote& note);

// The finding of a material file's note. An optional file (the default.txt every run reads
// first) that does not exist is no mistake and gives none.
std::optional<Finding> MaterialFinding(const std::string& fileName, MaterialNote note, bool optionalFile);

}  // namespace pelmory
