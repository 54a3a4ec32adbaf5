/*
 * Turns facts about a whole run into findings, each with a severity, a rule and a message. Two
 * functions append to the caller's list and can add several or none, while the other two return
 * one fixed note and leave it to the caller to decide whether it applies. Folder and rule findings
 * also carry their values as key and value pairs beside the message text, so a change to one needs
 * the same change in the other.
 */
#include "driver/run_findings.h"

#include <algorithm>
#include <unordered_set>

#include "platform/files.h"
#include "text/text.h"

namespace pelmory {

namespace {

// A folder's name without the folder separators at its end.
std::string_view WithoutTrailingSeparators(std::string_view folder) {
    while (folder.size() > 1 && IsFolderSeparator(folder.back())) folder.remove_suffix(1);
    // The size test keeps the last character, so "/" stays "/" and back() is never called on an
    // empty view.
    return folder;
}

}  // namespace

void AddTexturesFolderFindings(Findings& findings, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (!IsFolder(folder)) {
            findings.push_back({folder, 0, Severity::Warning, rule::kTexturesFolderMissing,
                                "--textures folder " + Quoted(folder) + " does not exist or cannot be reached, so no texture file is found in it",
                                {{"folder", folder}}});
            // A missing folder gets this one finding only, even when its last part is "textures".
            continue;
        }
        const std::string_view trimmed = WithoutTrailingSeparators(folder);
        // For "game/textures/" the trimmed text is "game/textures" and start stops at 5, which
        // gives "textures" as the last part and "game/" as the parent.
        std::size_t start = trimmed.size();
        while (start > 0 && !IsFolderSeparator(trimmed[start - 1])) --start;
        // Lowering works on a copy, so "Textures" matches too while the messages keep the folder
        // as it was typed.
        std::string last(trimmed.substr(start));
        AsciiLower(last);
        if (last != "textures") continue;
        std::string parent(trimmed.substr(0, start));
        if (parent.empty()) parent = "..";
        findings.push_back({folder, 0, Severity::Warning, rule::kTexturesFolderIsTextures,
                            "--textures folder " + Quoted(folder) +
                                " is a textures folder itself; --textures names the game folder that holds it: --textures=" +
                                parent,
                            {{"folder", folder}, {"meant", parent}}});
    }
}

Finding MaterialsNoneFinding() {
    return {"", 0, Severity::Note, rule::kMaterialsNone,
            "no material file was read, so no material rule changes any face"};
}

Finding TextureFilesNoneFinding() {
    return {"", 0, Severity::Note, rule::kTextureFilesNone,
            "no game folder of this run holds a texture file that could be read (in textures/ or a pak file): "
            "--textures=FOLDER names the game folder (the one that holds textures/ and pak0.pak), or the maps "
            "belong in FOLDER/maps/"};
}

void AddRuleMatchesNothingFindings(Findings& findings, const std::vector<UnusedRule>& unused,
                                   const std::vector<std::string>& gameTextures) {
    // The message says that no texture file matches, which an empty list cannot show.
    if (gameTextures.empty()) return;
    const std::unordered_set<std::string_view> game(gameTextures.begin(), gameTextures.end());
    for (const UnusedRule& unusedRule : unused) {
        // A pattern is no slip for one texture, and may well be meant for textures to come.
        if (HoldsPattern(unusedRule.prefix) || HoldsPattern(unusedRule.name)) continue;
        // The prefix keeps its closing "/", so "e1u1/" and "water" are looked up as "e1u1/water".
        if (game.contains(unusedRule.prefix + unusedRule.name)) continue;
        std::string message = "material rule " + Quoted(unusedRule.prefix + unusedRule.name) +
                              " matches no face of any map and no texture file of the game folders: probably misspelt";
        if (!unusedRule.meant.empty()) message += " (probably meant " + unusedRule.meant + ")";
        findings.push_back({unusedRule.file, unusedRule.line, Severity::Warning, rule::kRuleMatchesNothing,
                            std::move(message),
                            {{"prefix", unusedRule.prefix}, {"name", unusedRule.name}, {"meant", unusedRule.meant}}});
    }
}

}  // namespace pelmory
