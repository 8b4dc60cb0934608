#pragma once
// The words for each outcome: the window shows the image ones in its boxes, the command line
// prints them (and the audio ones, which the window keeps silent).

#include "audio_data.hpp"
#include "image_data.hpp"

#include <string>

bool succeeded(ImageOutcome outcome);
bool succeeded(AudioOutcome outcome);

// The text of the window's message box for this outcome.
const char* imageOutcomeText(ImageOutcome outcome);

// Why a conversion failed, in a few words; empty for outcomes the message already says.
const char* imageOutcomeReason(ImageOutcome outcome);
const char* audioOutcomeReason(AudioOutcome outcome);

// "cut short: 1.4 s of 3.0 s", or for a file that cannot say its whole length
// "cut short: 1.4 s there, the rest missing".
std::string soundCutText(const SoundShortfall& shortfall);
