// A Windows program that saves as a slow editor does: it copies a file to its target in two
// writes with a pause between, holding the target open for writing all the while.
// Usage: held_writer FROM TO PAUSE_MS

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: held_writer FROM TO PAUSE_MS\n");
        return 2;
    }
    std::FILE* from = std::fopen(argv[1], "rb");
    if (!from)
        return 1;
    std::vector<char> bytes;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, from)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(from);
    // The share mode the C runtime's fopen gives: others may read and write.
    const HANDLE to = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE)
        return 1;
    const DWORD half = static_cast<DWORD>(bytes.size() / 2);
    const DWORD rest = static_cast<DWORD>(bytes.size()) - half;
    DWORD written = 0;
    bool ok = WriteFile(to, bytes.data(), half, &written, nullptr) && written == half;
    Sleep(static_cast<DWORD>(std::atoi(argv[3])));
    ok = ok && WriteFile(to, bytes.data() + half, rest, &written, nullptr) && written == rest;
    return CloseHandle(to) && ok ? 0 : 1;
}
