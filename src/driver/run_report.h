// What "/REPORT" says about a run: facts worked out from the store before and after a step,
// and the lines that print them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/findings.h"
#include "driver/map_findings.h"
#include "map/map.h"
#include "material/material.h"
#include "textures/textures.h"

namespace pelmory {

// Worked out from the store before and after a step, so the steps themselves stay as they are.

struct FaceFlags {
    std::uint32_t contents = 0;
    std::uint32_t surfaceFlags = 0;
    auto operator<=>(const FaceFlags&) const = default;
};

// What the material step did to the faces of one texture: how many of them it changed, and the
// change most of them got (the lowest flags first among equally common ones).
struct TextureChange {
    std::string texture;
    std::uint32_t faces = 0;
    FaceFlags before;
    FaceFlags after;
    std::uint32_t commonFaces = 0;  // the faces that got that very change
    bool operator==(const TextureChange&) const = default;
};

// The textures whose faces' flags changed between before (the numbers of every face, in face
// order) and the map's flags now, most changed faces first, ties in the order of the texture
// names.
std::vector<TextureChange> ChangesByTexture(const MapData& map, const std::vector<FaceNumbers>& before);

// What the tidy pass changed, by kind.
struct TidyChanges {
    std::uint32_t rotations = 0;
    std::uint32_t anglesRewritten = 0;
    std::uint32_t anglesRemoved = 0;
    std::uint32_t colours = 0;
    std::uint32_t origins = 0;
    bool operator==(const TidyChanges&) const = default;
};

struct TidySnapshot {
    std::vector<float> rotations;
    std::vector<FieldRecord> fields;
};

TidySnapshot SnapshotForTidy(const MapData& map);
// The tidy pass only rewrites "angle", "origin" and the colour keys, so every other field that
// changed is a colour.
TidyChanges CompareTidy(const TidySnapshot& before, const MapData& after);

// The textures of all maps of the run that were read, with their faces.
using TextureFaces = std::map<std::string, std::uint64_t, std::less<>>;
void CountTextures(const MapData& map, TextureFaces& textures);

// Where the names of one material file went: the names it added are the set's names from
// firstName on, one for each entry of lines.
struct MaterialSource {
    std::string file;
    std::size_t firstName = 0;
    std::vector<std::uint64_t> lines;
};

// A material name whose group prefix and name together match no texture of the run, and the
// texture it was most likely meant for: the same name in a directory that differs by a slip
// or by a leading part ("textures/e1u1/" for "e1u1/"), or the nearest texture a slip or two
// away; empty when none is near.
struct UnusedRule {
    std::string file;
    std::uint64_t line = 0;
    std::string prefix;
    std::string name;
    std::string meant;
    bool operator==(const UnusedRule&) const = default;
};

// A rule whose prefix or name holds a pattern, and how many textures of the run it matched.
struct PatternRule {
    std::string file;
    std::uint64_t line = 0;
    std::string prefix;
    std::string name;
    std::uint64_t textures = 0;
    bool operator==(const PatternRule&) const = default;
};

// What the end of the run says about the rules: those that matched nothing (a pattern among them
// without a texture it probably meant, since a pattern is no slip for one texture), and every
// pattern rule with the textures it matched. A texture a pattern matched is covered, and so not
// taken as what a misspelt exact rule meant.
struct RuleUse {
    std::vector<UnusedRule> unused;
    std::vector<PatternRule> patterns;
};

// With gameTextures, the textures the game folders hold are candidates for what a rule meant
// too.
RuleUse RuleUseOf(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                  const TextureFaces& textures, const std::vector<std::string>& gameTextures = {});
std::vector<UnusedRule> UnusedRules(const MaterialSet& materials, const std::vector<MaterialSource>& sources,
                                    const TextureFaces& textures);

// The lines "/REPORT" adds: a material file's problems after "Loading material files...",
// after a map's statistics what the material step and the tidy pass did and what reading
// changed or lost, and at the end of the run the rules that matched nothing.
void PrintMaterialReport(std::ostream& console, const std::string& fileName,
                         const std::vector<MaterialNote>& notes);
void PrintMapReport(std::ostream& console, std::uint32_t faces, const MaterialStats& stats,
                    const std::vector<TextureChange>& changes, const ReadNotes& notes);
void PrintTidyReport(std::ostream& console, const TidyChanges& changes);
void PrintUnusedRules(std::ostream& console, const std::vector<UnusedRule>& rules);
// The unused rules, then the pattern rules when there are any.
void PrintRuleUse(std::ostream& console, const RuleUse& use);
void PrintDryRun(std::ostream& console, const std::string& target);
// The line that ends a dry run.
void PrintNothingWritten(std::ostream& console);
// Findings of a map from first on, as the report gives them: a line each, with the file line.
void PrintReportFindings(std::ostream& console, const Findings& findings, std::size_t first);
void PrintTextureAxesReport(std::ostream& console, std::uint32_t faces);
void PrintPreservedReport(std::ostream& console, const PreservedEdits& edits);
// The temporary files beside a map left by a run that was killed, when there are any.
void PrintLeftoverTemporaries(std::ostream& console, const std::vector<std::string>& names);

// The line after a map's statistics for a write that did not end with the new map in place and
// flushed as asked: "Cannot write" when the target was left as it was, and a line that says the
// map was written when only the flush of its folder failed. Nothing for Written and OutOfMemory.
void PrintWriteFailure(std::ostream& console, const std::string& target, const WriteResult& written);


// What texture files gave a map's faces without numbers, and which of its textures have none.
void PrintTextureFileReport(std::ostream& console, const TextureFileReport& report,
                            const std::vector<std::string>& folders, bool facesWithoutNumbers);
// The files of the game folders that were not texture or pak files, at the end of the run.
void PrintBadTextureFiles(std::ostream& console, const std::vector<BadTextureFile>& files);

}  // namespace pelmory
