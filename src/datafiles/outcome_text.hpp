#pragma once
// Every word a conversion's ending is told in, in one place: the window's message boxes (image
// conversions only), the window's result line, and the command line's line per failed file.

#include "audio_data.hpp"
#include "conversion_report.hpp"
#include "image_data.hpp"

#include <string>

bool succeeded(ImageOutcome outcome);
bool succeeded(AudioOutcome outcome);

// The text of the window's message box for this outcome.
const char* imageOutcomeText(ImageOutcome outcome);

// Why a conversion failed, in a few words; empty for outcomes the message already says.
const char* imageOutcomeReason(ImageOutcome outcome);
const char* audioOutcomeReason(AudioOutcome outcome);

// "Image to Data", "Data to Image", "Audio to Data", "Data to Audio".
const char* conversionTitle(ConversionKind kind);

// The window's line: what was written ("hero.dat: 4096 × 4096, 64.0 MiB, in 0.34 s"), or why
// nothing was ("Image to Data: hero.png does not exist; nothing was written").
std::string resultLine(const ConversionReport& report);

// The command line's words for a failed conversion: the box's text and its reason for images,
// the reason for sounds.
std::string commandLineReason(const ConversionReport& report);

// "cut short: 1.4 s of 3.0 s", or for a file that cannot say its whole length
// "cut short: 1.4 s there, the rest missing".
std::string soundCutText(const SoundShortfall& shortfall);

// The line of a conversion that was stopped, or that failed for a reason of its own.
std::string cancelledLine(const std::string& title);
std::string failedLine(const std::string& title, const std::string& why);
