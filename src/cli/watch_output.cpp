/*
 * Keeps a folder's conversions current. A first pass converts every source whose target is missing
 * or older; then a loop waits for folder changes and converts each changed path once it has been
 * still long enough. runWatch owns the loop and a pending map from path to due time.
 * FolderConverter decides what a path converts to, remembers each source's target and each
 * target's source, and runs batches. The watch starts before the first pass, and all sources are
 * remembered before any converts. A stop signal, checked each turn and during each batch, ends the
 * process; otherwise the loop ends only when the root folder goes.
 */
#include "watch_output.hpp"

#include "batch/batch_listing.hpp"
#include "batch/batch_targets.hpp"
#include "batch/folder_watch.hpp"
#include "batch/hidden_file.hpp"
#include "batch/path_key.hpp"
#include "datafiles/source_media.hpp"
#include "datafiles/target_file.hpp"
#include "process/stop_signals.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// How long a path must go without a new change before it converts; each new change pushes its due
// time back by this much.
constexpr auto kSettle = std::chrono::milliseconds(kSettleMilliseconds);
// A file opened and written but not yet closed: its writer may still be working on it.
constexpr auto kStillWriting = std::chrono::milliseconds(1000);
// The longest wait between looks at the stop flag and at the folder itself.
constexpr int kLongestWaitMs = 250;

[[noreturn]] void endStopped(int signal)
{
    // Converted lines are flushed before the message, then endByStopSignal ends the process
    // without returning.
    std::fflush(stdout);
    std::fprintf(stderr, "orvantis-kelmrane-convert: stopped by a signal; nothing half written is left\n");
    endByStopSignal(signal);
}

