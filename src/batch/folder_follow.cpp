#include "folder_follow.hpp"

#include "batch_listing.hpp"
#include "batch_targets.hpp"
#include "file_checks.hpp"
#include "folder_watch.hpp"
#include "hidden_file.hpp"
#include "path_key.hpp"
#include "datafiles/source_media.hpp"
#include "datafiles/target_file.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettle = std::chrono::milliseconds(kSettleMilliseconds);
// A file opened and written but not yet closed: its writer may still be working on it.
constexpr auto kStillWriting = std::chrono::milliseconds(1000);
// How often a running conversion looks at the stop request.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);
// Files saved together (a folder's files touched at once, a tool writing many) settle within a few
// milliseconds of one another: waiting this much longer for the rest converts them as one batch on
// every core, rather than as a small first group whose last file leaves the others idle.
constexpr auto kGroupWait = std::chrono::milliseconds(20);

using Pending = std::map<std::string, Clock::time_point>;  // path -> when it will have been still long enough

// When the next group is settled: the earliest file's settle time, or the last of those that
// settle within kGroupWait of it.
Clock::time_point groupSettled(const Pending& pending)
{
    Clock::time_point earliest = Clock::time_point::max();
    for (const auto& [path, due] : pending)
        earliest = std::min(earliest, due);
    Clock::time_point settled = earliest;
    for (const auto& [path, due] : pending)
        if (due <= earliest + kGroupWait)
            settled = std::max(settled, due);
    return settled;
}

// By the paths' parts, so that Windows' backslashes and forward slashes both separate them.
bool isSameOrInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

using Report = std::function<void(const FollowEvent&)>;

class FolderConverter {
public:
    FolderConverter(const FollowRequest& request, const std::function<bool()>& stopRequested, const Report& report)
        : request_(request)
        , stopRequested_(stopRequested)
        , report_(report)
        , root_(fileSystemPath(request.folder).lexically_normal())
    {
    }

    // What path converts to, when it is a source of this watch as a listing would take it.
    std::optional<Conversion> conversionFor(const std::string& path) const
    {
        if (!takesName(path))
            return std::nullopt;
        std::error_code error;
        if (!fs::is_regular_file(fileSystemPath(path), error))
            return std::nullopt;
        MediaKind kind = MediaKind::Image;
        if (request_.batch.direction == Direction::Encrypt) {
            const SourceMedia media = sniffSourceMedia(path);
            if (media == SourceMedia::Unknown)
                return std::nullopt;
            kind = media == SourceMedia::Image ? MediaKind::Image : MediaKind::Audio;
        }
        return conversionOf(path, kind);
    }

    // The same for many paths at once: a group of saves, or a folder copied in, is looked at on
    // several threads rather than one file after another.
    std::vector<std::optional<Conversion>> conversionsFor(const std::vector<std::string>& paths) const
    {
        std::vector<std::optional<Conversion>> conversions(paths.size());
        checkEachFile(paths.size(), [&](std::size_t i) { conversions[i] = conversionFor(paths[i]); });
        return conversions;
    }

    // Every source under folder; only those whose target is missing or older when staleOnly.
    // The listing has told each file's kind already.
    std::vector<Conversion> sourcesUnder(const std::string& folder, bool staleOnly) const
    {
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> seen{0};
        const BatchListing listing = listBatch(
            {folder}, request_.batch.direction == Direction::Encrypt ? ListingKinds::MediaFiles : ListingKinds::DataFiles,
            stop, seen);
        std::vector<Conversion> conversions;
        for (const ListedFile& file : listing.files) {
            if (!takesName(file.path))
                continue;
            Conversion conversion = conversionOf(file.path, file.kind);
            if (!staleOnly || isStale(conversion))
                conversions.push_back(std::move(conversion));
        }
        return conversions;
    }

    // Runs the conversions, up to the request's jobs at once, an event for each; a stop request
    // cancels the running ones, which then tell nothing.
    void convert(const std::vector<Conversion>& candidates)
    {
        std::vector<Conversion> conversions;
        for (const Conversion& conversion : candidates) {
            if (const std::string owner = ownerOf(conversion); !owner.empty()) {
                report_({FollowEvent::Kind::TargetTaken, conversion.source, conversion.target, owner});
                continue;
            }
            remember({conversion});
            conversions.push_back(conversion);
        }
        if (conversions.empty())
            return;
        // A subfolder's targets go in the same subfolder of the target folder.
        if (!request_.outDir.empty())
            for (const Conversion& conversion : conversions) {
                std::error_code error;
                fs::create_directories(fileSystemPath(conversion.target).parent_path(), error);
            }
        BatchRequest batch = request_.batch;
        batch.conversions = conversions;
        BatchProgress progress(batchWorkers(batch));
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread stopWatcher([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!done) {
                if (stopRequested_())
                    progress.cancel();
                ended.wait_for(lock, kCancelCheck);
            }
        });
        runBatch(batch, progress, [&](std::size_t index, const FileResult& result) {
            const Conversion& conversion = batch.conversions[index];
            if (result.cancelled && progress.cancelRequested())
                return;
            if (result.ok)
                report_({FollowEvent::Kind::Converted, conversion.source, conversion.target, {}});
            else
                report_({FollowEvent::Kind::Failed, conversion.source, conversion.target, result.message});
        });
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        }
        stopWatcher.join();
    }

    // A source gone, or a folder gone with the sources in it: their targets stay, and an event
    // for each says so.
    void noteGone(const std::string& path)
    {
        const fs::path gone = fileSystemPath(path);
        for (auto known = targets_.begin(); known != targets_.end();) {
            const std::string& source = known->first;
            std::error_code error;
            if (!isSameOrInside(fileSystemPath(source), gone) || fs::exists(fileSystemPath(source), error)) {
                ++known;
                continue;
            }
            report_({FollowEvent::Kind::SourceDeleted, source, known->second, {}});
            owners_.erase(pathKey(fileSystemPath(known->second)));
            known = targets_.erase(known);
        }
    }

    void remember(const std::vector<Conversion>& conversions)
    {
        for (const Conversion& conversion : conversions) {
            targets_[conversion.source] = conversion.target;
            owners_[pathKey(fileSystemPath(conversion.target))] = conversion.source;
        }
    }

