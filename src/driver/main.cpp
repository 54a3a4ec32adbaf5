#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/process.h"

#ifdef _WIN32
// The wide entry point, so that arguments arrive as typed whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    pelmory::SetUpProcess();
    const std::vector<std::string> arguments = pelmory::CommandLineArguments(argc, argv);
    std::ios::sync_with_stdio(false);
    const int status = pelmory::Run(arguments, std::cout);
    std::cout.flush();
    return status;
}
