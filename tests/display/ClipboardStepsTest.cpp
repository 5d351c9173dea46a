// Pictures and text another program hands over, on a private Xvfb server. The other
// program is a second X client of the test's own (StepOwner), which serves as xclip does:
// every target but TARGETS gets its bytes, always in steps, one transfer at a time. A
// picture of 1 MB and one of 8 MB paste whole, with the Paste item's text question asked
// first as the menu asks it; a transfer that stops half-way is given up, the menu's
// question does not wait on the owner, and the steps that come late are taken so the
// owner comes to its end; an owner that never answers, or stops answering, is asked once
// and the paste gives up and says so; the text pasted is the text of the owner now.
//
// No verdict here comes from the clock. A paste that must not give up waits as long as the
// tests' own deadline (a loaded machine may be slow); one that must give up waits as long
// as the program does; the owner's patience only bounds how long a program that never
// gives up is waited for, and counts as a failure.
#include "platform/display/DesktopClipboard.h"
#include "platform/display/Display.h"
#include "tests/display/ClipboardPictures.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/display/ClipboardOwner.h"
#include "tests/support/ScreenSession.h"
#include "tests/support/PumpUntil.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace
{
using namespace clipboard_pictures;
using clipboard_owner::StepOwner;

// Asks `done` until it holds: another program answers in its own time.
bool Eventually(const std::function<bool()>& done)
{
    return gf::testing::PumpUntil(nullptr, nullptr, [] { gf::display::Pump(); }, done);
}

// The program's text goes to and comes from the desktop as the program sets it up.
struct ProgramText
{
    ProgramText()
    {
        gf::ui::SetTextClipboardBridge(
            {&gf::display::SetClipboardText, &gf::display::GetClipboardText, &gf::display::ClipboardHasText});
    }
    ~ProgramText() { gf::ui::SetTextClipboardBridge({}); }
};

// A paste waits as long as the program itself does, within its scope.
struct ProgramsOwnPatience
{
    ProgramsOwnPatience() { gf::display::SetClipboardPatience(gf::display::DesktopClipboard::kPatience); }
    ~ProgramsOwnPatience() { gf::display::SetClipboardPatience(gf::testing::kScreenDeadline); }
};

// The program's clipboard starts empty: its store outlives an earlier test's screen.
class ClipboardSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::display::SetClipboardPatience(gf::testing::kScreenDeadline);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override { gf::display::SetClipboardPatience(gf::display::DesktopClipboard::kPatience); }
};

// The text a paste takes, as the paste of a path asks for it; nothing when none comes.
std::optional<std::string> PastedText()
{
    if (!OpenClipboard(nullptr))
        return std::nullopt;
    std::optional<std::string> text;
    if (const auto* got = static_cast<const char*>(GetClipboardData(CF_TEXT)))
        text = got;
    CloseClipboard();
    return text;
}
} // namespace

TEST_F(ClipboardSteps, PicturesOfOneAndEightMegabytesPasteWhole)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    struct Case
    {
        const char* name;
        UINT32 w, h; // noise: the PNG is about w × h × 3 bytes
    };
    for (const Case& c : {Case{"1 MB", 600, 600}, Case{"8 MB", 1640, 1640}})
    {
        SCOPED_TRACE(c.name);
        const Picture theirs = MakePicture(c.w, c.h, true);
        const Bytes png = PngOf(theirs);
        ASSERT_GT(png.size(), size_t(c.w) * c.h * 3);
        StepOwner owner(server.Name(), png, {});
        ASSERT_TRUE(owner.Owns());
        // The menu asks for text first (Paste's state): the owner offers none, and is not
        // left waiting in a transfer of its picture as text.
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        EXPECT_EQ(owner.DataAsked(), 0) << "a question read the owner's data";
        EXPECT_TRUE(Same(ClipboardPicture(), theirs)) << "the picture did not paste whole";
        EXPECT_TRUE(gf::ui::ClipboardOwnerAnswered());
        EXPECT_EQ(owner.Outwaited(), 0);
        EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }))
            << "the owner was left in a transfer";
    }
}

TEST_F(ClipboardSteps, TextInStepsReadsWholeAndPicturesAreNotAsked)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    std::string words;
    while (words.size() < 600 * 1024)
        words += "steps of text " + std::to_string(words.size()) + " ";
    StepOwner owner(server.Name(), Bytes(words.begin(), words.end()), {.type = "UTF8_STRING"});
    ASSERT_TRUE(owner.Owns());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* got = static_cast<const char*>(GetClipboardData(CF_TEXT));
    EXPECT_TRUE(got && got == words) << (got ? std::strlen(got) : 0) << " of " << words.size() << " bytes";
    CloseClipboard();
    EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }));
}

