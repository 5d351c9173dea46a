#pragma once
// The screen's sound (ScreenSound.cpp). A sound asked for on another thread is handed to
// the screen's thread, which plays it when it next reads its queue; any thread may ask.
// Sounds are taken from BeginSound, called on the screen's thread as it starts, to
// EndSound; a sound asked for outside that time, or as EndSound runs, is dropped.

#include "platform/ui/Sound.h"

namespace gf::display
{
void BeginSound();
// The player Start installs (gf::sound::SetPlayer).
void PlaySound(const gf::sound::BeepRecord& r);
// Stops taking sounds, drops those waiting, closes the audio device and shuts SDL's audio
// at once (the screen is stopping).
void EndSound();
} // namespace gf::display
