#pragma once
// A conversion on a worker thread. The worker and the UI thread share only ConversionShared:
// the progress with its cancel flag, and the outcome, which the worker writes before it sets
// `finished` (release) and the UI thread reads only after it has seen `finished` (acquire).

#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"

#include <SFML/System/Clock.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// The four conversions as the buttons call them.
struct ConversionFunctions {
    using Image = std::function<ImageOutcome(const std::string&, const std::string&, ConversionProgress*)>;
    using Audio = std::function<AudioOutcome(const std::string&, const std::string&, ConversionProgress*)>;
    Image imageToData = imageFileToData;
    Image dataToImage = dataToImageFile;
    Audio audioToData = audioFileToData;
    Audio dataToAudio = dataToAudioFile;
};

// Runs on the worker; returns the image outcome to show in a box, or nothing (audio).
using ConversionJob = std::function<std::optional<ImageOutcome>(ConversionProgress&)>;

struct ConversionShared {
    ConversionProgress progress;
    std::optional<ImageOutcome> outcome;
    std::atomic<bool> finished{false};
};

struct BackgroundConversion {
    std::string title;  // the mode, e.g. "Image to Data"
    std::string files;  // source and target file names
    sf::Clock clock;
    bool popupOpen = false;
    ConversionShared shared;
    std::thread worker;
};

// Starts job on a new worker thread that reports into conversion.shared.
void startWorker(BackgroundConversion& conversion, ConversionJob job);

// Seconds after which a running conversion shows its popup: shorter ones show none, so nothing
// flickers.
constexpr float kPopupDelaySeconds = 0.25f;
