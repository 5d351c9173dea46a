#include "platform/ui/Sound.h"

#include "platform/base/String.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>

namespace
{
constexpr size_t kKeep = 256;

struct SoundState
{
    std::mutex mutex;
    std::deque<gf::sound::BeepRecord> recorded;
    std::function<void(const gf::sound::BeepRecord&)> player;
};

SoundState& Sounds()
{
    static SoundState* s = new SoundState;
    return *s;
}

void Emit(const gf::sound::BeepRecord& r)
{
    std::function<void(const gf::sound::BeepRecord&)> player;
    {
        SoundState& s = Sounds();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.recorded.push_back(r);
        if (s.recorded.size() > kKeep)
            s.recorded.pop_front();
        player = s.player;
    }
    if (player)
        player(r);
}
} // namespace

BOOL MessageBeep(UINT type)
{
    Emit(gf::sound::Message(type));
    return TRUE;
}

BOOL Beep(DWORD frequency, DWORD duration)
{
    if (frequency < 37 || frequency > 32767)
        return FALSE;
    Emit(gf::sound::Tone(frequency, duration));
    return TRUE;
}

BOOL PlaySoundFile(LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    // A RIFF file of the WAVE form; the player decodes the rest.
    std::ifstream in(gf::Utf16ToUtf8(path), std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return FALSE;
    Emit(gf::sound::File(path));
    return TRUE;
}

namespace gf::sound
{
void SetPlayer(std::function<void(const BeepRecord&)> player)
{
    SoundState& s = Sounds();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.player = std::move(player);
}

std::vector<BeepRecord> Recorded()
{
    SoundState& s = Sounds();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<BeepRecord>(s.recorded.begin(), s.recorded.end());
}

void ClearRecorded()
{
    SoundState& s = Sounds();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.recorded.clear();
}
} // namespace gf::sound
