#include "document/dialogs/SoundOrBeep.h"

#include "platform/ui/Sound.h"

#include <algorithm>
#include <cstdlib>

void PlaySoundOrBeep(const CString& sound, int durationMs)
{
    if (sound.IsEmpty())
        return;
    // The leading integer, as the C library reads one (blanks, a sign, digits).
    const std::string text = sound.ToUtf8();
    long frequency = std::strtol(text.c_str(), nullptr, 10);
    if (frequency == 0)
    {
        if (PlaySoundFile(sound))
            return;
        frequency = 440;
    }
    if (frequency < 0)
        return;
    if (frequency < 37 || frequency > 32767)
        frequency = 440;
    Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(std::clamp(durationMs, 50, 5000)));
}
