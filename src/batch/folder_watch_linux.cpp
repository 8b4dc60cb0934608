/*
 * Turns inotify events into FolderChange records for a whole folder tree on Linux. inotify watches
 * one folder per descriptor, so FolderWatch keeps a map from each watch descriptor to its folder
 * path. addTree fills the map by walking the tree at start and whenever a folder is created or
 * moved in, and removeTree prunes it when a folder is deleted or moved away. waitForFolderChanges
 * polls the non-blocking inotify descriptor, drains every queued event and translates each by its
 * mask, editing the map as it goes.
 */
#include "folder_watch.hpp"

#include "datafiles/target_file.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Close-after-write and moves in mean a file is whole, modify and create mean it is still being
// written, deletes and moves out mean it is gone, and the two SELF events tell when a watched
// folder itself goes. With IN_ONLYDIR and IN_DONT_FOLLOW, a plain file or a symbolic link fails
// with ENOTDIR instead of being watched.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                        IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// Reads the current limit so the message can show it. When the file cannot be read, value stays
// empty and the number is left out: "(fs.inotify.max_user_watches = 8192) is reached" becomes
// "(fs.inotify.max_user_watches) is reached".
std::string watchLimitText()
{
    std::ifstream limit("/proc/sys/fs/inotify/max_user_watches");
    std::string value;
    limit >> value;
    return "the system's limit of watched folders (fs.inotify.max_user_watches" +
           (value.empty() ? std::string() : " = " + value) + ") is reached";
}

}  // namespace

struct FolderWatch {
    int fd = -1;
    int rootWatch = -1;
    std::string skipped;
    // Filled by addTree and shrunk by removeTree and by IN_IGNORED. waitForFolderChanges drops any
    // event whose descriptor is not in this map.
    std::map<int, std::string> folders;  // watch descriptor -> folder path

    ~FolderWatch()
    {
        if (fd >= 0)
            close(fd);
    }

    // Watches folder and every folder under it; each one that cannot be watched is a Problem.
    void addTree(const std::string& folder, std::vector<FolderChange>& changes)
    {
        // Depth first with an explicit stack, so a deep tree does not deepen the call stack.
        std::vector<std::string> pending{folder};
        while (!pending.empty()) {
            const std::string path = std::move(pending.back());
            pending.pop_back();
            // Normalised paths are compared, so "out/" and "out" match. The skipped folder is
            // never watched, and because its children are never pushed, nothing under it is
            // watched either.
            if (!skipped.empty() && fileSystemPath(path).lexically_normal() == fileSystemPath(skipped).lexically_normal())
                continue;
            // inotify returns the existing descriptor when a folder is already watched, so
            // folders[watch] is overwritten rather than duplicated.
            const int watch = inotify_add_watch(fd, path.c_str(), kFolderEvents);
            if (watch < 0) {
                // errno is saved at once, before any later call can change it.
                const int reason = errno;
                if (reason == ENOENT || reason == ENOTDIR)
                    continue;  // gone again, or a link: nothing to follow
                changes.push_back({FolderChange::Kind::Problem,
                                   path + ": not watched: " +
                                       (reason == ENOSPC ? watchLimitText() : std::strerror(reason))});
                continue;
            }
            // The folder is recorded before it is listed, so its events map back even when the
            // listing fails.
            folders[watch] = path;
            std::error_code error;
            // A listing error ends the loop quietly: the folder stays watched, and only its
            // subfolders go unwatched.
            for (fs::directory_iterator entries(fileSystemPath(path), error), end; !error && entries != end;
                 entries.increment(error)) {
                const std::string name = entries->path().filename().u8string();
                // Dot names are left out as a listing leaves out hidden entries, so nothing under
                // a hidden folder is watched.
                if (name.empty() || name.front() == '.')
                    continue;
                std::error_code statError;
                // is_directory follows links, so the symlink test is what keeps linked folders
                // out.
                if (entries->is_directory(statError) && !entries->is_symlink(statError))
                    pending.push_back(entries->path().u8string());
            }
        }
    }

    void removeTree(const std::string& folder)
    {
        // The trailing slash keeps "a/bc" from matching a removal of "a/b".
        const std::string inside = folder + "/";
        for (auto entry = folders.begin(); entry != folders.end();) {
            if (entry->second == folder || entry->second.compare(0, inside.size(), inside) == 0) {
                // The kernel then queues IN_IGNORED for this descriptor. Because the map entry is
                // already gone, waitForFolderChanges skips that event.
                inotify_rm_watch(fd, entry->first);
                entry = folders.erase(entry);
            } else {
                ++entry;
            }
        }
    }
};

