#pragma once
// The four conversions as the window runs them: each converts and says what the window is to
// show about it. Image conversions report in a message box, audio ones in none; every one of
// them has its result line. They run on a worker thread, so they show nothing themselves; the
// window shows the report once they end.

#include "datafiles/conversion_progress.hpp"
#include "datafiles/image_data.hpp"

#include "desktop/desktop_services.hpp"

#include <optional>
#include <string>

struct MessageText {
    std::string text;
    std::string caption;
    MessageKind kind;
};

struct ConversionReport {
    std::optional<MessageText> box;  // image conversions, unless cancelled
    // What was written ("hero.dat: 4096 × 4096, 64.0 MiB, in 0.34 s"), or why nothing was.
    std::string line;
};

// Progress counts image rows or sound samples; a cancel request stops them at their next block.
ConversionReport convertImageToData(const std::string& source, const std::string& target, ConversionProgress& progress);
ConversionReport convertDataToImage(const std::string& source, const std::string& target, ConversionProgress& progress);
ConversionReport convertAudioToData(const std::string& source, const std::string& target, ConversionProgress& progress);
ConversionReport convertDataToAudio(const std::string& source, const std::string& target, ConversionProgress& progress);

// The one place an image outcome becomes a message box.
MessageText imageOutcomeBox(ImageOutcome outcome);

// The line of a conversion that was stopped, or that failed for a reason of its own.
std::string cancelledLine(const std::string& title);
std::string failedLine(const std::string& title, const std::string& why);