private:
    // Whether a file of this name under root is one a listing would take, before its content is
    // looked at.
    bool takesName(const std::string& path) const
    {
        const fs::path relative = fileSystemPath(path).lexically_normal().lexically_relative(root_);
        if (relative.empty() || *relative.begin() == "..")
            return false;
        fs::path walked = root_;
        for (const fs::path& part : relative) {
            walked /= part;
            const std::string name = part.u8string();
            if (name.empty() || isHiddenFile(walked) || !isValidUtf8(name))
                return false;
        }
        const std::string extension = lowered(extensionAsSfmlSeesIt(path));
        // Targets written beside their sources, and their temporary files, are never sources.
        if (request_.outDir.empty() && extension == "." + lowered(request_.extension))
            return false;
        return request_.batch.direction == Direction::Encrypt || extension == ".dat";
    }

    Conversion conversionOf(const std::string& path, MediaKind kind) const
    {
        const fs::path relative = fileSystemPath(path).lexically_normal().lexically_relative(root_);
        BatchListing listing;
        listing.files.push_back({path, relative.parent_path().generic_u8string(), kind});
        const MediaKind* kindForAll = request_.byContent ? nullptr : &request_.batch.kind;
        return listingConversions(listing, request_.outDir, request_.extension, request_.extension, kindForAll).front();
    }

    // Another source still there that writes this conversion's target (a.png and a.jpg both
    // making a.dat): converting would lose one of them without a word.
    std::string ownerOf(const Conversion& conversion) const
    {
        const auto owner = owners_.find(pathKey(fileSystemPath(conversion.target)));
        if (owner == owners_.end() || owner->second == conversion.source)
            return {};
        std::error_code error;
        return fs::exists(fileSystemPath(owner->second), error) ? owner->second : std::string();
    }

    static bool isStale(const Conversion& conversion)
    {
        std::error_code sourceError, targetError;
        const auto source = fs::last_write_time(fileSystemPath(conversion.source), sourceError);
        const auto target = fs::last_write_time(fileSystemPath(conversion.target), targetError);
        return sourceError || targetError || target < source;
    }

    const FollowRequest& request_;
    const std::function<bool()>& stopRequested_;
    const Report& report_;
    fs::path root_;
    std::map<std::string, std::string> targets_;  // each source seen -> its target
    std::map<fs::path::string_type, std::string> owners_;  // and back, by pathKey
};

}  // namespace

FollowResult followFolder(const FollowRequest& request, const std::function<bool()>& stopRequested,
                          const Report& report)
{
    const std::string& folder = request.folder;
    std::string error;
    if (!request.outDir.empty()) {
        std::error_code created;
        fs::create_directories(fileSystemPath(request.outDir), created);
    }
    // Watched before the first pass, so a save during it is not missed.
    FolderWatchHandle watch = startFolderWatch(folder, request.outDir, error);
    if (!watch)
        return {FollowEnd::CannotWatch, error};
    FolderConverter converter(request, stopRequested, report);
    const std::vector<Conversion> everything = converter.sourcesUnder(folder, false);
    if (const std::string clash = findClash(everything); !clash.empty())
        return {FollowEnd::Clash, clash};
    converter.remember(everything);
    converter.convert(converter.sourcesUnder(folder, true));
    if (stopRequested())
        return {FollowEnd::Stopped, {}};
    report({FollowEvent::Kind::Following, folder, {}, {}});

    Pending pending;
    for (;;) {
        if (stopRequested())
            return {FollowEnd::Stopped, {}};
        int timeoutMs = request.stopLatencyMs;
        if (!pending.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(groupSettled(pending) - Clock::now()).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left + 1, 0, request.stopLatencyMs));
        }
        const std::vector<FolderChange> changes = waitForFolderChanges(*watch, timeoutMs);
        const Clock::time_point now = Clock::now();
        std::error_code statError;
        bool rootGone = !fs::is_directory(fileSystemPath(folder), statError);
        for (const FolderChange& change : changes) {
            switch (change.kind) {
            case FolderChange::Kind::Written:
            case FolderChange::Kind::Removed:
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
                report({FollowEvent::Kind::Problem, {}, {}, change.path});
                break;
            }
        }
        if (rootGone)
            return {FollowEnd::FolderGone, {}};
        if (pending.empty() || groupSettled(pending) > now)
            continue;
        std::vector<std::string> settled;
        for (auto entry = pending.begin(); entry != pending.end();) {
            if (entry->second > now) {
                ++entry;
                continue;
            }
            if (isHeldForWriting(entry->first)) {
                entry->second = now + kSettle;
                ++entry;
                continue;
            }
            settled.push_back(entry->first);
            entry = pending.erase(entry);
        }
        std::vector<std::optional<Conversion>> conversions = converter.conversionsFor(settled);
        std::vector<Conversion> ready;
        for (std::size_t i = 0; i < settled.size(); ++i) {
            if (conversions[i])
                ready.push_back(std::move(*conversions[i]));
            else if (std::error_code gone; !fs::exists(fileSystemPath(settled[i]), gone))
                converter.noteGone(settled[i]);
        }
        converter.convert(ready);
    }
}
