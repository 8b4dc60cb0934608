#include "sound_formats.hpp"

#include <mutex>

void registerSoundFormats()
{
    // SFML's factory keeps its list without a lock.
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerMp3Reader();
        registerOpusReader();
        registerOpusWriter();
    });
}
