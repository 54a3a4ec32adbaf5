// What the documentation tests read from the source tree: a file's text, a section of a
// Markdown file, the fenced code blocks of a section and the words of a command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmory::docs {

// The file of the source tree at relative (as "README.md"), or an empty text when it is missing.
std::string SourceFile(std::string_view relative);

// The lines of text, without their line ends (LF or CR LF).
std::vector<std::string> Lines(std::string_view text);

// The lines of the Markdown section whose heading line is heading ("## Quick start"), up to the
// next heading of the same or a higher level; none when there is no such heading.
std::vector<std::string> Section(std::string_view markdown, std::string_view heading);

// The fenced code blocks ("```" lines) among lines, each as its lines.
std::vector<std::vector<std::string>> CodeBlocks(const std::vector<std::string>& lines);

// A command line as its steps (the commands joined by " && "), each step as its words (split at
// spaces).
using Step = std::vector<std::string>;
std::vector<Step> Steps(std::string_view command);

// A step as text, its words joined by spaces, for messages.
std::string StepText(const Step& step);

// The man page's text as it reads: "\-" is a dash, and font changes ("\fB") are no text.
std::string ManPageText(std::string_view page);

// Whether text holds spelling as a word of its own, not as a part of a longer one ("-n" is not
// in "--no-texture-files", nor "--tidy" in "--tidyy").
bool Mentions(std::string_view text, std::string_view spelling);

}  // namespace pelmory::docs
