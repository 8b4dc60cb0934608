/*
 * Runs batches of conversions for the window. A listing job walks the dropped paths on its own
 * thread, and takeListing moves its result in. start checks that list and launches a BatchRun,
 * whose worker counts results atomically. drawPopup shows progress, and once the worker has
 * finished, finish turns the counts into the outcome line and failure rows. A dropped folder can
 * be followed by a watch instead; the watch stops whenever its mode or target changes. clear
 * resets the state together, and list calls it before each new listing.
 */
#include "window_batch.hpp"

#include "background_conversion.hpp"
#include "batch/batch_targets.hpp"
#include "progress_popup.hpp"
#include "trace_lines.hpp"
#include "datafiles/target_file.hpp"
#include "panels/panel_window.hpp"
#include "panels/window_layout.hpp"
#include "datafiles/amount_text.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <thread>

// The Write as targets, indexed by imageExtension_ and audioExtension_. Each starts with a dot,
// which callers skip with + 1 where a bare extension is wanted.
const char* const kBatchImageExtensions[7] = {".png", ".bmp", ".tga", ".jpg", ".qoi", ".webp", ".tif"};
const char* const kBatchAudioExtensions[4] = {".wav", ".ogg", ".flac", ".opus"};

namespace {

// The list stands in the preview's place.
const ImVec2 kListSize = kPreviewBox.size;
// The panel flags with mouse-wheel scrolling allowed again, so the list scrolls, and the window is
// not raised or focused over the others.
constexpr ImGuiWindowFlags kListFlags = (kPanelWindowFlags & ~ImGuiWindowFlags_NoScrollWithMouse) |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
// No quality asked for: the format's own (WebP lossless, JPEG 90); 1 to 100 otherwise.
constexpr int kOwnQuality = ImageDataOptions{}.quality;
// Red, for refusals and for failed rows.
const ImVec4 kRefusalColour(1.0f, 0.45f, 0.45f, 1.0f);
// How soon the window's watch sees "Keep converting on change" unticked or the window closing.
constexpr int kWatchStopLatencyMs = 50;

std::string fileName(const std::string& path)
{
    // The last component of the path, as UTF-8.
    return fileSystemPath(path).filename().u8string();
}

std::string listedName(const ListedFile& file)
{
    const std::string name = fileName(file.path);
    // The name shown for a listed file: its file name, prefixed by its folder within the listing
    // when it has one, e.g. "sub/a.png".
    return file.folder.empty() ? name : file.folder + "/" + name;
}

// "38 converted, 2 failed, 1.2 GiB in 4.3 s"
std::string countsLine(std::size_t converted, std::size_t failed, std::uint64_t bytes, float seconds)
{
    char time[32];
    // One decimal place: 4.26 seconds reads " in 4.3 s".
    std::snprintf(time, sizeof time, " in %.1f s", static_cast<double>(seconds));
    return std::to_string(converted) + " converted, " + std::to_string(failed) + " failed, " + byteCountText(bytes) +
           time;
}

unsigned coreCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; one job is used then.
    return cores > 0 ? cores : 1;
}

// Several rows of text in a scrolling child that fills the rest of the window; only the rows
// on screen are laid out, so 100 000 cost what 10 do.
template <typename Row>
void drawRows(const char* id, std::size_t count, const Row& row)
{
    // A long reason scrolls sideways rather than being cut at the window's edge.
    ImGui::BeginChild(id, ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // Each Step yields only the visible index range; the rows must share one height for the
    // clipper to place them.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            row(static_cast<std::size_t>(i));
    ImGui::EndChild();
}

}  // namespace

// The listing starts at once on its own thread. stop_ and seen_ are shared with listBatch, so the
// destructor can stop it and the window can show how many entries have been looked at. finished_
// is set only after listing_ has been written.
BatchListingJob::BatchListingJob(std::vector<std::string> paths, ListingKinds kinds)
    : worker_([this, paths = std::move(paths), kinds] {
        // A listing that throws (no memory for the names) is one that found nothing more.
        try {
            listing_ = listBatch(paths, kinds, stop_, seen_);
        } catch (const std::exception&) {
            listing_.stopped = true;
        }
        finished_.store(true, std::memory_order_release);
    })
{
}

BatchListingJob::~BatchListingJob()
{
    // Asks listBatch to stop, then waits, so the thread never outlives listing_.
    stop_.store(true, std::memory_order_relaxed);
    worker_.join();
}

