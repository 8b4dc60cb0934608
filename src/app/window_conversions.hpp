#pragma once
// The four conversions as the window runs them: each converts and says what the window is to
// show about it. Image conversions report in a message box, audio ones in none; every one of
// them has its result line. They run on a worker thread, so they show nothing themselves; the
// window shows the report once they end.

#include "datafiles/conversion_progress.hpp"
#include "datafiles/conversion_report.hpp"
#include "datafiles/image_data.hpp"

#include "desktop/desktop_services.hpp"

#include <optional>
#include <string>

struct MessageText {
    std::string text;
    std::string caption;
    MessageKind kind;
};

struct WindowReport {
    std::optional<MessageText> box;  // image conversions, unless cancelled
    // What was written ("hero.dat: 4096 × 4096, 64.0 MiB, in 0.34 s"), or why nothing was.
    std::string line;
};

// Progress counts image rows or sound samples; a cancel request stops them at their next block.
WindowReport convertImageToData(const std::string& source, const std::string& target, ConversionProgress& progress);
WindowReport convertDataToImage(const std::string& source, const std::string& target, ConversionProgress& progress);
WindowReport convertAudioToData(const std::string& source, const std::string& target, ConversionProgress& progress);
WindowReport convertDataToAudio(const std::string& source, const std::string& target, ConversionProgress& progress);

// An image conversion with options, as the command line runs it with the same ones.
WindowReport convertImageWith(ConversionKind kind, const ImageDataOptions& options, const std::string& source,
                              const std::string& target, ConversionProgress& progress);

// Of the options chosen in a batch's list, those a conversion of this direction writing target
// (a path, or just its extension) takes on the command line: premultiply with Encrypt,
// unpremultiply with Decrypt, a quality only for a format written at one.
ImageDataOptions applicableOptions(bool encrypt, const std::string& target, const ImageDataOptions& chosen);
bool anyOption(const ImageDataOptions& options);
// "Options: flip rows, premultiply" for the preview of one file; empty when none applies.
std::string optionsLine(const ImageDataOptions& options);

// What the window shows of a conversion's report.
WindowReport windowReport(const ConversionReport& report);

// The one place an image outcome becomes a message box.
MessageText imageOutcomeBox(ImageOutcome outcome);
