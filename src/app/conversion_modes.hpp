#pragma once
// The four modes the two panels run, as one table: each one's name and the conversion it runs.

#include "window_conversions.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>

using ConversionJob =
    std::function<WindowReport(const std::string& source, const std::string& target, ConversionProgress& progress)>;

struct ConversionMode {
    const char* title;  // the mode's item in its combo, e.g. "Image to Data"
    ConversionJob job;
    // The box of a failed conversion of this mode, shown when its job throws: image modes only.
    std::optional<ImageOutcome> failure;
};

// [panel][mode]: panel as in activePanel (0 = Encrypt, 1 = Decrypt), mode as in the panel's
// choice field (0 = the image mode, 1 = the audio one).
using ConversionModes = std::array<std::array<ConversionMode, 2>, 2>;

ConversionModes windowConversionModes();

// What the user is told when mode's job ended with an exception instead of a report; what is
// the exception's own text.
WindowReport thrownReport(const ConversionMode& mode, const std::string& what);
