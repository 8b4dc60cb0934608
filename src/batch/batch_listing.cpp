/*
 * Turns dropped paths or one typed folder into a BatchListing in two passes. The walk gathers
 * every regular file as a Candidate, records its folder in Lister::folders, and counts what it
 * leaves out. Then examineCandidates looks at the candidates' contents or extensions on several
 * threads, and takes or counts each one in the walk's order. Both passes watch the caller's stop
 * flag, and a stop in either marks the listing stopped, keeping only the files taken before it.
 * listingSummary turns the counts into one line of text.
 */
#include "batch_listing.hpp"

#include "file_checks.hpp"

#include "datafiles/source_media.hpp"
#include "datafiles/target_file.hpp"
#include "hidden_file.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A regular file found: looked at once the walk has ended, then taken or counted.
struct Candidate {
    std::string path;    // UTF-8
    std::size_t folder;  // index into Lister::folders
    bool dropped;        // named by the user, not found in a folder
};

// Pending is left only where the examining pass skipped a candidate because stop was set.
enum class Verdict { Pending, Taken, OtherKind, Unreadable };

struct Examined {
    Verdict verdict = Verdict::Pending;
    MediaKind kind = MediaKind::Image;
    std::uint64_t bytes = 0;
};

// State shared by both passes: walk and listDropped append to folders and candidates, and only
// afterwards may examineCandidates run, since it moves each taken path out of candidates. stop and
// seen belong to the caller.
struct Lister {
    ListingKinds kinds;
    const std::atomic<bool>& stop;
    std::atomic<std::size_t>& seen;
    BatchListing listing;
    std::vector<std::string> folders;  // each file's folder, once per folder
    std::vector<Candidate> candidates;

    bool stopRequested()
    {
        // Once stop has been seen, stopped stays true even if stop is later cleared.
        if (stop.load(std::memory_order_relaxed))
            listing.stopped = true;
        return listing.stopped;
    }

    std::size_t folderIndex(const std::string& folder)
    {
        // Only the last folder is compared. A folder's files arrive together, so they share one
        // entry, but a name met again after another folder gets a new one: dropped files, then a
        // dropped folder X, then more dropped files give "", "X", "".
        if (folders.empty() || folders.back() != folder)
            folders.push_back(folder);
        return folders.size() - 1;
    }

    // Called from several threads at once: it only reads the candidate and returns its result, so
    // each thread writes only its own slot.
    Examined examine(const Candidate& candidate) const
    {
        Examined examined;
        if (kinds == ListingKinds::MediaFiles) {
            const SourceMedia media = sniffSourceMedia(candidate.path);
            if (media == SourceMedia::Unknown)
                return {Verdict::OtherKind, MediaKind::Image, 0};
            examined.kind = media == SourceMedia::Image ? MediaKind::Image : MediaKind::Audio;
        } else if (!candidate.dropped) {
            std::string extension = extensionAsSfmlSeesIt(candidate.path);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
            if (extension != ".dat")
                return {Verdict::OtherKind, MediaKind::Image, 0};
        }
        std::error_code error;
        // A file that has vanished since the walk, or cannot be sized, counts as unreadable rather
        // than taken.
        const std::uintmax_t bytes = fs::file_size(fileSystemPath(candidate.path), error);
        if (error)
            return {Verdict::Unreadable, MediaKind::Image, 0};
        examined.verdict = Verdict::Taken;
        examined.bytes = static_cast<std::uint64_t>(bytes);
        return examined;
    }