TEST_F(ClipboardSteps, ATransferThatStopsIsGivenUpAndItsLateStepsTaken)
{
    GF_OPEN_SCREEN("640x480x24");
    const Picture theirs = MakePicture(600, 600, true);
    StepOwner owner(server.Name(), PngOf(theirs), {.stallAfter = 4});
    ASSERT_TRUE(owner.Owns());
    // What the owner offers is known before the paste: the program's patience is the
    // transfer's alone, not also its answer to TARGETS on a loaded machine.
    ASSERT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }))
        << "the picture the owner announced was never known";

    // The owner stops after four steps of about seventeen: the paste gives up by itself,
    // empty, and says the owner did not answer; the owner is still in its transfer.
    {
        ProgramsOwnPatience patience;
        EXPECT_TRUE(ClipboardPicture().rgb.empty());
    }
    EXPECT_FALSE(gf::ui::ClipboardOwnerAnswered()) << "the paste did not say the owner did not answer";
    EXPECT_EQ(owner.Outwaited(), 0) << "the paste waited until the owner went on by itself";
    EXPECT_TRUE(owner.Transferring());
    EXPECT_EQ(owner.TargetsAsked(), 1);

    // The menu's state comes from what the owner said it offers: the owner, busy, is not
    // asked again.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(owner.TargetsAsked(), 1);

    // The owner goes on: its steps are taken and dropped, and it comes to its end.
    owner.Resume();
    EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }))
        << "the owner was left waiting";
    // A paste after it is whole: nothing of the dropped steps is in it.
    EXPECT_TRUE(Same(ClipboardPicture(), theirs));
    EXPECT_EQ(owner.Finished(), 2);
}

// An owner that never answers: whether it offers text or a picture is known without
// asking it again, and a paste gives up by itself, says so and does not ask it again.
TEST_F(ClipboardSteps, AnOwnerThatNeverAnswersIsAskedOnceAndAPasteGivesUp)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    StepOwner owner(server.Name(), PngOf(MakePicture(4, 4, false)), {.answers = StepOwner::Answers::Nothing});
    ASSERT_TRUE(owner.Owns());
    ASSERT_TRUE(Eventually([&] { return owner.TargetsAsked() == 1; })) << "what the owner offers was not asked";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << i;
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << i;
    }
    EXPECT_EQ(owner.TargetsAsked(), 1) << "the menu's state asked the owner again";

    ProgramsOwnPatience patience;
    for (bool picture : {true, false})
    {
        SCOPED_TRACE(picture ? "picture" : "text");
        if (picture)
            EXPECT_TRUE(ClipboardPicture().rgb.empty());
        else
            EXPECT_FALSE(PastedText());
        EXPECT_FALSE(gf::ui::ClipboardOwnerAnswered()) << "the paste did not say the owner did not answer";
    }
    EXPECT_EQ(owner.Outwaited(), 0) << "a paste waited until the owner let it go";
    EXPECT_EQ(owner.TargetsAsked(), 1) << "asked again";
    EXPECT_EQ(owner.DataAsked(), 0);
}

// An owner that said what it offers and then stops answering (a program stopped or hung):
// the item's state comes from what it said; the paste asks once, gives up and says so;
// after that the owner is not asked again until another program takes the clipboard.
TEST_F(ClipboardSteps, AnOwnerThatStopsAnsweringIsNotAskedAgainUntilTheClipboardChangesHands)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    const std::string path = "/pictures/red.png";
    std::optional<StepOwner> owner;
    owner.emplace(server.Name(), Bytes(path.begin(), path.end()),
                  StepOwner::Options{.type = "UTF8_STRING", .answers = StepOwner::Answers::TargetsOnly});
    ASSERT_TRUE(owner->Owns());
    ASSERT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }))
        << "the text the owner announced was never known";
    EXPECT_EQ(owner->DataAsked(), 0) << "a question read the owner's data";

    {
        ProgramsOwnPatience patience;
        EXPECT_FALSE(PastedText());
    }
    EXPECT_FALSE(gf::ui::ClipboardOwnerAnswered()) << "the paste did not say the owner did not answer";
    EXPECT_EQ(owner->Outwaited(), 0) << "the paste waited until the owner let it go";
    EXPECT_EQ(owner->DataAsked(), 1);
    // Pasting again asks nothing and says the same; the items are greyed.
    EXPECT_FALSE(PastedText());
    EXPECT_FALSE(gf::ui::ClipboardOwnerAnswered());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(owner->DataAsked(), 1) << "the owner that did not answer was asked again";
    EXPECT_EQ(owner->TargetsAsked(), 1);

    // Another program copies: it is asked, and its text pastes.
    owner.reset();
    const std::string blue = "/pictures/blue.png";
    StepOwner next(server.Name(), Bytes(blue.begin(), blue.end()), {.type = "UTF8_STRING"});
    ASSERT_TRUE(next.Owns());
    EXPECT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    EXPECT_EQ(PastedText(), blue);
    EXPECT_TRUE(gf::ui::ClipboardOwnerAnswered());
}

// Two programs copy a path one after the other: each paste takes the text on the clipboard
// then, and once no program holds the clipboard no text is offered.
TEST_F(ClipboardSteps, EachPasteTakesTheTextOnTheClipboardNow)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    for (const std::string path : {"/pictures/red.png", "/pictures/blue.png"})
    {
        SCOPED_TRACE(path);
        StepOwner owner(server.Name(), Bytes(path.begin(), path.end()), {.type = "UTF8_STRING"});
        ASSERT_TRUE(owner.Owns());
        ASSERT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
        for (int paste = 0; paste < 2; ++paste)
            EXPECT_EQ(PastedText(), path) << "paste " << paste;
        EXPECT_EQ(owner.DataAsked(), 2) << "each paste reads the owner's text";
    }
    EXPECT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_TEXT) == FALSE; }))
        << "text is still offered after its program went";
    EXPECT_FALSE(PastedText());
}
