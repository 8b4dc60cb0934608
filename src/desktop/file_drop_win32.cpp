// Drops on Windows: the shell's WM_DROPFILES, taken by a window procedure of ours put in front of
// SFML's, which passes every other message on. The shell gives no hover messages this way, so
// the window shows no hint; the cursor shows the shell's own.

#include "file_drop.hpp"

#include "io/utf16.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

struct FileDropConnection {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
    std::vector<FileDrop> drops;  // queued by the window procedure, taken by the frame loop
};

namespace {

// More files in one drop than this is not a drag of files to convert one at a time.
constexpr UINT kMaxDroppedFiles = 10000;

// The window procedure has no room for a pointer of ours; there is one window.
FileDropConnection* dropConnection = nullptr;

std::string droppedPath(HDROP drop, UINT index)
{
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    std::vector<wchar_t> name(length + 1, L'\0');
    if (length == 0 || DragQueryFileW(drop, index, name.data(), length + 1) != length)
        return {};
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows strings are UTF-16");
    return utf16ToUtf8(std::u16string(name.begin(), name.begin() + length));
}

FileDrop readDrop(HDROP drop)
{
    FileDrop files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0) {
        files.refusal = DropRefusal::NotFiles;
        return files;
    }
    if (count > kMaxDroppedFiles) {
        files.refusal = DropRefusal::TooLarge;
        return files;
    }
    for (UINT i = 0; i < count; ++i) {
        std::string path = droppedPath(drop, i);
        if (path.empty()) {
            files.paths.clear();
            files.refusal = DropRefusal::Failed;
            return files;
        }
        files.paths.push_back(std::move(path));
    }
    return files;
}

LRESULT CALLBACK dropWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    FileDropConnection& connection = *dropConnection;
    if (message != WM_DROPFILES)
        return CallWindowProcW(connection.previous, window, message, wParam, lParam);
    const auto drop = reinterpret_cast<HDROP>(wParam);
    connection.drops.push_back(readDrop(drop));
    DragFinish(drop);
    return 0;
}

}  // namespace

void FileDropConnectionCloser::operator()(FileDropConnection* connection) const
{
    // The window may be gone already, and its procedure with it.
    if (IsWindow(connection->window)) {
        DragAcceptFiles(connection->window, FALSE);
        SetWindowLongPtrW(connection->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(connection->previous));
    }
    dropConnection = nullptr;
    delete connection;
}

FileDropTarget acceptFileDrops(sf::Window& window)
{
    FileDropTarget connection(new FileDropConnection);
    connection->window = window.getSystemHandle();
    dropConnection = connection.get();
    connection->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(connection->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dropWindowProcedure)));
    if (connection->previous == nullptr) {
        dropConnection = nullptr;
        return nullptr;
    }
    DragAcceptFiles(connection->window, TRUE);
    return connection;
}

FileDropPoll pollFileDrops(FileDropTarget& target, const std::function<bool(const FileDrop&)>& take)
{
    FileDropPoll poll;
    if (!target)
        return poll;
    // The messages came through SFML's pollEvent; the shell needs no answer to a drop.
    std::vector<FileDrop> drops;
    drops.swap(target->drops);
    for (const FileDrop& drop : drops)
        take(drop);
    poll.activity = !drops.empty();
    return poll;
}