    // Every candidate looked at, then taken or counted in the listing's order.
    void examineCandidates()
    {
        std::vector<Examined> examined(candidates.size());
        // A candidate skipped because stop was set keeps its Pending verdict.
        checkEachFile(candidates.size(), [&](std::size_t i) {
            if (!stop.load(std::memory_order_relaxed))
                examined[i] = examine(candidates[i]);
        });
        listing.files.reserve(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            switch (examined[i].verdict) {
            // The first skipped candidate ends the listing: the files before it stay taken, and
            // the rest are neither taken nor counted.
            case Verdict::Pending:
                listing.stopped = true;
                return;
            case Verdict::Taken:
                listing.files.push_back({std::move(candidates[i].path), folders[candidates[i].folder],
                                         examined[i].kind, examined[i].bytes});
                break;
            case Verdict::OtherKind:
                ++listing.otherKind;
                break;
            case Verdict::Unreadable:
                ++listing.unreadable;
                break;
            }
        }
    }

    // A regular file: looked at later with the others.
    void consider(const std::string& utf8Path, const std::string& folder, bool dropped)
    {
        candidates.push_back({utf8Path, folderIndex(folder), dropped});
    }

    // Dropped files and folders, each as the user named it.
    void listDropped(const std::vector<std::string>& paths)
    {
        std::error_code error;
        for (const std::string& dropped : paths) {
            // A dropped name of "." or ".." would place its files above the target folder.
            const fs::path path = fileSystemPath(dropped).lexically_normal();
            const fs::path name = path.filename();
            // The place comes from the first dropped name, even one that is then refused as a bad
            // name.
            if (listing.place.empty())
                listing.place = path.parent_path().u8string();
            if (name.empty() || name == "." || name == ".." || !isValidUtf8(dropped)) {
                ++listing.badNames;
                continue;
            }
            // seen counts only names that passed the check above.
            ++seen;
            // fs::status follows links, so a dropped name is sorted by what it points to. One that
            // does not exist or cannot be stat'ed is counted unreadable.
            const fs::file_status status = fs::status(path, error);
            if (fs::is_directory(status))
                walk(path, name.u8string());
            else if (fs::is_regular_file(status))
                consider(path.u8string(), "", true);
            else if (fs::exists(status))
                ++listing.otherKind;
            else
                ++listing.unreadable;
            // Only a stop seen inside walk sets stopped here.
            if (listing.stopped)
                break;
        }
    }

    // The folder's files, then its subfolders, each in name order; an explicit stack, so a deep
    // tree cannot run the thread out of stack. Links to folders are not followed: no loops. The
    // entries' types come with the folder's listing where the system gives them, so most files
    // cost no call of their own here.
    void walk(const fs::path& top, const std::string& topFolder)
    {
        // Each entry pairs a folder's path with its folder name relative to the listing's place;
        // the top takes topFolder, which is "" for a typed folder.
        std::vector<std::pair<fs::path, std::string>> pending{{top, topFolder}};
        while (!pending.empty()) {
            const auto [folderPath, folder] = std::move(pending.back());
            pending.pop_back();
            std::error_code error;
            fs::directory_iterator entries(folderPath, error);
            // A folder that cannot be opened is counted once and skipped, and its subfolders are
            // never visited.
            if (error) {
                ++listing.unreadable;
                continue;
            }
            std::vector<fs::directory_entry> found;
            for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
                // An error partway through keeps the entries already read and counts the folder
                // once as unreadable.
                if (error) {
                    ++listing.unreadable;
                    break;
                }
                found.push_back(*entries);
            }
            // One folder's entries differ in their last part alone: their whole names sort as
            // their file names do, without comparing part by part.
            std::sort(found.begin(), found.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
                // The order is that of the native strings' code units, so uppercase ASCII names
                // come before lowercase ones: "B.png" sorts before "a.png".
                return a.path().native() < b.path().native();
            });
            std::vector<std::pair<fs::path, std::string>> subfolders;
            for (const fs::directory_entry& entry : found) {
                ++seen;
                // Checked for each entry, so a stop returns at once, leaving this folder's later
                // entries and all pending folders unlisted.
                if (stopRequested())
                    return;
                const fs::path& path = entry.path();
                std::string name;
                try {
                    name = path.filename().u8string();
                } catch (const std::exception&) {  // a Windows name that is no UTF-16
                    ++listing.badNames;
                    continue;
                }
                if (!isValidUtf8(name)) {
                    ++listing.badNames;
                    continue;
                }
                if (isHiddenFile(path)) {
                    ++listing.hidden;
                    continue;
                }
                // A link's type is what it points to; anything else's is the one listed.
                const bool link = entry.is_symlink(error);
                // is_directory follows links, so a link to a folder is counted unreadable instead
                // of walked, while a link to a file is considered like the file itself.
                if (entry.is_directory(error)) {
                    if (link)
                        ++listing.unreadable;
                    else
                        subfolders.emplace_back(path, folder.empty() ? name : folder + "/" + name);
                } else if (entry.is_regular_file(error)) {
                    consider(path.u8string(), folder, false);
                } else if (entry.exists(error)) {
                    ++listing.otherKind;
                } else {
                    ++listing.unreadable;
                }
            }
            // Pushed in reverse so that the first subfolder by name is popped next: with
            // subfolders a and b, all of a's tree is listed before b.
            pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }
};

