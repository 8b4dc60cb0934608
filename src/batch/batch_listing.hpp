#pragma once
// The files a drop or a typed folder stands for. A folder means the files in it and in its
// subfolders; hidden files and folders (hidden_file.hpp), files of other kinds, links to folders
// (which could loop) and names that are not UTF-8 are left out and counted, and so are folders
// that cannot be read.
// Each file keeps the folder it sits in relative to where it was listed from, made of the names
// the folder listing gave: never "..", never absolute, so a target built from it stays inside the
// target folder.

#include "batch.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which files a listing takes: the Encrypt panel's images and sounds (told by content), or the
// Decrypt panel's data files (from a folder, the files named .dat; dropped files, each of them).
enum class ListingKinds { MediaFiles, DataFiles };

struct ListedFile {
    std::string path;    // UTF-8
    std::string folder;  // relative to the listing's place, "" for its top; '/'-separated
    MediaKind kind = MediaKind::Image;  // MediaFiles: by content; DataFiles: unknown, left Image
    std::uint64_t bytes = 0;
};

struct BatchListing {
    std::string place;  // the folder listed, or the first dropped file's folder
    std::vector<ListedFile> files;
    std::size_t otherKind = 0;   // not images or sounds, or not data files
    std::size_t hidden = 0;      // hidden files and folders
    std::size_t badNames = 0;    // names that are not UTF-8, or "." and ".." as dropped names
    std::size_t unreadable = 0;  // folders that could not be read, links to folders, files gone
    bool stopped = false;        // stop was set before the listing ended
};

// Lists paths (dropped files and folders, or one typed folder). seen counts the entries looked at
// so far, for whoever shows the listing's progress; stop ends it early.
BatchListing listBatch(const std::vector<std::string>& paths, ListingKinds kinds, const std::atomic<bool>& stop,
                       std::atomic<std::size_t>& seen);

// "12 files, 3 left out: not images or sounds"
std::string listingSummary(const BatchListing& listing, ListingKinds kinds);

bool isValidUtf8(const std::string& text);
