#include "platform/display/Display.h"
#include "platform/display/ScreenSound.h"
#include "platform/display/ScreenState.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace gf::display
{
namespace
{
// ALSA, which SDL loads for its sound, reports a machine without a sound card on
// standard error, line after line. The program says nothing there: ALSA is loaded
// first and given a handler that keeps its reports to itself.
void QuietSoundLibrary(const char*, int, const char*, int, const char*, ...) {}

void SilenceSoundLibrary()
{
    static const bool done = []
    {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa)
            return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(&QuietSoundLibrary);
        return true; // the library stays loaded, with its handler, for SDL
    }();
    (void)done;
}

// The desktop's bell, for a sound on a machine without a sound device: the X server's
// own, over a connection of its own (SDL gives no bell; its X11 library is loaded).
void RingBell()
{
    using Open = void* (*)(const char*);
    using Bell = int (*)(void*, int);
    using Flush = int (*)(void*);
    static void* const x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    static void* const display = [] {
        auto open = x11 ? reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay")) : nullptr;
        return open ? open(nullptr) : nullptr;
    }();
    if (!display)
        return;
    auto bell = reinterpret_cast<Bell>(::dlsym(x11, "XBell"));
    auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    if (bell && flush)
    {
        bell(display, 0);
        flush(display);
    }
}

// SDL's audio keeps threads of its own awake while it is up: an open device one that
// feeds it silence, and the ALSA back end one that looks for sound cards being plugged
// in, a few times a second, even with no device open. Both go with the device: once
// what was queued has played, or the device could not be opened, the device is closed
// and SDL's audio shut; the next sound brings it up again. A timer looks every
// kDrainCheckMs; the device is closed at the first look that finds the queue empty for
// the second time in a row, so that the device's own buffer, handed over last, has
// played too. Only the screen's thread plays sounds (SDL's audio is brought up and shut
// on one thread, and its timer runs on the thread that reads that queue).
constexpr UINT kDrainCheckMs = 250;
UINT_PTR g_drainTimer = 0;
bool g_drainedOnce = false;
bool g_audioUp = false; // SDL's audio brought up by this file and not shut since

void ShutAudio()
{
    if (g_screen && g_screen->audio)
    {
        SDL_CloseAudioDevice(g_screen->audio);
        g_screen->audio = 0;
    }
    if (g_audioUp)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audioUp = false;
    }
}

void CloseAudioWhenPlayed(HWND, UINT, UINT_PTR, DWORD)
{
    const bool open = g_screen && g_screen->audio;
    if (open && SDL_GetQueuedAudioSize(g_screen->audio) > 0)
    {
        g_drainedOnce = false;
        return;
    }
    if (open && !g_drainedOnce)
    {
        g_drainedOnce = true;
        return;
    }
    ShutAudio();
    ::KillTimer(nullptr, g_drainTimer);
    g_drainTimer = 0;
    g_drainedOnce = false;
}

// Starts the queued sound and the watch that closes the device after it.
void StartQueued()
{
    SDL_PauseAudioDevice(g_screen->audio, 0);
    g_drainedOnce = false;
    if (!g_drainTimer)
        g_drainTimer = ::SetTimer(nullptr, 0, kDrainCheckMs, &CloseAudioWhenPlayed);
}

// Square-wave tone, queued on the audio device.
// The audio device is opened with the first sound; false when there is none.
bool OpenAudio()
{
    if (!g_screen)
        return false;
    if (g_screen->audio || g_screen->audioFailed)
        return g_screen->audio != 0;
    SilenceSoundLibrary();
    if (!g_audioUp)
        g_audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (g_audioUp)
    {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        g_screen->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &g_screen->audioSpec, 0);
    }
    // Without a device the program keeps to the desktop's bell for the rest of its run,
    // and SDL's audio, with its threads, is shut at once.
    g_screen->audioFailed = g_screen->audio == 0;
    if (g_screen->audioFailed)
        ShutAudio();
    return g_screen->audio != 0;
}

