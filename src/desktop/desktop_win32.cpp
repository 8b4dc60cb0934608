/*
 * Provides the desktop services on Windows. It uses the common dialog's file chooser and
 * MessageBoxA, both owned by our window, and MessageBeep for the beep. Failures carry the system's
 * error code in hex as their why.
 */
#include "desktop_services.hpp"

#include "io/utf16.hpp"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

namespace {

// long is 32 bits on Windows, so the text needs at most 11 characters with its NUL.
std::string hexCode(unsigned long code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", code);
    return text;
}

}  // namespace

DialogResult runFileChooser(sf::Window& window)
{
    // A chosen path longer than this buffer makes GetOpenFileNameW fail with an extended error,
    // reported as Failed.
    wchar_t file[260] = {};
    static const wchar_t filter[] = L"All Files\0*.*\0";  // the literal adds the list's final NUL
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window.getSystemHandle();
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    // Only an existing file in an existing folder is accepted, matching the chooser's promise.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) {
        // Cancel leaves no extended error; anything else is a dialog that could not be shown.
        const DWORD error = CommDlgExtendedError();
        if (error == 0)
            return {DialogStatus::Cancelled, {}, {}};
        return {DialogStatus::Failed, {}, "The file dialog failed with error " + hexCode(error) + "."};
    }
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows strings are UTF-16");
    std::u16string path;
    // wchar_t and char16_t are distinct types, so each UTF-16 unit is copied across up to the NUL.
    for (const wchar_t* unit = file; *unit != L'\0'; ++unit)
        path += static_cast<char16_t>(*unit);
    return {DialogStatus::Done, utf16ToUtf8(path), {}};
}

DialogResult runMessageBox(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    const UINT icon = kind == MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    // MessageBoxA returns 0 only when the box could not be shown.
    if (MessageBoxA(window.getSystemHandle(), text.c_str(), caption.c_str(), MB_OK | icon) == 0)
        return {DialogStatus::Failed, {}, "The message box failed with error " + hexCode(GetLastError()) + "."};
    playMessageBeep(kind);
    return {DialogStatus::Done, {}, {}};
}

void playMessageBeep(MessageKind kind)
{
    // MB_OK plays the default sound for information boxes.
    MessageBeep(kind == MessageKind::Error ? MB_ICONERROR : MB_OK);
}
