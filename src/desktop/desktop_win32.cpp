#include "desktop_services.hpp"

#include "utf16.hpp"

#include <windows.h>
#include <commdlg.h>

#include <string>

std::string chooseFile(sf::Window& window)
{
    wchar_t file[260] = {};
    static const wchar_t filter[] = L"All Files\0*.*\0";  // the literal adds the list's final NUL
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window.getSystemHandle();
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog))
        return {};
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows strings are UTF-16");
    std::u16string path;
    for (const wchar_t* unit = file; *unit != L'\0'; ++unit)
        path += static_cast<char16_t>(*unit);
    return utf16ToUtf8(path);
}

void showMessage(sf::Window& window, const std::string& text, const std::string& caption, MessageKind kind)
{
    const UINT icon = kind == MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxA(window.getSystemHandle(), text.c_str(), caption.c_str(), MB_OK | icon);
    MessageBeep(kind == MessageKind::Error ? MB_ICONERROR : MB_OK);
}

// Windows always has its dialogs.
void drawDesktopNotices()
{
}