// sourceBytes holds one size per conversion, indexed by conversion. The worker adds an entry's
// size to sourceBytesDone_ whenever a result arrives, so the bytes-read figure counts failed and
// cancelled files too.
BatchRun::BatchRun(BatchRequest request, std::vector<std::uint64_t> sourceBytes)
    : request_(std::move(request))
    , sourceBytes_(std::move(sourceBytes))
    , sourceBytesTotal_(std::accumulate(sourceBytes_.begin(), sourceBytes_.end(), std::uint64_t{0}))
    , progress_(batchWorkers(request_))
    , worker_([this] {
        // Called with a conversion's index and result. Successes add to converted_ and
        // bytesWritten_. Cancelled ones count as neither converted nor failed. Any other failure
        // is recorded with its reason, plus its image outcome when the conversion was of an image.
        runBatch(request_, progress_, [this](std::size_t index, const FileResult& result) {
            sourceBytesDone_.fetch_add(sourceBytes_[index], std::memory_order_relaxed);
            if (result.ok) {
                converted_.fetch_add(1, std::memory_order_relaxed);
                bytesWritten_.fetch_add(result.report.written.bytes, std::memory_order_relaxed);
                return;
            }
            if (result.cancelled)
                return;
            failedCount_.fetch_add(1, std::memory_order_relaxed);
            failures_.push_back({index, result.message,
                                 isImageConversion(result.report.request.kind)
                                     ? std::optional<ImageOutcome>(result.report.imageOutcome)
                                     : std::nullopt});
        });
        // Workers finish in any order; the list reads in the batch's.
        std::sort(failures_.begin(), failures_.end(),
                  [](const Failure& a, const Failure& b) { return a.conversion < b.conversion; });
        // seconds_ is fixed before finished_ is set, so the outcome line reads the batch's whole
        // time.
        seconds_ = clock_.getElapsedTime().asSeconds();
        finished_.store(true, std::memory_order_release);
    })
{
}

BatchRun::~BatchRun()
{
    // Cancelling first lets the worker stop at its next block, so join does not wait for every
    // file.
    cancel();
    worker_.join();
}

// Starts a new listing after dropping any previous batch, run and watch. Only a single dropped
// directory sets folder_, which is what lets a watch follow it. Panel 0 lists media files; the
// other panel lists data files.
void WindowBatch::list(int panel, std::vector<std::string> paths, std::string fieldText)
{
    clear();
    panel_ = panel;
    fieldText_ = std::move(fieldText);
    std::error_code error;
    // The error_code overload makes a path that cannot be checked count as not a directory,
    // instead of throwing.
    if (paths.size() == 1 && std::filesystem::is_directory(fileSystemPath(paths.front()), error))
        folder_ = paths.front();
    listingJob_ = std::make_unique<BatchListingJob>(std::move(paths),
                                                    panel == 0 ? ListingKinds::MediaFiles : ListingKinds::DataFiles);
}

void WindowBatch::clear()
{
    // Back to no batch: the watch goes first, and panel_ -1 marks no panel.
    watch_.reset();
    keepConverting_ = false;
    watchFailures_.clear();
    run_.reset();
    listingJob_.reset();
    listed_.reset();
    panel_ = -1;
    fieldText_.clear();
    folder_.clear();
    summary_.clear();
    refusal_.clear();
    resultLine_.reset();
    failureRows_.clear();
    popupOpen_ = false;
}

void WindowBatch::takeListing()
{
    // Does nothing until the job has finished, or when there is no job, so it can be called every
    // frame.
    if (!listingJob_ || !listingJob_->finished())
        return;
    // Once taken, the bytes and images are totalled for the summary rows.
    listed_ = std::move(listingJob_->listing());
    listingJob_.reset();
    listedBytes_ = 0;
    listedImages_ = 0;
    for (const ListedFile& file : listed_->files) {
        listedBytes_ += file.bytes;
        // The bool adds 1 for each image.
        listedImages_ += file.kind == MediaKind::Image;
    }
    summary_ = listingSummary(*listed_, panel_ == 0 ? ListingKinds::MediaFiles : ListingKinds::DataFiles);
    traceLine("batch listed: %s", summary_.c_str());
}

