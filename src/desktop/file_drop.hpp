#pragma once
// Files dropped onto our window from the desktop, a file manager's drag. SFML has no drop event,
// so each platform's file speaks the desktop's own protocol on our window's native handle. The
// frame loop polls once per frame; no thread. What a drop means is the caller's to decide.

#include <SFML/Window/Window.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class DropRefusal {
    NotRefused,
    NotFiles,   // the drag carried no file list, or a URI that names no local file
    Malformed,  // a file list we cannot read as one
    TooLarge,   // a list too long to be a person's drag
    Failed,     // the data never came, or came broken
};

// One drop: its paths (UTF-8, in the source's order), or why it brought none.
struct FileDrop {
    std::vector<std::string> paths;
    DropRefusal refusal = DropRefusal::NotRefused;
};

struct FileDropPoll {
    bool dragOver = false;  // a drag we could take is over the window now
    bool activity = false;  // the desktop sent something: what it changes must be drawn
};

// The platform's connection for drops, owned by the frame loop; null where drops are unavailable.
struct FileDropConnection;
struct FileDropConnectionCloser {
    void operator()(FileDropConnection* connection) const;
};
using FileDropTarget = std::unique_ptr<FileDropConnection, FileDropConnectionCloser>;

// Makes window a drop target for files until the returned target is destroyed.
FileDropTarget acceptFileDrops(sf::Window& window);

// Handles what the desktop sent since the last call. take is called once per finished drop and
// returns whether it was taken; the source is told either way, so it never waits for us.
FileDropPoll pollFileDrops(FileDropTarget& target, const std::function<bool(const FileDrop&)>& take);
