// Preloaded into the converter: inotify_add_watch fails as it does at the system's watch limit
// once OK_WATCHES_LEFT watches have been added, so the limit can be met without lowering it for
// everyone on the machine.

#include <dlfcn.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" int inotify_add_watch(int fd, const char* path, std::uint32_t mask)
{
    using AddWatch = int (*)(int, const char*, std::uint32_t);
    static const auto real = reinterpret_cast<AddWatch>(dlsym(RTLD_NEXT, "inotify_add_watch"));
    static long left = [] {
        const char* text = std::getenv("OK_WATCHES_LEFT");
        return text ? std::atol(text) : 0L;
    }();
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    --left;
    return real(fd, path, mask);
}