std::vector<Conversion> WindowBatch::conversions(int mode, const std::string& targetFolder) const
{
    // Panel 0 writes .dat for every file. The other panel writes the chosen image or audio
    // extension, without its dot, and passes the mode's kind.
    if (panel_ == 0)
        return listingConversions(*listed_, targetFolder, "dat", "dat", nullptr);
    const MediaKind kind = mode == 0 ? MediaKind::Image : MediaKind::Audio;
    return listingConversions(*listed_, targetFolder, kBatchImageExtensions[imageExtension_] + 1,
                              kBatchAudioExtensions[audioExtension_] + 1, &kind);
}

// Returns an outcome only for a refusal, when nothing was started. It returns nullopt when a run
// starts, and also when nothing can start because a run is going or the listing is not yet in.
std::optional<BatchOutcome> WindowBatch::start(int mode, const std::string& targetFolder,
                                               const ImageDataOptions& options)
{
    // The listing may have finished since the last draw.
    takeListing();
    if (running() || !listed_)
        return std::nullopt;
    resultLine_.reset();
    failureRows_.clear();
    auto refuse = [this](std::string why) {
        refusal_ = std::move(why);
        traceLine("batch refused: %s", refusal_.c_str());
        return BatchOutcome{"Nothing converted: " + refusal_, std::nullopt};
    };
    // Refusals are checked in this order: an empty list, clashing targets, then a target folder
    // that cannot be made.
    if (listed_->files.empty())
        return refuse("no file to convert");
    BatchRequest request;
    request.direction = panel_ == 0 ? Direction::Encrypt : Direction::Decrypt;
    request.kind = mode == 0 ? MediaKind::Image : MediaKind::Audio;
    request.jobs = coreCount();
    request.conversions = conversions(mode, targetFolder);
    request.imageOptions = applicableOptions(panel_ == 0, kBatchImageExtensions[imageExtension_], options);
    // An empty string means that no two conversions share a target.
    if (const std::string clash = findClash(request.conversions); !clash.empty())
        return refuse(clash);
    if (!targetFolder.empty()) {
        std::error_code error;
        // error keeps a failure from throwing; is_directory then decides, so a folder that already
        // exists passes.
        std::filesystem::create_directories(fileSystemPath(targetFolder), error);
        if (!std::filesystem::is_directory(fileSystemPath(targetFolder), error))
            return refuse("the target folder " + targetFolder + " cannot be created");
        // Each subfolder of the list gets its place under the target folder before any file is written.
        for (const Conversion& conversion : request.conversions) {
            const std::filesystem::path folder = fileSystemPath(conversion.target).parent_path();
            std::filesystem::create_directories(folder, error);
        }
    }
    refusal_.clear();
    // The sizes follow listed_->files' order, which BatchRun indexes by conversion.
    std::vector<std::uint64_t> sizes;
    sizes.reserve(listed_->files.size());
    for (const ListedFile& file : listed_->files)
        sizes.push_back(file.bytes);
    run_ = std::make_unique<BatchRun>(std::move(request), std::move(sizes));
    return std::nullopt;
}

void WindowBatch::cancel()
{
    if (run_)
        run_->cancel();
}

// Called once the worker has finished. It builds the outcome line, the result box and the failure
// rows, then drops the run. A cancelled batch gets no box. E.g. Cancel with 38 converted and 2
// failed of 50 gives "Cancelled after 40 of 50 files: 38 converted, 2 failed, ...".
BatchOutcome WindowBatch::finish()
{
    const BatchRun& run = *run_;
    const std::size_t total = run.request().conversions.size();
    std::string line = countsLine(run.converted(), run.failed(), run.bytesWritten(), run.seconds());
    BatchOutcome outcome;
    const bool cancelled = run.progress().cancelRequested();
    if (cancelled) {
        outcome.line = "Cancelled after " + std::to_string(run.converted() + run.failed()) + " of " +
                       std::to_string(total) + " files: " + line;
    } else {
        outcome.line = line;
        const bool anyImage = std::any_of(run.request().conversions.begin(), run.request().conversions.end(),
                                          [](const Conversion& c) { return c.kind == MediaKind::Image; });
        // One box for the whole batch, in the words one image conversion uses; sounds show none.
        if (run.failed() == 0 && anyImage)
            outcome.box = imageOutcomeBox(run.request().direction == Direction::Encrypt ? ImageOutcome::DataWritten
                                                                                        : ImageOutcome::ImageWritten);
        else {
            // The box of the list's first image that failed.
            const auto image = std::find_if(run.failures().begin(), run.failures().end(),
                                            [](const BatchRun::Failure& f) { return f.imageOutcome.has_value(); });
            if (image != run.failures().end())
                outcome.box = imageOutcomeBox(*image->imageOutcome);
        }
    }
    for (const BatchRun::Failure& failure : run.failures()) {
        const Conversion& conversion = run.request().conversions[failure.conversion];
        // failure.conversion also indexes listed_->files, so each row uses the file's listed name.
        failureRows_.push_back(listedName(listed_->files[failure.conversion]) + ": " + failure.reason);
        traceLine("batch failed: %s: %s", conversion.source.c_str(), failure.reason.c_str());
    }
    traceLine("batch: %s", outcome.line.c_str());
    resultLine_ = outcome.line;
    // run refers into run_, so nothing of it may be used after this.
    run_.reset();
    return outcome;
}