void FolderWatchClose::operator()(FolderWatch* watch) const
{
    delete watch;
}

FolderWatchHandle startFolderWatch(const std::string& root, const std::string& skipped, std::string& error)
{
    FolderWatchHandle watch(new FolderWatch);
    watch->skipped = skipped;
    // The descriptor is non-blocking, so once the queue is empty the drain loop's read returns
    // instead of waiting. Close-on-exec keeps the descriptor out of child processes.
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd < 0) {
        error = errno == EMFILE ? "the system's limit of watches (fs.inotify.max_user_instances) is reached"
                                : std::string("cannot watch: ") + std::strerror(errno);
        return nullptr;
    }
    std::vector<FolderChange> problems;
    watch->addTree(root, problems);
    // Root's own descriptor is remembered so its deletion can be told apart from a subfolder's.
    for (const auto& [descriptor, folder] : watch->folders)
        if (folder == root)
            watch->rootWatch = descriptor;
    // Root got no descriptor when it is missing, a file, a link or the skipped folder. The first
    // Problem supplies the words when there is one.
    if (watch->rootWatch < 0) {
        error = problems.empty() ? root + ": not a folder" : problems.front().path;
        return nullptr;
    }
    // At start, any subfolder that cannot be watched fails the whole watch; later failures only
    // arrive as Problem changes.
    if (!problems.empty()) {
        error = problems.front().path;
        return nullptr;
    }
    return watch;
}

std::vector<FolderChange> waitForFolderChanges(FolderWatch& watch, int timeoutMs)
{
    std::vector<FolderChange> changes;
    pollfd ready{watch.fd, POLLIN, 0};
    // A timeout, a signal (poll gives -1 with EINTR) or an error all give an empty result.
    if (poll(&ready, 1, timeoutMs) <= 0)
        return changes;
    // The alignment lets each event header be read in place. 64 KiB holds many events per read.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(watch.fd, buffer, sizeof buffer);
        // Once the queue is drained, read gives -1 with EAGAIN.
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is a header followed by len bytes of null-padded name, so the next
            // record starts right after them.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Queue overflow comes with descriptor -1, so it is tested before the map lookup would
            // drop it.
            if (event->mask & IN_Q_OVERFLOW) {
                changes.push_back({FolderChange::Kind::Missed, {}});
                continue;
            }
            const auto folder = watch.folders.find(event->wd);
            if (folder == watch.folders.end())
                continue;
            // A subfolder's deletion is already reported by its parent's IN_DELETE, so only root's
            // own is passed on.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (event->wd == watch.rootWatch)
                    changes.push_back({FolderChange::Kind::RootGone, folder->second});
                continue;
            }
            // The kernel sends IN_IGNORED once a watch has ended, after deletion or
            // inotify_rm_watch. Descriptor numbers can be reused, so the stale entry is erased.
            if (event->mask & IN_IGNORED) {
                watch.folders.erase(folder);
                continue;
            }
            // Events about the watched folder itself carry no name.
            if (event->len == 0)
                continue;
            const std::string name = event->name;
            if (name.front() == '.')
                continue;
            const std::string path = (fileSystemPath(folder->second) / fileSystemPath(name)).u8string();
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // The new folder is watched before it is reported, so files written into it
                    // afterwards are caught. FolderAdded tells the caller to look at files that
                    // arrived before the watch existed.
                    watch.addTree(path, changes);
                    changes.push_back({FolderChange::Kind::FolderAdded, path});
                } else if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
                    // A folder moved keeps its watches, which would go on naming its old place.
                    watch.removeTree(path);
                    changes.push_back({FolderChange::Kind::Removed, path});
                }
                continue;
            }
            // A file renamed into place, as in a save through a temporary name, is whole at once.
            // A modify or create only means more writes may follow.
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                changes.push_back({FolderChange::Kind::Written, path});
            else if (event->mask & (IN_MODIFY | IN_CREATE))
                changes.push_back({FolderChange::Kind::Writing, path});
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                changes.push_back({FolderChange::Kind::Removed, path});
        }
    }
    return changes;
}

// The Linux watch reports Writing itself, so no open handle needs checking.
bool isHeldForWriting(const std::string&)
{
    return false;
}
