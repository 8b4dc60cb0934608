#include "sound_formats.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <mutex>
#include <streambuf>

namespace {

// Takes the failed probe's message below, which says nothing to anyone.
struct DiscardBuffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
};

}  // namespace

void registerSoundFormats()
{
    // SFML's factory keeps its list without a lock, and fills in its own readers and writers on
    // first use: both happen here, once, before two threads could race on them.
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerMp3Reader();
        registerOpusReader();
        registerOpusWriter();
        DiscardBuffer discard;
        std::streambuf* const previous = sf::err().rdbuf(&discard);
        sf::InputSoundFile probe;
        probe.openFromFile("");
        sf::err().rdbuf(previous);
    });
}
