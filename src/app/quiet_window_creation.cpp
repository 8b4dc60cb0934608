/*
 * Swaps SFML's error stream buffer for a line filter for the object's lifetime. The filter gathers
 * characters into whole lines, drops the exact vertical sync line, and forwards every other line
 * to the buffer that was there before.
 */
#include "quiet_window_creation.hpp"

#include <SFML/System/Err.hpp>

namespace {

const char* const kVerticalSyncLine = "Setting vertical sync not supported\n";

}  // namespace

QuietWindowCreation::QuietWindowCreation()
    : original_(sf::err().rdbuf()),
      filter_(original_)
{
    sf::err().rdbuf(&filter_);
}

QuietWindowCreation::~QuietWindowCreation()
{
    // Flushed before the swap back, so a last line without a newline still reaches the original
    // buffer.
    filter_.flushPartialLine();
    sf::err().rdbuf(original_);
}

int QuietWindowCreation::LineFilter::overflow(int c)
{
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (c == '\n') {
        // Only an exact match, newline included, is dropped.
        if (line_ != kVerticalSyncLine) {
            next_->sputn(line_.data(), static_cast<std::streamsize>(line_.size()));
            next_->pubsync();
        }
        line_.clear();
    }
    return c;
}

void QuietWindowCreation::LineFilter::flushPartialLine()
{
    if (!line_.empty())
        next_->sputn(line_.data(), static_cast<std::streamsize>(line_.size()));
    next_->pubsync();
    line_.clear();
}