// Runs each frame while a run exists. A run that finished with no popup showing ends here at once.
// Otherwise the popup shows progress, and when it sees the run finished it closes, so finish
// follows on the next frame.
std::optional<BatchOutcome> WindowBatch::drawPopup()
{
    if (!run_)
        return std::nullopt;
    const BatchRun& run = *run_;
    const bool finished = run.finished();
    if (finished && !popupOpen_)
        return finish();

    const float elapsed = run.elapsedSeconds();
    if (!beginProgressPopup(elapsed, popupOpen_))
        return std::nullopt;
    const std::size_t total = run.request().conversions.size();
    // done counts finished files, and the current file adds its own share. E.g. 3 of 10 done, with
    // the current file half written, gives (3 + 0.5) / 10 = 0.35, capped at 1.
    const std::size_t done = run.progress().finished();
    ImGui::Text("%s %zu files", panel_ == 0 ? "Encrypt" : "Decrypt", total);
    const std::optional<BatchProgress::Current> current = run.progress().current();
    double partial = 0;
    if (current) {
        ImGui::TextUnformatted(fileName(run.request().conversions[current->conversion].source).c_str());
        partial = current->total > 0 ? static_cast<double>(current->done) / static_cast<double>(current->total) : 0;
    } else {
        // A blank row keeps the popup's height while no file is current.
        ImGui::TextUnformatted(" ");
    }
    const float fraction =
        total > 0 ? static_cast<float>(std::min(1.0, (static_cast<double>(done) + partial) / static_cast<double>(total)))
                  : 0.0f;
    const std::string ofAll = std::to_string(done) + " of " + std::to_string(total);
    ImGui::ProgressBar(fraction, ImVec2(-1, 0), ofAll.c_str());
    // As many rows as one conversion's popup, so that Cancel is where it always is.
    const int seconds = static_cast<int>(elapsed);
    // E.g. 125 seconds shows as 2:05.
    ImGui::Text("Elapsed %d:%02d, %s of %s read", seconds / 60, seconds % 60, byteCountText(run.sourceBytesDone()).c_str(),
                byteCountText(run.sourceBytes()).c_str());
    // Once pressed it has done its part: the files being written stop at their next block.
    ImGui::BeginDisabled(run.progress().cancelRequested());
    if (ImGui::Button("Cancel", ImVec2(120, 0)))
        run_->cancel();
    ImGui::EndDisabled();
    if (finished) {
        ImGui::CloseCurrentPopup();
        popupOpen_ = false;
    }
    ImGui::EndPopup();
    return std::nullopt;
}

