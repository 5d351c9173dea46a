#include "platform/ui/Sound.h"

#include "platform/base/String.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr size_t kKeep = 256;

using Player = std::function<void(const gf::sound::BeepRecord&)>;

struct SoundState
{
    std::mutex mutex;
    std::condition_variable played; // a call of a player ended
    std::deque<gf::sound::BeepRecord> recorded;
    // Shared with the calls in flight: SetPlayer waits until no other thread holds the one it
    // takes away.
    std::shared_ptr<const Player> player;
};

SoundState& Sounds()
{
    static SoundState* s = new SoundState;
    return *s;
}

// The players the calling thread is in, innermost last (a player may beep).
thread_local std::vector<const Player*> t_playing;

void Emit(const gf::sound::BeepRecord& r)
{
    SoundState& s = Sounds();
    std::shared_ptr<const Player> player;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.recorded.push_back(r);
        if (s.recorded.size() > kKeep)
            s.recorded.pop_front();
        player = s.player;
    }
    if (!player)
        return;
    // Played outside the lock: a player may take its time, or beep. However the call ends,
    // a SetPlayer waiting for it hears of it.
    struct Playing
    {
        SoundState& s;
        std::shared_ptr<const Player>& player;
        ~Playing()
        {
            t_playing.pop_back();
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                player.reset();
            }
            s.played.notify_all();
        }
    };
    t_playing.push_back(player.get());
    const Playing playing{s, player};
    (*player)(r);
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
    std::unique_lock<std::mutex> lock(s.mutex);
    std::shared_ptr<const Player> old = std::move(s.player);
    if (player)
        s.player = std::make_shared<const Player>(std::move(player));
    if (!old)
        return;
    // The calls of the old player that other threads are in end first: what it plays with
    // may go once this returns. The calling thread's own (a player that changes the player)
    // are left to end as they will.
    const auto mine = std::count(t_playing.begin(), t_playing.end(), old.get());
    s.played.wait(lock, [&] { return old.use_count() == 1 + mine; });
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
