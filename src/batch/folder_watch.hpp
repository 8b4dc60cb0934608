#pragma once
// What changes under a folder and all its subfolders, as the system tells it (inotify on Linux,
// ReadDirectoryChangesW on Windows). Only names are reported: whoever watches looks at the file
// once it has stopped changing, so a burst of writes to one file is one change to them.

#include <memory>
#include <string>
#include <vector>

struct FolderChange {
    enum class Kind {
        Written,      // closed after writing, renamed to this name, or (Windows) changed at all
        Writing,      // being written: not to be read until a Written for it
        Removed,      // a file or folder deleted or renamed away
        FolderAdded,  // a folder created or moved in: already watched, its files to be looked at
        Missed,       // the system dropped changes: every file to be looked at again
        RootGone,     // the watched folder itself was deleted or moved away
        Problem,      // a folder that could not be watched; path holds the words
    };
    Kind kind = Kind::Written;
    std::string path;  // UTF-8
};

struct FolderWatch;
struct FolderWatchClose {
    void operator()(FolderWatch* watch) const;
};
using FolderWatchHandle = std::unique_ptr<FolderWatch, FolderWatchClose>;

// Watches root and its subfolders, hidden ones and links to folders left out as a listing leaves
// them; skipped (a folder that is not to be watched, such as targets written inside root) too.
// Null, with error saying why, when root cannot be watched.
FolderWatchHandle startFolderWatch(const std::string& root, const std::string& skipped, std::string& error);

// The changes seen within timeoutMs, empty when none came or a signal cut the wait short.
std::vector<FolderChange> waitForFolderChanges(FolderWatch& watch, int timeoutMs);

// True while another program holds path open for writing, where only the file itself can tell:
// Windows sends no change when a writer closes a file, so a save that pauses longer than the
// settle time would be read half written. On Linux the watch's own changes say it (Writing),
// and this is false.
bool isHeldForWriting(const std::string& path);
