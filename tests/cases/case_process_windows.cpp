// RunProcess for Windows: the tool gets its arguments as one command line quoted the way the C
// runtime splits it again, standard input from NUL, and its two outputs through pipes that are
// read by one thread each.
#include "case_process.h"

#include <windows.h>

#include <string>
#include <thread>

namespace cases {

namespace {

std::wstring Wide(const std::string& text) {
    // A length of 0 is an error for MultiByteToWideChar, so empty text is answered here. Otherwise
    // the first call measures and the second fills; as the length is passed explicitly, no
    // terminator is counted.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Quotes one argument so that CommandLineToArgvW and the C runtime give it back unchanged:
// backslashes only count before a double quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // The quotes are added even where they aren't needed, which lets an empty argument survive as
    // "" and keeps blanks from splitting one.
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a double quote becomes 1 * 2 + 1 = 3: two that stand for the
        // backslash and one that escapes the quote.
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::string LastErrorText(const char* what) { return std::string(what) + " failed with error " + std::to_string(GetLastError()); }

// Blocks until data arrives and ends when ReadFile fails, which happens once the last write end of
// the pipe is closed.
void ReadAll(HANDLE pipe, std::string& text) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds) {
    ProcessResult result;
    std::wstring line;
    // The program's name goes first because the C runtime takes the first word of the command line
    // as argv[0].
    AppendQuoted(line, executable.wstring());
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Wide(argument));
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        result.failure = LastErrorText("CreatePipe");
        return result;
    }
    // Both ends were created inheritable, but the child should get just the write ends; the read
    // ends stay with this process.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const std::wstring directory = workingDirectory.wstring();
    // CreateProcessW may write into the command line, so it gets the string's own buffer rather
    // than a constant one.
    const BOOL started = CreateProcessW(executable.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &process);
    // The child has its own copies by now. If these stayed open, the readers would wait for more
    // data even after the child had ended.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) {
        result.failure = LastErrorText("CreateProcessW");
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    CloseHandle(process.hThread);

    // Reading starts before the wait, since a child that fills a pipe blocks until someone empties
    // it. Each ReadFile call blocks too, so a single thread could hang on one pipe while the other
    // fills up.
    std::thread outReader(ReadAll, outRead, std::ref(result.out));
    std::thread errReader(ReadAll, errRead, std::ref(result.err));
    const DWORD limit = static_cast<DWORD>(timeLimitSeconds) * 1000;
    if (WaitForSingleObject(process.hProcess, limit) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, so this waits for its real end. The
        // exit status is then normally the 1 passed above.
        WaitForSingleObject(process.hProcess, INFINITE);
        result.timedOut = true;
    }
    outReader.join();
    errReader.join();
    CloseHandle(outRead);
    CloseHandle(errRead);

    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    result.ran = true;
    // Signal stays 0 here. A crash shows up as a negative status: 0xC0000005 becomes -1073741819.
    result.exitStatus = static_cast<int>(status);
    return result;
}

}  // namespace cases