// Draws the count box, and the list window in the preview's place. While listing it shows how many
// entries were looked at. After a run it shows the run's result line with its failures. Otherwise
// it shows the summary, the options and the list.
void WindowBatch::draw(int mode, const std::string& targetFolder, ImageDataOptions& options)
{
    if (!active())
        return;
    takeListing();
    ImGui::SetNextWindowPos(kBatchCountBox.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(kBatchCountBox.size, ImGuiCond_Always);
    ImGui::Begin("Batch Count", nullptr,
                 kPanelWindowFlags | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (listed_)
        ImGui::Text("%zu %s", listed_->files.size(), listed_->files.size() == 1 ? "file" : "files");
    else
        ImGui::TextUnformatted("listing...");
    ImGui::End();

    ImGui::SetNextWindowPos(kPreviewBox.position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(kListSize, ImGuiCond_Always);
    ImGui::Begin("Batch", nullptr, kListFlags);
    if (!listed_) {
        ImGui::Text("Listing... %zu looked at", listingJob_ ? listingJob_->seen() : std::size_t{0});
        ImGui::End();
        return;
    }
    if (resultLine_) {
        ImGui::TextUnformatted(resultLine_->c_str());
        drawKeepConverting(mode, targetFolder, options);
        drawResultRows();
        ImGui::End();
        return;
    }
    ImGui::TextUnformatted(summary_.c_str());
    const std::uint64_t bytes = listedBytes_;
    const std::size_t images = listedImages_;
    // Every row at a frame's height, so that the options below are in one place on both panels.
    ImGui::AlignTextToFramePadding();
    if (panel_ == 0) {
        // Whatever is not an image is counted as a sound.
        const std::size_t sounds = listed_->files.size() - images;
        ImGui::Text("%zu %s, %zu %s, %s", images, images == 1 ? "image" : "images", sounds, sounds == 1 ? "sound" : "sounds",
                    byteCountText(bytes).c_str());
    } else {
        ImGui::Text("%zu data files, %s", listed_->files.size(), byteCountText(bytes).c_str());
        // At the window's right edge, whatever the text before it: a fixed place to click.
        ImGui::SameLine(kListSize.x - 150);
        ImGui::TextUnformatted("Write as");
        ImGui::SameLine(kListSize.x - 90);
        ImGui::SetNextItemWidth(82);
        // Locked while a run or a watch goes, since they use the extension they started with.
        ImGui::BeginDisabled(running() || watching());
        if (mode == 0)
            ImGui::Combo("##ImageExtension", &imageExtension_, kBatchImageExtensions, 7);
        else
            ImGui::Combo("##AudioExtension", &audioExtension_, kBatchAudioExtensions, 4);
        ImGui::EndDisabled();
    }
    drawImageOptions(mode, options);
    drawKeepConverting(mode, targetFolder, options);
    if (!refusal_.empty())
        ImGui::TextColored(kRefusalColour, "Nothing converted: %s", refusal_.c_str());
    drawListRows();
    ImGui::End();
}

// On panel 0 the options show only when the list holds an image; on the other panel, only in image
// mode. Quality shows only for targets that take it, and its lowest value, kOwnQuality, reads
// "format's own".
void WindowBatch::drawImageOptions(int mode, ImageDataOptions& options)
{
    const bool images = panel_ == 0 ? listedImages_ > 0 : mode == 0;
    if (!images)
        return;
    // A watch converts with the options it was started with.
    ImGui::BeginDisabled(running() || watching());
    ImGui::Checkbox("Flip rows", &options.flipY);
    ImGui::SameLine();
    if (panel_ == 0) {
        ImGui::Checkbox("Premultiply", &options.premultiply);
    } else {
        ImGui::Checkbox("Unpremultiply", &options.unpremultiply);
        if (imageTargetTakesQuality(kBatchImageExtensions[imageExtension_])) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(150);
            // AlwaysClamp keeps typed values between kOwnQuality and 100.
            ImGui::SliderInt("Quality", &options.quality, kOwnQuality, 100,
                             options.quality == kOwnQuality ? "format's own" : "%d",
                             ImGuiSliderFlags_AlwaysClamp);
        }
    }
    ImGui::EndDisabled();
}

// The same direction, kind, jobs and option rules as a run, for the followed folder. byContent is
// set on panel 0 only.
FollowRequest WindowBatch::followRequest(int mode, const std::string& targetFolder,
                                         const ImageDataOptions& options) const
{
    FollowRequest request;
    request.batch.direction = panel_ == 0 ? Direction::Encrypt : Direction::Decrypt;
    request.batch.kind = mode == 0 ? MediaKind::Image : MediaKind::Audio;
    request.batch.jobs = coreCount();
    request.folder = folder_;
    request.outDir = targetFolder;
    request.byContent = panel_ == 0;
    const char* extension = panel_ == 0 ? ".dat"
                            : mode == 0 ? kBatchImageExtensions[imageExtension_]
                                        : kBatchAudioExtensions[audioExtension_];
    // The extension loses its dot here but keeps it for applicableOptions, as in start.
    request.extension = extension + 1;
    request.batch.imageOptions = applicableOptions(panel_ == 0, extension, options);
    request.stopLatencyMs = kWatchStopLatencyMs;
    return request;
}

// Draws the checkbox only for a followed folder. Ticking it starts a watch with the current mode,
// target and options; unticking it stops the watch.
void WindowBatch::drawKeepConverting(int mode, const std::string& targetFolder, const ImageDataOptions& options)
{
    // Only a folder is followed: a drop of several files has no place where new ones appear.
    if (folder_.empty())
        return;
    // Typing another target folder would otherwise write into each prefix of it as it is typed.
    if (watch_ && (mode != watchMode_ || targetFolder != watchTarget_))
        stopWatch();
    // The box cannot be changed while a run goes.
    ImGui::BeginDisabled(running());
    if (ImGui::Checkbox("Keep converting on change", &keepConverting_)) {
        if (keepConverting_) {
            // The list, with its failures marked, takes the place of the last run's results.
            resultLine_.reset();
            failureRows_.clear();
            refusal_.clear();
            watchFailures_.clear();
            // The mode and target kept here are what the check above compares on later frames.
            watchMode_ = mode;
            watchTarget_ = targetFolder;
            // followRequest reads the options now, so later changes do not reach this watch.
            watch_ = std::make_unique<WindowWatch>(followRequest(mode, targetFolder, options));
            traceLine("watch started: %s", folder_.c_str());
        } else {
            stopWatch();
        }
    }
    ImGui::EndDisabled();
}

void WindowBatch::stopWatch()
{
    // The box is unticked as well, so the checkbox shows that the watch has gone.
    watch_.reset();
    keepConverting_ = false;
    watchFailures_.clear();
    traceLine("watch stopped: %s", folder_.c_str());
}

// Refreshes the failures that the list shows, then returns the watch's next line, if it has one.
// When the watch has ended, its end line, if not empty, replaces that line, and the watch is
// dropped and the box unticked.
std::optional<std::string> WindowBatch::takeWatchLine()
{
    if (!watch_)
        return std::nullopt;
    // Copied on every call, so the list shows the watch's failures as of this call.
    watchFailures_ = watch_->failures();
    if (watch_->ended()) {
        std::optional<std::string> line = watch_->takeLine();
        if (const std::string end = watch_->endLine(); !end.empty())
            line = end;
        watch_.reset();
        keepConverting_ = false;
        return line;
    }
    return watch_->takeLine();
}

void WindowBatch::drawListRows()
{
    const std::vector<ListedFile>& files = listed_->files;
    // While a watch goes on: each listed file whose last conversion failed, and below the list
    // each file it failed that the listing did not hold.
    std::vector<const std::pair<const std::string, std::string>*> unlisted;
    // E.g. failures for a.png, which is listed, and new.png, which is not, mark a.png's row and
    // add one row for new.png after the list.
    if (!watchFailures_.empty()) {
        // A copy, so the erasing leaves watchFailures_ whole. The pointers kept point into
        // watchFailures_, in its key order.
        std::map<std::string, std::string> rest = watchFailures_;
        for (const ListedFile& file : files)
            rest.erase(file.path);
        for (const auto& failure : watchFailures_)
            if (rest.count(failure.first))
                unlisted.push_back(&failure);
    }
    // Rows past the end of the listing index into unlisted.
    drawRows("Files", files.size() + unlisted.size(), [&](std::size_t i) {
        if (i >= files.size()) {
            const auto& [source, reason] = *unlisted[i - files.size()];
            ImGui::TextColored(kRefusalColour, "%s  failed: %s", fileName(source).c_str(), reason.c_str());
            return;
        }
        const auto failure = watchFailures_.find(files[i].path);
        if (failure != watchFailures_.end())
            ImGui::TextColored(kRefusalColour, "%s  failed: %s", listedName(files[i]).c_str(), failure->second.c_str());
        else
            ImGui::Text("%s  %s", listedName(files[i]).c_str(), byteCountText(files[i].bytes).c_str());
    });
}

void WindowBatch::drawResultRows()
{
    // Shown only after a run: one row per failure, in conversion order.
    if (failureRows_.empty())
        return;
    drawRows("Failures", failureRows_.size(), [&](std::size_t i) { ImGui::TextUnformatted(failureRows_[i].c_str()); });
}
