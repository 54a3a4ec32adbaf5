/*
 * Makes a folder for one test, writes and reads files in it byte for byte, and deletes it with the
 * object.
 */
#include "regressions/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_folder.h"

namespace pelmory::regressions {

ScratchDir::ScratchDir() {
    path_ = testing::MakeScratchFolder("pelmory-regression");
    if (path_.empty()) ADD_FAILURE() << "cannot make a scratch directory";
}

ScratchDir::~ScratchDir() {
    // With an error code, remove_all reports file system errors instead of throwing; an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << Path(name);
}

std::string ScratchDir::Read(const std::string& name) const {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pelmory::regressions
