#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
    // Over a file-size limit the kernel would end the process in the middle of writing a map;
    // ignored, the write fails with EFBIG instead, the temporary file is removed and the run
    // goes on with the next map.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::ios::sync_with_stdio(false);
    const int status = pelmory::Run(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
