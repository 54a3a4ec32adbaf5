// The file calls on Windows. Names arrive as UTF-8 and go to the wide calls.
#include <windows.h>

#include <climits>
#include <cstring>
#include <new>
#include <random>

#include "platform/files.h"
#include "platform/wide_text.h"

namespace pelmory {

namespace {

constexpr std::string_view kNotRegular = "not a regular file";
constexpr DWORD kMaxTransfer = DWORD{1} << 30;
// The attributes a replacement takes over from the file it replaces. Read-only is left out:
// a read-only target cannot be replaced in any case, and a read-only temporary file could not
// be removed after that failure.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// Opens a name to look at what it finally names (links followed), folders included.
HANDLE OpenForAttributes(const std::wstring& name) {
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A folder is known by its path, which every call here takes whole: the handle of one is a
// copy of its path, and its names are joined to that copy.
const std::string& FolderPath(std::intptr_t folder) { return *reinterpret_cast<const std::string*>(folder); }

std::intptr_t OpenFolder(const char* directory) { return reinterpret_cast<std::intptr_t>(new std::string(directory)); }

int CloseFolder(std::intptr_t folder) {
    delete reinterpret_cast<const std::string*>(folder);
    return 0;
}

std::intptr_t MakeTemporary(std::intptr_t folder, char* nameTemplate) {
    std::string name = FolderPath(folder) + nameTemplate;
    // The whole path must fit where the system takes no longer one.
    if (name.size() > std::size_t{PATH_MAX - 1}) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    const std::size_t xs = name.size() - 6;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = xs; i < name.size(); ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
        // Hidden while it is written; it takes the target's attributes before the move.
        // Shared for deletion only, so that an interrupt can remove it while it is being written.
        const HANDLE handle = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            name.copy(nameTemplate + std::strlen(nameTemplate) - 6, 6, xs);
            return FromHandle(handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return -1;
    }
    return -1;
}

std::ptrdiff_t WriteBytes(std::intptr_t handle, const void* data, std::size_t size) {
    DWORD written = 0;
    const DWORD part = size < kMaxTransfer ? static_cast<DWORD>(size) : kMaxTransfer;
    if (!WriteFile(AsHandle(handle), data, part, &written, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(written);
}

// 0 when call succeeds, -1 when it fails, and -1 with "not enough memory" when the wide names
// cannot be made: the safe write allocates nothing else between creating and moving the file.
template <typename Call>
int OrOutOfMemory(const Call& call) {
    try {
        return call() ? 0 : -1;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
}

int SetMode(std::intptr_t handle, std::uint32_t attributes) {
    FILE_BASIC_INFO info{};  // zero times are left as they are
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(AsHandle(handle), FileBasicInfo, &info, sizeof info) ? 0 : -1;
}

}  // namespace

SystemError LastSystemError() { return static_cast<SystemError>(GetLastError()); }

std::string SystemErrorText(SystemError error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    // The system's texts end in a period and CR LF; a console line holds neither.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (!text.empty() && text.back() == L'.') text.pop_back();
    if (text.empty()) return "system error " + std::to_string(static_cast<unsigned long>(error));
    return Utf8FromWide(text);
}

SystemError NoProgressError() { return ERROR_WRITE_FAULT; }

bool IsInterruption(SystemError) { return false; }

bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view AbsenceReason(const std::string& fileName) {
    const HANDLE handle = OpenForAttributes(WideFromUtf8(fileName));
    if (handle == INVALID_HANDLE_VALUE) return "not found";
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!disk || !known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kNotRegular;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return "read-only";
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || HasHiddenName(fileName)) return "hidden";
    return {};
}

ReadableFile::ReadableFile(const std::string& fileName) {
    const HANDLE handle = CreateFileW(WideFromUtf8(fileName).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const SystemError error = LastSystemError();
        missing_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        failure_ = SystemErrorText(error);
        return;
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        failure_ = kNotRegular;
    } else if (!GetFileSizeEx(handle, &size)) {
        failure_ = SystemErrorText(LastSystemError());
    } else {
        handle_ = FromHandle(handle);
        size_ = static_cast<std::uint64_t>(size.QuadPart);
        return;
    }
    CloseHandle(handle);
}

ReadableFile::~ReadableFile() {
    if (IsOpen()) CloseHandle(AsHandle(handle_));
}

std::ptrdiff_t ReadableFile::Read(char* buffer, std::size_t size, SystemError& error) const {
    DWORD got = 0;
    const DWORD part = size < kMaxTransfer ? static_cast<DWORD>(size) : kMaxTransfer;
    if (!ReadFile(AsHandle(handle_), buffer, part, &got, nullptr)) {
        error = LastSystemError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t ReadableFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset, SystemError& error) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD part = size < kMaxTransfer ? static_cast<DWORD>(size) : kMaxTransfer;
    if (!ReadFile(AsHandle(handle_), buffer, part, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        error = LastSystemError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

const FileSystemCalls& SystemFileCalls() {
    static const FileSystemCalls calls{
        OpenFolder,
        CloseFolder,
        MakeTemporary,
        WriteBytes,
        SetMode,
        [](std::intptr_t handle) { return FlushFileBuffers(AsHandle(handle)) ? 0 : -1; },
        [](std::intptr_t handle) { return CloseHandle(AsHandle(handle)) ? 0 : -1; },
        // Replaces the target in one step; write-through returns only when the move is on disk.
        [](std::intptr_t folder, const char* from, const char* to) {
            return OrOutOfMemory([&] {
                return MoveFileExW(WideFromUtf8(FolderPath(folder) + from).c_str(),
                                   WideFromUtf8(FolderPath(folder) + to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            });
        },
        [](std::intptr_t folder, const char* name) {
            return OrOutOfMemory([&] { return DeleteFileW(WideFromUtf8(FolderPath(folder) + name).c_str()); });
        },
        // The move was written through; a folder cannot be flushed on its own here.
        [](std::intptr_t) { return 0; },
    };
    return calls;
}

bool ResolveWriteTarget(const std::string& fileName, bool followLinks, std::string& target, SystemError& error) {
    target = fileName;
    if (!followLinks) return true;
    const std::wstring name = WideFromUtf8(fileName);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    const HANDLE handle = OpenForAttributes(name);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastSystemError();
        return false;
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    if (length >= resolved.size()) {
        resolved.resize(length);
        length = GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    }
    error = LastSystemError();
    CloseHandle(handle);
    if (length == 0 || length >= resolved.size()) return false;
    resolved.resize(length);
    target = Utf8FromWide(resolved);
    return true;
}

std::uint32_t ReplacementMode(const std::string& target) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return attributes & kKeptAttributes;
    }
    return FILE_ATTRIBUTE_ARCHIVE;
}

// Windows names a file by its volume and index only through an open handle; the tool does not
// open files to order them, so every name counts as one that cannot be told, and maps run in
// the order of the command line.
bool FolderIdentity(const std::string&, FileIdentity&) { return false; }

bool FactsOfEntry(const std::string&, EntryFacts&) { return false; }

std::vector<std::string> NamesInFolder(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(WideFromUtf8(directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    struct Closing {
        HANDLE search;
        ~Closing() { FindClose(search); }
    } closing{search};
    do {
        const std::string name = Utf8FromWide(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    return names;
}

bool IsFolder(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace pelmory
