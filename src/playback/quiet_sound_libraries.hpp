#pragma once
// Called before the sound device is first looked for. Without a sound card the libraries under
// SFML write their own diagnostics while they try each way to a device (ALSA's "Unknown PCM
// default" and others, OpenAL Soft's failed backends); what the user should act on is only that
// no device was found, which SFML says in one line and the window says beside Play.

void quietSoundLibraries();
