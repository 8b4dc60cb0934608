/*
 * Reports changes under a folder tree on Windows through one overlapped ReadDirectoryChangesW on
 * the root, with subfolders included. FolderWatch keeps one read outstanding: startFolderWatch
 * issues the first, and waitForFolderChanges waits on its event. It then parses the filled buffer
 * into FolderChange records, leaving out hidden and skipped paths, and issues the next read. A
 * completed read with no bytes is reported as Missed, and a read that fails or cannot be restarted
 * is reported as RootGone.
 */
#include "folder_watch.hpp"

#include "datafiles/target_file.hpp"
#include "hidden_file.hpp"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// File and folder name changes cover creates, deletes and renames; last write and size catch
// writes to an existing file.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// Tests each step of the path from root down, so anything inside a hidden folder is left out with
// it. For example, "a\.cache\x" stops at ".cache".
bool isHiddenOrSkipped(const fs::path& relative, const fs::path& root, const std::string& skipped)
{
    fs::path walked = root;
    for (const fs::path& part : relative) {
        walked /= part;
        if (isHiddenFile(walked))
            return true;
    }
    // By now walked is the full path, which is compared to skipped after both are normalised.
    return !skipped.empty() && walked.lexically_normal() == fileSystemPath(skipped).lexically_normal();
}

}  // namespace

// One handle on the root folder watches the whole tree: new subfolders are followed at once.
struct FolderWatch {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped = {};
    // FILE_NOTIFY_INFORMATION records start on DWORD boundaries, so the buffer must be aligned to
    // match.
    alignas(DWORD) BYTE buffer[64 * 1024];
    fs::path root;
    std::string skipped;
    // True while a read is outstanding. A failed restart leaves it false, so the next wait tries
    // again.
    bool reading = false;

    ~FolderWatch()
    {
        if (folder != INVALID_HANDLE_VALUE) {
            // The pending read is cancelled first, so the system stops writing into buffer before
            // this object is freed.
            CancelIoEx(folder, &overlapped);
            CloseHandle(folder);
        }
        if (event)
            CloseHandle(event);
    }

    bool startReading()
    {
        // Cleared for every read so no state from the previous one carries over; only the event is
        // set.
        overlapped = {};
        overlapped.hEvent = event;
        // TRUE includes every subfolder. With no completion routine, completion is signalled
        // through the event.
        reading = ReadDirectoryChangesW(folder, buffer, sizeof buffer, TRUE, kNotifyFilter, nullptr, &overlapped,
                                        nullptr) != 0;
        return reading;
    }
};

void FolderWatchClose::operator()(FolderWatch* watch) const
{
    delete watch;
}

FolderWatchHandle startFolderWatch(const std::string& root, const std::string& skipped, std::string& error)
{
    FolderWatchHandle watch(new FolderWatch);
    watch->root = fileSystemPath(root);
    watch->skipped = skipped;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened as a handle. All three share
    // modes leave others free to write, rename and delete inside it.
    watch->folder = CreateFileW(watch->root.c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // A manual-reset event, reset by waitForFolderChanges after each completed read.
    watch->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watch->folder == INVALID_HANDLE_VALUE || !watch->event || !watch->startReading()) {
        // GetLastError reports whichever of the three steps failed.
        error = root + ": cannot be watched (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    return watch;
}

std::vector<FolderChange> waitForFolderChanges(FolderWatch& watch, int timeoutMs)
{
    std::vector<FolderChange> changes;
    // If the read cannot be restarted, the root is treated as gone.
    if (!watch.reading && !watch.startReading()) {
        changes.push_back({FolderChange::Kind::RootGone, watch.root.u8string()});
        return changes;
    }
    // On a timeout the read stays outstanding for the next call.
    if (WaitForSingleObject(watch.event, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return changes;
    DWORD length = 0;
    // FALSE: the signalled event already says the read finished, so there is nothing to wait for.
    const bool done = GetOverlappedResult(watch.folder, &watch.overlapped, &length, FALSE) != 0;
    watch.reading = false;
    ResetEvent(watch.event);
    std::error_code error;
    // A failed read, or a root that is no longer a folder, ends the watch.
    if (!done || !fs::is_directory(watch.root, error)) {
        changes.push_back({FolderChange::Kind::RootGone, watch.root.u8string()});
        return changes;
    }
    // Zero bytes means the system could not hold all the changes and dropped them.
    if (length == 0) {
        changes.push_back({FolderChange::Kind::Missed, {}});
    } else {
        for (DWORD offset = 0;;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch.buffer + offset);
            // FileNameLength counts bytes, not characters, and the name is not null-terminated. It
            // is relative to root.
            const fs::path relative(std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR)));
            if (!isHiddenOrSkipped(relative, watch.root, watch.skipped)) {
                const fs::path path = watch.root / relative;
                const std::string utf8 = path.u8string();
                if (info->Action == FILE_ACTION_REMOVED || info->Action == FILE_ACTION_RENAMED_OLD_NAME)
                    changes.push_back({FolderChange::Kind::Removed, utf8});
                else if (fs::is_directory(path, error))
                    changes.push_back({info->Action == FILE_ACTION_MODIFIED ? FolderChange::Kind::Written
                                                                            : FolderChange::Kind::FolderAdded,
                                       utf8});
                else
                    changes.push_back({FolderChange::Kind::Written, utf8});
            }
            // A zero offset marks the last record.
            if (info->NextEntryOffset == 0)
                break;
            offset += info->NextEntryOffset;
        }
    }
    // The next read is issued after every parse. If it fails, reading stays false and the next
    // call reports RootGone.
    watch.startReading();
    return changes;
}

bool isHeldForWriting(const std::string& path)
{
    // Reading while denying others write access fails while someone has the file open for
    // writing. The handle lives only for this look, so a writer is refused for no longer.
    const HANDLE file = CreateFileW(fileSystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}
