#pragma once
// A folder's targets kept in step with its sources: first every source whose target is missing
// or older is converted, then each source saved there once it has been still for a moment, until
// whoever runs it asks it to stop. The command line's watch and the window's "Keep converting on
// change" both run it; each tells what happened in its own words.

#include "batch.hpp"

#include <functional>
#include <string>

struct FollowRequest {
    BatchRequest batch;      // direction, kind, jobs and image options; its conversions unused
    std::string folder;      // followed with its subfolders
    std::string outDir;      // created if missing; empty: each target beside its source
    std::string extension;   // of the targets, without the dot
    bool byContent = false;  // Encrypt: each file's kind told by its content, not batch.kind
    // The longest wait between looks at the stop request and at the folder itself.
    int stopLatencyMs = 250;
};

struct FollowEvent {
    enum class Kind {
        Following,      // the first pass is done: from now on only saves are converted
        Converted,      // source -> target written whole
        Failed,         // text: the reason, in the words the command line prints
        TargetTaken,    // not converted: text is the other source that writes this target
        SourceDeleted,  // its target is left as it was
        Problem,        // text: a folder that could not be followed, and why
    };
    Kind kind = Kind::Converted;
    std::string source;
    std::string target;
    std::string text;
};

enum class FollowEnd {
    Stopped,      // stop requested: what was being written is removed, the rest stays
    CannotWatch,  // text says why; nothing converted
    FolderGone,   // the folder was removed or moved away
    Clash,        // two sources would write one target (text); nothing converted
};

struct FollowResult {
    FollowEnd end = FollowEnd::Stopped;
    std::string text;
};

// How long a file must be still before it is converted: an editor's save in several writes, or
// written under another name and renamed over, is one change.
constexpr int kSettleMilliseconds = 100;

// Runs until stopRequested() (looked at between waits and while converting) or the folder goes.
// report is called one event at a time, from this thread or a batch worker.
FollowResult followFolder(const FollowRequest& request, const std::function<bool()>& stopRequested,
                          const std::function<void(const FollowEvent&)>& report);
