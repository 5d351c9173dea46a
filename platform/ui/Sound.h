#pragma once
// MessageBeep and Beep. Every sound is recorded in order (tests read the record
// through platform/ui/Testing.h) and handed to the player that the display back
// end installs; without one nothing is heard.

#include "platform/base/Types.h"

#include <functional>
#include <string>
#include <vector>

#define MB_OK 0x00000000u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_SIMPLEBEEP 0xFFFFFFFFu

BOOL MessageBeep(UINT type);
// A tone of frequency Hz (37..32767, else FALSE and no sound) for duration ms.
// It does not block the caller.
BOOL Beep(DWORD frequency, DWORD duration);
// Plays a WAVE file without waiting for it; FALSE (and no sound) when the file
// cannot be read as one.
BOOL PlaySoundFile(LPCTSTR path);

namespace gf::sound
{
struct BeepRecord
{
    enum Kind
    {
        Tone,    // Beep
        Message, // MessageBeep
        File     // PlaySoundFile
    };
    Kind kind;
    DWORD frequency; // Tone only
    DWORD duration;  // Tone only
    UINT type;       // Message only
    std::u16string file; // File only
    bool operator==(const BeepRecord&) const = default;
};

inline BeepRecord Tone(DWORD frequency, DWORD duration)
{
    return BeepRecord{BeepRecord::Tone, frequency, duration, 0, {}};
}
inline BeepRecord Message(UINT type)
{
    return BeepRecord{BeepRecord::Message, 0, 0, type, {}};
}
inline BeepRecord File(std::u16string path)
{
    return BeepRecord{BeepRecord::File, 0, 0, 0, std::move(path)};
}

// Installs the player (null: silent). Called on the thread that beeps, outside the
// record's lock. Returns once the calls of the player it replaces that other threads are
// in have ended: after SetPlayer(nullptr) nothing plays with what that player used.
void SetPlayer(std::function<void(const BeepRecord&)> player);
// The recorded sounds, oldest first (the last 256 are kept).
std::vector<BeepRecord> Recorded();
void ClearRecorded();
} // namespace gf::sound
