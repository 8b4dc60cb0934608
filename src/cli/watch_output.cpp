#include "watch_output.hpp"

#include "batch/folder_follow.hpp"
#include "process/stop_signals.hpp"

#include <cstdio>

namespace {

void printLine(const FollowEvent& event)
{
    const char* source = event.source.c_str();
    switch (event.kind) {
    case FollowEvent::Kind::Following:
        std::fflush(stdout);
        std::fprintf(stderr, "orvantis-kelmrane-convert: watching %s; Ctrl+C stops\n", source);
        return;
    case FollowEvent::Kind::Converted:
        std::printf("%s -> %s\n", source, event.target.c_str());
        break;
    case FollowEvent::Kind::Failed:
        std::printf("%s: %s\n", source, event.text.c_str());
        break;
    case FollowEvent::Kind::TargetTaken:
        std::printf("%s: not converted: %s is the target of %s\n", source, event.target.c_str(), event.text.c_str());
        break;
    case FollowEvent::Kind::SourceDeleted:
        std::printf("%s: deleted; its target %s is left as it was\n", source, event.target.c_str());
        break;
    case FollowEvent::Kind::Problem:
        std::fflush(stdout);
        std::fprintf(stderr, "orvantis-kelmrane-convert: %s\n", event.text.c_str());
        return;
    }
    std::fflush(stdout);
}

}  // namespace

int runWatch(const ConvertRequest& request)
{
    watchStopSignals();
    FollowRequest follow;
    follow.batch = request;
    follow.folder = request.sourceFolder;
    follow.outDir = request.outDir;
    follow.extension = request.extension;
    follow.byContent = request.byContent;
    const FollowResult result = followFolder(
        follow, [] { return stopSignalReceived() != 0; }, printLine);
    std::fflush(stdout);
    const char* folder = request.sourceFolder.c_str();
    switch (result.end) {
    case FollowEnd::Stopped:
        std::fprintf(stderr, "orvantis-kelmrane-convert: stopped by a signal; nothing half written is left\n");
        endByStopSignal(stopSignalReceived());
    case FollowEnd::CannotWatch:
        std::fprintf(stderr, "orvantis-kelmrane-convert: cannot watch %s: %s\n", folder, result.text.c_str());
        return 1;
    case FollowEnd::FolderGone:
        std::fprintf(stderr, "orvantis-kelmrane-convert: %s was removed or moved away; the watch ends\n", folder);
        return 1;
    case FollowEnd::Clash:
        std::fprintf(stderr, "orvantis-kelmrane-convert: nothing converted: %s\n", result.text.c_str());
        return 2;
    }
    return 1;
}