std::string plural(std::size_t count, const char* one, const char* many)
{
    // plural(1, "file", "files") gives "1 file"; 0 and 2 take the plural form.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool isValidUtf8(const std::string& text)
{
    // Strict UTF-8. A stray continuation byte, or a lead byte of 0xF8 or above, fails every lead
    // test. A decoded value is refused if it is below its length's least value (an overlong form
    // such as C0 80 for 0), above U+10FFFF, or a surrogate. An empty string is valid.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        std::uint32_t code = 0, least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2, code = lead & 0x1f, least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, code = lead & 0x0f, least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (size - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = code << 6 | (bytes[i + k] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

BatchListing listBatch(const std::vector<std::string>& paths, ListingKinds kinds, const std::atomic<bool>& stop,
                       std::atomic<std::size_t>& seen)
{
    Lister lister{kinds, stop, seen, {}, {}, {}};
    BatchListing& listing = lister.listing;
    std::error_code error;
    // Only a single path that is a directory is listed as a typed folder, with its files' folders
    // relative to it. A single file, or several paths, go through listDropped.
    if (paths.size() == 1 && fs::is_directory(fileSystemPath(paths.front()), error)) {
        listing.place = paths.front();
        lister.walk(fileSystemPath(paths.front()), "");
    } else {
        lister.listDropped(paths);
    }
    // After a stop during the walk no file is examined, so files stays empty.
    if (!listing.stopped)
        lister.examineCandidates();
    return listing;
}
std::string listingSummary(const BatchListing& listing, ListingKinds kinds)
{
    std::string text = plural(listing.files.size(), "file", "files");
    std::vector<std::string> leftOut;
    if (listing.otherKind > 0)
        leftOut.push_back(std::to_string(listing.otherKind) +
                          (kinds == ListingKinds::MediaFiles ? " not images or sounds" : " not data files (.dat)"));
    if (listing.hidden > 0)
        leftOut.push_back(std::to_string(listing.hidden) + " hidden");
    if (listing.badNames > 0)
        leftOut.push_back(std::to_string(listing.badNames) + " with names that cannot be used");
    if (listing.unreadable > 0)
        leftOut.push_back(std::to_string(listing.unreadable) + " unreadable or links to folders");
    if (leftOut.empty())
        return text;
    // The total of all four counts, said once before the reasons.
    std::size_t count = listing.otherKind + listing.hidden + listing.badNames + listing.unreadable;
    text += ", " + std::to_string(count) + " left out: ";
    if (leftOut.size() == 1) {
        // "3 left out: not images or sounds": the count said once.
        const std::string& only = leftOut.front();
        // Drops everything up to the first space, which each reason's count ends at.
        return text + only.substr(only.find(' ') + 1);
    }
    // With 3 of another kind and 2 hidden: "12 files, 5 left out: 3 not images or sounds, 2
    // hidden".
    for (std::size_t i = 0; i < leftOut.size(); ++i)
        text += (i > 0 ? ", " : "") + leftOut[i];
    return text;
}