void PlayTone(DWORD frequency, DWORD durationMs)
{
    if (!OpenAudio())
        return;
    const SDL_AudioSpec& audio = g_screen->audioSpec;
    const size_t n = static_cast<size_t>(audio.freq) * durationMs / 1000;
    std::vector<int16_t> samples(n * audio.channels);
    const double period = static_cast<double>(audio.freq) / frequency;
    for (size_t i = 0; i < n; ++i)
    {
        const int16_t v = std::fmod(static_cast<double>(i), period) < period / 2 ? 6000 : -6000;
        for (int c = 0; c < audio.channels; ++c)
            samples[i * audio.channels + c] = v;
    }
    SDL_QueueAudio(g_screen->audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    StartQueued();
}

// A WAVE file converted to the device's format and queued. A file that cannot be read
// queues nothing, and the device opened for it is closed as after a sound.
void PlayWave(const std::u16string& path)
{
    if (!OpenAudio())
        return;
    SDL_AudioSpec wave{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(gf::Utf16ToUtf8(path).c_str(), &wave, &data, &length))
    {
        const SDL_AudioSpec& device = g_screen->audioSpec;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, device.format, device.channels,
                              device.freq) >= 0)
        {
            std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
            std::memcpy(buffer.data(), data, length);
            cvt.buf = buffer.data();
            cvt.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&cvt) == 0)
                SDL_QueueAudio(g_screen->audio, buffer.data(), static_cast<Uint32>(cvt.len_cvt));
        }
        SDL_FreeWAV(data);
    }
    StartQueued();
}

void PlayNow(const gf::sound::BeepRecord& r)
{
    // Without a sound device every sound, a file too, is the desktop's beep.
    if (!OpenAudio())
    {
        RingBell();
        return;
    }
    if (r.kind == gf::sound::BeepRecord::Tone)
        PlayTone(r.frequency, r.duration);
    else if (r.kind == gf::sound::BeepRecord::File)
        PlayWave(r.file);
    else
        PlayTone(r.type == MB_ICONHAND ? 440 : 880, 120);
}

// What other threads know of the screen's sound, under one lock: whether the screen takes
// sounds, which thread plays them, and the sounds asked for on other threads that wait for
// it; a worker that beeps in a loop does not fill the memory. The screen's own state
// (g_screen) is read and changed by the screen's thread alone.
constexpr size_t kMostPending = 16;
struct HandOver
{
    std::mutex mutex;
    bool open = false; // between BeginSound and EndSound
    DWORD screenThread = 0;
    std::deque<gf::sound::BeepRecord> pending;
};

HandOver& Hand()
{
    static HandOver* h = new HandOver; // used by threads that may outlive the statics
    return *h;
}

// Run by the screen's thread as a timer's message is, posted to its queue.
void PlayPendingSounds(HWND, UINT, UINT_PTR, DWORD)
{
    HandOver& hand = Hand();
    for (;;)
    {
        gf::sound::BeepRecord r = gf::sound::Tone(0, 0);
        {
            std::lock_guard lock(hand.mutex);
            if (!hand.open || hand.pending.empty() || GetCurrentThreadId() != hand.screenThread)
                return;
            r = std::move(hand.pending.front());
            hand.pending.pop_front();
        }
        PlayNow(r);
    }
}
} // namespace

void BeginSound()
{
    HandOver& hand = Hand();
    std::lock_guard lock(hand.mutex);
    hand.open = true;
    hand.screenThread = GetCurrentThreadId();
    hand.pending.clear();
}

void PlaySound(const gf::sound::BeepRecord& r)
{
    HandOver& hand = Hand();
    DWORD screenThread = 0;
    {
        std::lock_guard lock(hand.mutex);
        // The screen has stopped, or is stopping: the sound is dropped.
        if (!hand.open)
            return;
        screenThread = hand.screenThread;
        if (GetCurrentThreadId() != screenThread)
        {
            if (hand.pending.size() >= kMostPending)
                return;
            hand.pending.push_back(r);
        }
    }
    if (GetCurrentThreadId() == screenThread)
    {
        PlayNow(r);
        return;
    }
    // A message that comes after the screen stopped finds nothing to play.
    ::PostThreadMessage(screenThread, WM_TIMER, 0, reinterpret_cast<LPARAM>(&PlayPendingSounds));
}

void EndSound()
{
    {
        HandOver& hand = Hand();
        std::lock_guard lock(hand.mutex);
        hand.open = false;
        hand.pending.clear();
    }
    if (g_drainTimer)
        ::KillTimer(nullptr, g_drainTimer);
    g_drainTimer = 0;
    g_drainedOnce = false;
    ShutAudio();
}
} // namespace gf::display
