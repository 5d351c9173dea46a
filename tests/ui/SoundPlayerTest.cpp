// The player of sounds and the threads that beep: a player taken away is in use on no
// thread once SetPlayer returns, and the screen's player drops a sound a worker asks for
// as the screen ends.
#include "platform/display/Display.h"
#include "platform/display/ScreenSound.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Testing.h"
#include "tests/support/EnvVar.h"
#include "tests/support/PrivateScreenTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

TEST(SoundPlayer, APlayerTakenAwayIsInUseOnNoThreadOnceSetPlayerReturns)
{
    // What the player plays into, gone once the player is taken away; the worker's call is
    // held inside the player until the player is being taken away.
    auto heard = std::make_unique<std::vector<gf::sound::BeepRecord>>();
    std::vector<gf::sound::BeepRecord>* into = heard.get();
    std::latch entered(1), go(1);
    gf::sound::SetPlayer(
        [into, &entered, &go](const gf::sound::BeepRecord& r)
        {
            entered.count_down();
            go.wait();
            into->push_back(r);
        });
    std::thread worker([] { Beep(440, 10); });
    entered.wait();
    go.count_down();
    gf::sound::SetPlayer(nullptr);
    EXPECT_EQ(*heard, std::vector<gf::sound::BeepRecord>{gf::sound::Tone(440, 10)})
        << "the player was still playing when it was taken away";
    worker.join();
    heard.reset();
    // Later sounds are recorded and played by nobody.
    gf::testing::ClearBeeps();
    std::thread([] { MessageBeep(MB_OK); }).join();
    EXPECT_EQ(gf::testing::Beeps(), std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_OK)});
}

TEST(SoundPlayer, APlayerThatTakesItselfAwayDoesNotWaitForItself)
{
    int calls = 0;
    gf::sound::SetPlayer(
        [&calls](const gf::sound::BeepRecord&)
        {
            ++calls;
            gf::sound::SetPlayer(nullptr);
        });
    EXPECT_TRUE(Beep(440, 10));
    EXPECT_TRUE(Beep(440, 10));
    EXPECT_EQ(calls, 1);
}

namespace
{
// The screen back end on a private Xvfb server, with SDL's silent audio driver.
class SoundOnScreen : public PrivateScreenTest
{
protected:
    void SetUp() override
    {
        PrivateScreenTest::SetUp();
        if (IsSkipped())
            return;
        m_audio.emplace("SDL_AUDIODRIVER", "dummy");
    }

private:
    std::optional<EnvVar> m_audio;
};
} // namespace

// A worker asks for a sound, and the screen ends while the sound is on its way to the
// screen's player: the screen waits for the hand-over, then drops the sound unplayed;
// the message that would have played it finds nothing.
TEST_F(SoundOnScreen, ASoundAWorkerAsksForAsTheScreenEndsIsDropped)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::string error;
        ASSERT_TRUE(gf::display::Start(gf::display::Mode::Screen, &error)) << error;
        gf::testing::ClearBeeps();
        // The screen's player, with the worker's call held at its door.
        std::latch atTheDoor(1), go(1);
        std::atomic<bool> handedOver{false};
        gf::sound::SetPlayer(
            [&](const gf::sound::BeepRecord& r)
            {
                atTheDoor.count_down();
                go.wait();
                gf::display::PlaySound(r);
                handedOver = true;
            });
        std::thread worker([] { Beep(523, 40); });
        atTheDoor.wait();
        go.count_down();
        gf::display::Stop();
        EXPECT_TRUE(handedOver) << "the screen ended while a worker's sound was being handed to it";
        worker.join();
        EXPECT_EQ(gf::testing::Beeps(), std::vector<gf::sound::BeepRecord>{gf::sound::Tone(523, 40)});
        gf::testing::RunUntilIdle();
        // Once the screen has ended, the screen's player takes nothing from any thread.
        std::thread([] { gf::display::PlaySound(gf::sound::Tone(440, 40)); }).join();
        gf::display::PlaySound(gf::sound::Tone(440, 40));
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "a sound was handed over after the end";
    }
}
