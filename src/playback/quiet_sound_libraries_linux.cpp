#include "quiet_sound_libraries.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// ALSA's snd_lib_error_handler_t.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSoundLibraries()
{
    // OpenAL Soft loads ALSA itself; the library loaded here is the one it gets, handler and all.
    // Where ALSA is not installed there is nothing to quieten.
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(dropAlsaMessage);
    // OpenAL Soft reads its log level when it is first used; a level the user set is kept.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}