// By the paths' parts, so that Windows' backslashes and forward slashes both separate them.
bool isSameOrInside(const fs::path& path, const fs::path& folder)
{
    // lexically_relative gives "." for the folder itself, which counts as inside. A path outside
    // starts with "..", and paths with different roots give an empty result, which counts as
    // outside: a/b/c against a gives b/c, while a/x against a/b gives ../x.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

std::string lowered(std::string text)
{
    // ASCII letters only, with no locale, so ".PNG" and ".png" compare equal; every other byte,
    // UTF-8 included, passes unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

class FolderConverter {
public:
    explicit FolderConverter(const ConvertRequest& request)
        : request_(request)
        , root_(fileSystemPath(request.sourceFolder).lexically_normal())
    {
    }

    // What path converts to, when it is a source of this watch as a listing would take it.
    std::optional<Conversion> conversionFor(const std::string& path) const
    {
        // Both paths are normalized first, so "a/./b" and "a/b" name the same source.
        const fs::path relative = fileSystemPath(path).lexically_normal().lexically_relative(root_);
        if (relative.empty() || *relative.begin() == "..")
            return std::nullopt;
        fs::path walked = root_;
        // Every part from the root down is checked, so a file inside a hidden folder is refused
        // too, as is any name that is not valid UTF-8.
        for (const fs::path& part : relative) {
            walked /= part;
            const std::string name = part.u8string();
            if (name.empty() || isHiddenFile(walked) || !isValidUtf8(name))
                return std::nullopt;
        }
        const std::string extension = lowered(extensionAsSfmlSeesIt(path));
        const bool encrypt = request_.direction == Direction::Encrypt;
        // Targets written beside their sources, and their temporary files, are never sources.
        if (request_.outDir.empty() && extension == "." + lowered(request_.extension))
            return std::nullopt;
        // Decrypting takes .dat files only.
        if (!encrypt && extension != ".dat")
            return std::nullopt;
        std::error_code error;
        if (!fs::is_regular_file(fileSystemPath(path), error))
            return std::nullopt;
        ListedFile file{path, relative.parent_path().generic_u8string()};
        if (encrypt) {
            // Encrypting goes by content: a file that is neither image nor audio is no source,
            // whatever its extension.
            const SourceMedia media = sniffSourceMedia(path);
            if (media == SourceMedia::Unknown)
                return std::nullopt;
            file.kind = media == SourceMedia::Image ? MediaKind::Image : MediaKind::Audio;
        }
        // A one-file listing goes through the same listingConversions a batch uses, so targets are
        // named as a batch names them. kindForAll is null when byContent is set, so each file's
        // sniffed kind stands; otherwise request.kind applies to all.
        BatchListing listing;
        listing.files.push_back(file);
        const MediaKind* kindForAll = request_.byContent ? nullptr : &request_.kind;
        return listingConversions(listing, request_.outDir, request_.extension, request_.extension, kindForAll).front();
    }

    // Every source under folder; only those whose target is missing or older when staleOnly.
    std::vector<Conversion> sourcesUnder(const std::string& folder, bool staleOnly) const
    {
        // A fresh stop flag and counter that nothing here sets, so the listing always runs to its
        // end.
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> seen{0};
        const BatchListing listing =
            listBatch({folder}, request_.direction == Direction::Encrypt ? ListingKinds::MediaFiles : ListingKinds::DataFiles,
                      stop, seen);
        std::vector<Conversion> conversions;
        for (const ListedFile& file : listing.files) {
            // Each listed file is filtered again through conversionFor, so a first pass and a
            // later change follow one rule.
            std::optional<Conversion> conversion = conversionFor(file.path);
            if (conversion && (!staleOnly || isStale(*conversion)))
                conversions.push_back(std::move(*conversion));
        }
        return conversions;
    }

    // Runs the conversions, up to request.jobs at once, a line for each; a stop signal cancels
    // them and ends the process.
    void convert(const std::vector<Conversion>& candidates)
    {
        // A source whose target another existing source already owns is reported and skipped. Each
        // accepted one is remembered at once, so a second source for the same target later in this
        // same batch is refused too.
        std::vector<Conversion> conversions;
        for (const Conversion& conversion : candidates) {
            if (const std::string owner = ownerOf(conversion); !owner.empty()) {
                std::printf("%s: not converted: %s is the target of %s\n", conversion.source.c_str(),
                            conversion.target.c_str(), owner.c_str());
                continue;
            }
            remember({conversion});
            conversions.push_back(conversion);
        }
        std::fflush(stdout);
        if (conversions.empty())
            return;
        // A subfolder's targets go in the same subfolder of the target folder.
        if (!request_.outDir.empty())
            for (const Conversion& conversion : conversions) {
                std::error_code error;
                fs::create_directories(fileSystemPath(conversion.target).parent_path(), error);
            }
        // Copies only the BatchRequest part of the request, then replaces its conversions with the
        // accepted ones.
        BatchRequest batch = request_;
        batch.conversions = conversions;
        BatchProgress progress(batchWorkers(batch));
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        // runBatch blocks this thread, so a helper polls the stop flag every 50 ms and cancels the
        // batch. Setting done under the mutex and notifying ends the helper as soon as the batch
        // returns.
        std::thread stopWatcher([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!done) {
                if (stopSignalReceived())
                    progress.cancel();
                ended.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
        runBatch(batch, progress, [&](std::size_t index, const FileResult& result) {
            const Conversion& conversion = batch.conversions[index];
            // A conversion cancelled by a stop signal prints nothing; the stop message that
            // follows covers them all.
            if (result.cancelled && stopSignalReceived())
                return;
            if (result.ok)
                std::printf("%s -> %s\n", conversion.source.c_str(), conversion.target.c_str());
            else
                std::printf("%s: %s\n", conversion.source.c_str(), result.message.c_str());
            std::fflush(stdout);
        });
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        }
        stopWatcher.join();
        // The helper is joined before the process can end, so no thread is left holding these
        // locals.
        if (const int signal = stopSignalReceived())
            endStopped(signal);
    }

    // A source gone, or a folder gone with the sources in it: their targets stay, and a line
    // for each says so.
    void noteGone(const std::string& path)
    {
        // gone may be a file or a folder. Every remembered source equal to it or under it that no
        // longer exists is reported and dropped from both maps, so another source may take its
        // target. A source there that exists again stays.
        const fs::path gone = fileSystemPath(path);
        for (auto known = targets_.begin(); known != targets_.end();) {
            const std::string& source = known->first;
            std::error_code error;
            if (!isSameOrInside(fileSystemPath(source), gone) || fs::exists(fileSystemPath(source), error)) {
                ++known;
                continue;
            }
            std::printf("%s: deleted; its target %s is left as it was\n", source.c_str(), known->second.c_str());
            owners_.erase(pathKey(fileSystemPath(known->second)));
            known = targets_.erase(known);
        }
        std::fflush(stdout);
    }

    void remember(const std::vector<Conversion>& conversions)
    {
        // Later calls overwrite: a source gets its newest target, and a target's owner becomes the
        // latest source to claim it.
        for (const Conversion& conversion : conversions) {
            targets_[conversion.source] = conversion.target;
            owners_[pathKey(fileSystemPath(conversion.target))] = conversion.source;
        }
    }

private:
    // Another source still there that writes this conversion's target (a.png and a.jpg both
    // making a.dat): converting would lose one of them without a word.
    std::string ownerOf(const Conversion& conversion) const
    {
        const auto owner = owners_.find(pathKey(fileSystemPath(conversion.target)));
        // No owner, or this same source, means no conflict.
        if (owner == owners_.end() || owner->second == conversion.source)
            return {};
        std::error_code error;
        // An owner gone from disk counts as no owner, so once a.png is deleted, a.jpg may take
        // a.dat before noteGone has run.
        return fs::exists(fileSystemPath(owner->second), error) ? owner->second : std::string();
    }

    static bool isStale(const Conversion& conversion)
    {
        std::error_code sourceError, targetError;
        const auto source = fs::last_write_time(fileSystemPath(conversion.source), sourceError);
        const auto target = fs::last_write_time(fileSystemPath(conversion.target), targetError);
        // An error reading either time, including a missing target, counts as stale; equal times
        // count as current.
        return sourceError || targetError || target < source;
    }

    const ConvertRequest& request_;
    fs::path root_;
    std::map<std::string, std::string> targets_;  // each source seen -> its target
    // Keyed by pathKey of the target, so two spellings that pathKey maps alike count as one
    // target.
    std::map<fs::path::string_type, std::string> owners_;  // and back, by pathKey
};

}  // namespace

int runWatch(const ConvertRequest& request)
{
    watchStopSignals();
    const std::string& folder = request.sourceFolder;
    std::string error;
    std::string skipped;
    if (!request.outDir.empty()) {
        std::error_code created;
        // Any outDir is created up front, and startFolderWatch receives it as skipped.
        fs::create_directories(fileSystemPath(request.outDir), created);
        skipped = request.outDir;
    }
    // Watched before the first pass, so a save during it is not missed.
    FolderWatchHandle watch = startFolderWatch(folder, skipped, error);
    if (!watch) {
        std::fprintf(stderr, "orvantis-kelmrane-convert: cannot watch %s: %s\n", folder.c_str(), error.c_str());
        return 1;
    }
    FolderConverter converter(request);
    const std::vector<Conversion> everything = converter.sourcesUnder(folder, false);
    // Every source, stale or not, is checked for clashes first, so one clash ends the watch with
    // status 2 before anything converts.
    if (const std::string clash = findClash(everything); !clash.empty()) {
        std::fprintf(stderr, "orvantis-kelmrane-convert: nothing converted: %s\n", clash.c_str());
        return 2;
    }
    // All sources are remembered first, so ownership is known even for targets that are current
    // and need no conversion.
    converter.remember(everything);
    converter.convert(converter.sourcesUnder(folder, true));
    std::fprintf(stderr, "orvantis-kelmrane-convert: watching %s; Ctrl+C stops\n", folder.c_str());

    std::map<std::string, Clock::time_point> pending;  // path -> when it will have been still long enough
    for (;;) {
        if (const int signal = stopSignalReceived())
            endStopped(signal);
        int timeoutMs = kLongestWaitMs;
        if (!pending.empty()) {
            // The wait lasts until the earliest due path, and never longer than 250 ms, so a stop
            // or a vanished root is noticed within that time. A due time 120.6 ms away truncates
            // to 120 and waits 121; one already past gives 0, a poll.
            Clock::time_point earliest = pending.begin()->second;
            for (const auto& [path, due] : pending)
                earliest = std::min(earliest, due);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left + 1, 0, kLongestWaitMs));
        }
        const std::vector<FolderChange> changes = waitForFolderChanges(*watch, timeoutMs);
        const Clock::time_point now = Clock::now();
        std::error_code statError;
        // The root is checked on every turn, not only when the watch reports RootGone.
        bool rootGone = !fs::is_directory(fileSystemPath(folder), statError);
        for (const FolderChange& change : changes) {
            switch (change.kind) {
            case FolderChange::Kind::Written:
            case FolderChange::Kind::Removed:
                // A path that is still being written waits the longer kStillWriting.
                pending[change.path] = now + kSettle;
                break;
            case FolderChange::Kind::Writing:
                pending[change.path] = now + kStillWriting;
                break;
            case FolderChange::Kind::FolderAdded:
            case FolderChange::Kind::Missed:
                // Files written before their folder was watched, or changes the system dropped.
                for (const Conversion& conversion :
                     converter.sourcesUnder(change.kind == FolderChange::Kind::Missed ? folder : change.path,
                                            change.kind == FolderChange::Kind::Missed))
                    pending.emplace(conversion.source, now + kSettle);
                break;
            case FolderChange::Kind::RootGone:
                rootGone = true;
                break;
            case FolderChange::Kind::Problem:
                // For a Problem, the path field holds the message to print.
                std::fprintf(stderr, "orvantis-kelmrane-convert: %s\n", change.path.c_str());
                break;
            }
        }
        if (rootGone) {
            std::fflush(stdout);
            std::fprintf(stderr, "orvantis-kelmrane-convert: %s was removed or moved away; the watch ends\n",
                         folder.c_str());
            return 1;
        }
        std::vector<Conversion> ready;
        for (auto entry = pending.begin(); entry != pending.end();) {
            if (entry->second > now) {
                ++entry;
                continue;
            }
            // A path still held for writing is put off by another settle period and stays pending.
            if (isHeldForWriting(entry->first)) {
                entry->second = now + kSettle;
                ++entry;
                continue;
            }
            // A path that is still a source converts. One that is no source and no longer exists
            // is reported gone. A path that exists but is no source is simply dropped.
            if (std::optional<Conversion> conversion = converter.conversionFor(entry->first))
                ready.push_back(std::move(*conversion));
            else if (std::error_code gone; !fs::exists(fileSystemPath(entry->first), gone))
                converter.noteGone(entry->first);
            entry = pending.erase(entry);
        }
        // All paths due this turn convert as one batch; an empty list returns at once.
        converter.convert(ready);
    }
}
