// The setup lines of a case, applied in its scratch directory after the input was copied. One
// instruction a line; NAME is the rest of the line, spaces included, and stays inside the
// scratch directory:
//   readonly NAME            clears the write bits of NAME
//   symlink TARGET NAME      makes NAME a symbolic link to TARGET (TARGET holds no space)
//   mkdir NAME               makes a directory
//   fifo NAME                makes a FIFO
//   unwritable-dir NAME      makes NAME (a directory, created when absent) unwritable
//   texture NAME S C V [N]   makes a texture file whose header holds surface flags S, contents C
//                            and value V; with N, only its first N bytes
//   pak NAME [E S C V]...    makes a pak file with an entry E (a name without spaces) for each
//                            group of four words, each with a texture file of those numbers;
//                            an entry E @FILE holds the bytes of FILE, a file of the scratch
//                            directory (from the input or made by an earlier line)
//   file NAME TEXT           makes a file of TEXT and a line end, where "\n" in TEXT stands for
//                            a further line end (a texture's JSON file, a stand-in image)
//   cut NAME N               keeps the first N bytes of a file the setup made
//   pad NAME N               fills a file of the scratch directory with spaces to N bytes
//   word NAME AT W           sets the little-endian 32-bit word at byte AT of a file the setup
//                            made to W (a pak's directory length, say)
// For these six NAME is the first word. Empty lines are passed over. On Windows only readonly,
// mkdir, texture, pak, file, cut, pad and word can be applied.
//
// What a setup line creates is part of the tree expected after the run unless the case's
// expected/ folder says otherwise: a repository keeps neither FIFOs nor empty directories, so
// they could not be listed there.
#pragma once

#include <filesystem>
#include <string>

#include "case_tree.h"

namespace cases {

struct SetupResult {
    Tree created;                   // entries the setup made, parents included
    bool writingBlocked = true;     // false when an unwritable directory still took a new file
                                    // (root ignores permission bits)
    std::string error;              // a line that could not be applied; empty when all went well
    std::string unsupported;        // an instruction this system cannot carry out (the case is
                                    // then skipped)
};

SetupResult ApplySetup(const std::string& setupText, const std::filesystem::path& scratch);

}  // namespace cases
