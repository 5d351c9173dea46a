#pragma once
// The sound at the end of an export or a batch.

#include "platform/base/String.h"

// Nothing for an empty text. A text that starts with a non-zero integer is a
// beep of that frequency (negative: silence; below 37 or above 32767: 440 Hz);
// any other text is a sound file played without waiting, or a 440 Hz beep when
// it cannot be played. A beep lasts durationMs, kept within 50..5000 ms.
void PlaySoundOrBeep(const CString& sound, int durationMs);
