/*
 * Cuts documentation text into pieces that tests can compare. SourceFile loads a file, Section
 * picks the lines under one heading, CodeBlocks takes the fenced blocks from those, and Steps
 * splits a command line into words. ManPageText and Mentions serve the search for option
 * spellings. The functions keep no state, and missing input yields empty results instead of
 * errors.
 */
#include "docs/docs_text.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace pelmory::docs {

namespace {

// The level of a Markdown heading line ("## x" is 2), or 0 for another line.
std::size_t HeadingLevel(std::string_view line) {
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    // The space is required: "## x" gives 2, while "#!/bin/sh" and a bare "##" give 0.
    return level > 0 && level < line.size() && line[level] == ' ' ? level : 0;
}

}  // namespace

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // getline removes only the LF, so the CR of a CR LF pair is still at the end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string SourceFile(std::string_view relative) {
    std::ifstream in(std::string(PELMORY_SOURCE_DIR) + "/" + std::string(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Section(std::string_view markdown, std::string_view heading) {
    const std::vector<std::string> lines = Lines(markdown);
    const std::size_t level = HeadingLevel(heading);
    std::vector<std::string> section;
    bool inside = false;
    bool fenced = false;
    for (const std::string& line : lines) {
        // Fences are tracked from the top of the text, so a shell comment such as "# build" inside
        // a code block does not count as a heading and end the section.
        if (line.starts_with("```")) fenced = !fenced;
        const std::size_t lineLevel = fenced ? 0 : HeadingLevel(line);
        if (inside && lineLevel > 0 && lineLevel <= level) break;
        if (inside) section.push_back(line);
        // Tested last, so the heading line itself is neither collected nor taken for the end of
        // its own section.
        if (line == heading) inside = true;
    }
    return section;
}

std::vector<std::vector<std::string>> CodeBlocks(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> blocks;
    bool fenced = false;
    for (const std::string& line : lines) {
        if (line.starts_with("```")) {
            fenced = !fenced;
            // Only an opening fence starts a block; one that is never closed runs to the last
            // line.
            if (fenced) blocks.emplace_back();
            continue;
        }
        if (fenced) blocks.back().push_back(line);
    }
    return blocks;
}

std::vector<Step> Steps(std::string_view command) {
    // Starting with one step keeps back() valid and lets callers use front() even for an empty
    // command. "a && b c" becomes {a} and {b, c}; quotes do not group words.
    std::vector<Step> steps(1);
    std::istringstream words{std::string(command)};
    for (std::string word; words >> word;) {
        if (word == "&&") {
            steps.emplace_back();
        } else {
            steps.back().push_back(word);
        }
    }
    return steps;
}

std::string StepText(const Step& step) {
    std::string text;
    for (const std::string& word : step) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string ManPageText(std::string_view page) {
    std::string text;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') {
            text += '-';
            ++i;
        } else if (page[i] == '\\' && i + 2 < page.size() && page[i + 1] == 'f') {
            // Together with the loop's own increment this passes three characters, so
            // "\fB/JOBS=\fP" reads "/JOBS=". Other escapes are kept as they stand.
            i += 2;
        } else {
            text += page[i];
        }
    }
    return text;
}

namespace {

bool IsNameCharacter(char c) {
    // "=" and "/" are not name characters, so "--jobs" is found in "--jobs=N".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool Mentions(std::string_view text, std::string_view spelling) {
    // A rejected match does not end the search; it resumes one character later.
    for (std::size_t at = text.find(spelling); at != std::string_view::npos; at = text.find(spelling, at + 1)) {
        const std::size_t end = at + spelling.size();
        // In "--tidyy" the spelling "--tidy" ends at index 6, where another "y" follows, so it is
        // rejected. The ends of the text count as boundaries.
        if ((at == 0 || !IsNameCharacter(text[at - 1])) && (end == text.size() || !IsNameCharacter(text[end])))
            return true;
    }
    return false;
}

}  // namespace pelmory::docs
