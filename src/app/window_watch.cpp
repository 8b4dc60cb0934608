/*
 * WindowWatch runs followFolder on its own thread and turns each FollowEvent into a bottom-line
 * message and a per-source failure map, all kept under mutex_. The worker raises news_, and the UI
 * thread polls it with takeNews before reading takeLine, failures and endLine. When the follow
 * returns, endText gives the reason unless the watch was stopped, and ended_ then news_ are set.
 * The destructor sets stop_, which followFolder polls, and joins the worker.
 */
#include "window_watch.hpp"

#include "trace_lines.hpp"
#include "datafiles/target_file.hpp"

#include <ctime>
#include <exception>

namespace {

std::string fileName(const std::string& path)
{
    return fileSystemPath(path).filename().u8string();
}

// Stopped is the end the destructor asks for, so it yields an empty line and no end line is
// recorded; each other end gets one sentence.
std::string endText(const FollowRequest& request, const FollowResult& result)
{
    switch (result.end) {
    case FollowEnd::Stopped:
        break;
    case FollowEnd::CannotWatch:
        return "Not kept converting: " + request.folder + " cannot be watched: " + result.text;
    case FollowEnd::FolderGone:
        return request.folder + " was removed or moved away; the watch ends";
    case FollowEnd::Clash:
        return "Nothing converted: " + result.text;
    }
    return {};
}

}  // namespace

std::string clockTime()
{
    // std::localtime shares one result among all its callers.
    static std::mutex clockMutex;
    const std::lock_guard<std::mutex> lock(clockMutex);
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[16];
    // The "--:--:--" placeholder is returned when the local time cannot be had or does not fit the
    // buffer.
    if (local == nullptr || std::strftime(text, sizeof text, "%H:%M:%S", local) == 0)
        return "--:--:--";
    return text;
}

WindowWatch::WindowWatch(FollowRequest request)
    : request_(std::move(request))
    , worker_([this] {
        FollowResult result;
        // A watch that throws (no memory for its lists) ends as one whose folder cannot be watched.
        try {
            result = followFolder(
                request_, [this] { return stop_.load(std::memory_order_relaxed); },
                [this](const FollowEvent& event) { take(event); });
        } catch (const std::exception& error) {
            result = {FollowEnd::CannotWatch, error.what()};
        }
        // endLine_ is written under the mutex before ended_ is released, so a reader that sees
        // ended() already finds the line.
        const std::string line = endText(request_, result);
        if (!line.empty()) {
            traceLine("watch ended: %s", line.c_str());
            std::lock_guard<std::mutex> lock(mutex_);
            endLine_ = line;
        }
        // ended_ is set before news_, so the frame that news wakes sees the watch as ended.
        ended_.store(true, std::memory_order_release);
        news_.store(true, std::memory_order_release);
    })
{
}

WindowWatch::~WindowWatch()
{
    // stop_ is read only by the callback followFolder polls, so join can wait until followFolder
    // next checks it.
    stop_.store(true, std::memory_order_relaxed);
    worker_.join();
}

// Called on the worker thread from followFolder's event callback. Following is only traced and
// raises no news; Converted and SourceDeleted drop the source's failure, and Failed and
// TargetTaken replace its reason.
void WindowWatch::take(const FollowEvent& event)
{
    const std::string name = fileName(event.source);
    switch (event.kind) {
    case FollowEvent::Kind::Following:
        traceLine("watch following: %s", event.source.c_str());
        return;
    case FollowEvent::Kind::Converted: {
        traceLine("watch converted: %s -> %s", event.source.c_str(), event.target.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failures_.erase(event.source);
        }
        tell(name + " converted at " + clockTime());
        return;
    }
    case FollowEvent::Kind::Failed:
    case FollowEvent::Kind::TargetTaken: {
        const std::string reason = event.kind == FollowEvent::Kind::Failed
                                       ? event.text
                                       : "not converted: " + event.target + " is the target of " + event.text;
        traceLine("watch failed: %s: %s", event.source.c_str(), reason.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failures_[event.source] = reason;
        }
        tell(name + " failed at " + clockTime());
        return;
    }
    case FollowEvent::Kind::SourceDeleted:
        traceLine("watch deleted: %s", event.source.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failures_.erase(event.source);
        }
        tell(name + " deleted; its target " + fileName(event.target) + " is left as it was");
        return;
    case FollowEvent::Kind::Problem:
        traceLine("watch problem: %s", event.text.c_str());
        tell(event.text);
        return;
    }
}

void WindowWatch::tell(std::string line)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the latest line is kept, so a second tell before takeLine overwrites the first.
        line_ = std::move(line);
    }
    news_.store(true, std::memory_order_release);
}

std::optional<std::string> WindowWatch::takeLine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Moving from the optional leaves it engaged with an empty string, so reset is what makes the
    // next call return nothing until tell runs again.
    std::optional<std::string> line = std::move(line_);
    line_.reset();
    return line;
}

std::map<std::string, std::string> WindowWatch::failures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy is returned so the UI can walk it without holding the lock while the worker keeps
    // updating.
    return failures_;
}

std::string WindowWatch::endLine() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return endLine_;
}
