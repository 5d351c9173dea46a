// The effect player: the library list, loading effects, the preview's 300 ms
// debounce, the parameters, importing into the library and mask editing in
// the Mini Editor.
#include "FurnacePlayerFixture.h"

#include "imaging/FileProblem.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileDialogAnswer.h"

#include <fstream>

using namespace playertest;

namespace
{
// An effect file of the older layout, written as the framework archive holds it.
void WriteOldEffect(const std::string& path)
{
    // The parent folders are created first, so CFile can create the file in a folder that is not
    // there yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CGraphMaster flow;
    CGraphParameter params;
    CFile file;
    ASSERT_TRUE(file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
    // The fields below follow the older layout's order: the magic, the name and description, four
    // numbers, an empty string, the bound parameters, the flow, and two trailing zeros.
    CArchive ar(&file, CArchive::store, 4096);
    ar << CGraphVirtualDevice::kOldVfboxMagic;
    ar << CString(u"Old Name") << CString(u"Old description");
    ar << 0x483D38 << 0x828282 << 100 << 100;
    ar << CString();
    params.SerializeBound(ar);
    flow.Serialize(ar, 0);
    ar << 0 << 0;
    // The archive is closed before the file so that its buffer is written out while the file is
    // still open.
    ar.Close();
    file.Close();
}

// Builds one published parameter row; position goes to nBoundID and param to nBoundParam as they
// are given.
GraphParameterItem Record(const char16_t* label, double value, double min, double max, int type, int position,
                          int param)
{
    GraphParameterItem r;
    r.strLabel = label;
    r.dValue = value;
    r.dMin = min;
    r.dMax = max;
    r.nType = type;
    r.nBoundID = position;
    r.nBoundParam = param;
    return r;
}
} // namespace

TEST_F(PlayerTest, AnEmptyLibraryGivesAnEmptyList)
{
    Open();
    // The first use fills the folder from the program's own effects, of which there may be some.
    const CString programVfbox = gf::PathJoin(gf::GetProgramFolder(), u"VFBOX");
    // With the error_code overload, a missing program folder leaves the loop with no entries
    // instead of throwing.
    std::error_code error;
    size_t expected = 0;
    for (const auto& entry : std::filesystem::directory_iterator(programVfbox.ToUtf8(), error))
        expected += entry.path().extension() == ".vfbox";
    // Opening creates the library folder under the documents folder even when no effect was copied
    // into it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Utf8("docs") + "/GlowFurnace/VFBOX"));
    EXPECT_EQ(player->m_Effects.size(), expected);
    EXPECT_EQ(listed.size(), expected);
    EXPECT_EQ(player->m_nPreviewRuns, 0) << "nothing to preview";
}

TEST_F(PlayerTest, TheFirstOpeningShowsTheSourceFittedAndNoParameterRows)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType});
    Open();
    ASSERT_NE(player->m_pPanel, nullptr);
    EXPECT_EQ(player->m_pPanel->GetRowCount(), 0) << "no row before an effect is loaded";
    EXPECT_EQ(player->m_nPreviewRuns, 0) << "no effect remembered, nothing run";
    // What the dialog shows where the preview is, whatever part of it is painted
    // again last: the source's colour.
    const HWND dialog = player->GetSafeHwnd();
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The dialog and each of its children are painted again, so whatever part of the window paints
    // last decides the pixel that is checked.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    gf::testing::RunUntilIdle();
    RECT preview;
    ::GetWindowRect(player->m_wndPreview.GetSafeHwnd(), &preview);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&preview), 2);
    const gf::Pixels shown = gf::testing::WindowPixels(dialog);
    // The centre of the preview area shows the source's colour, RGB(90, 60, 30), because no effect
    // has changed it yet.
    EXPECT_EQ(shown.At((preview.left + preview.right) / 2, (preview.top + preview.bottom) / 2), RGB(90, 60, 30));
}

TEST_F(PlayerTest, TheListShowsEachFileWithItsThumbnailOrTheDefaultOneAndOldFilesStillLoad)
{
    WriteEffect(LibraryFile("b_new.vfbox"), u"Brand New", {kHalfType}, true);
    WriteOldEffect(LibraryFile("a_old.vfbox"));
    // A file with another extension is not listed.
    std::ofstream(LibraryFile("c_notes.txt")) << "not an effect";
    Open();

    // The two entries are sorted by file name, which puts a_old before b_new.
    ASSERT_EQ(player->m_Effects.size(), 2u) << "only .vfbox files, sorted";
    const struct
    {
        std::string file, name;
        bool defaultThumbnail;
        int iconWidth;
    } expected[] = {
        {"a_old.vfbox", "", true, 64}, // the older layout carries no name or thumbnail for the list
        {"b_new.vfbox", "Brand New", false, 12},
    };
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Utf8(player->m_Effects[i].path), LibraryFile(expected[i].file.c_str()));
        EXPECT_EQ(Utf8(player->m_Effects[i].name), expected[i].name);
        EXPECT_EQ(player->m_Effects[i].defaultThumbnail, expected[i].defaultThumbnail) << expected[i].file;
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[i].name, expected[i].name);
        EXPECT_EQ(listed[i].description, LibraryFile(expected[i].file.c_str())) << "the full path";
        EXPECT_EQ(listed[i].iconWidth, expected[i].iconWidth) << "the default picture is 64 wide";
    }

    // Chosen from the list, the old file loads, is remembered and previewed.
    player->ChooseEffect(player->m_Effects[0].path, player->m_Effects[0].name);
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"Lastvfbox", u"")), LibraryFile("a_old.vfbox"));
    // The default "x" tells an empty stored name apart from a missing key: the old file has no
    // name, so an empty one is stored.
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"LastvfboxName", u"x")), "");
    EXPECT_EQ(player->m_nPreviewRuns, 1);
    WaitForRun();
    // Two nodes: the old file's flow only has its default objects.
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 2) << "the old file's default flow";
}

TEST_F(PlayerTest, TheLastEffectIsReopenedAndPreviewedByTheFirstTimer)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType});
    WriteProfileString(u"Settings", u"Lastvfbox", CString::FromUtf8(LibraryFile("half.vfbox")));
    // The remembered name differs in case from the file's "Half"; the list marks the stored name,
    // as the next check shows.
    WriteProfileString(u"Settings", u"LastvfboxName", u"HALF");
    Open();
    EXPECT_EQ(listSelected, "HALF");
    // The main image, the Half object and the output.
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 3);
    EXPECT_EQ(player->m_nPreviewRuns, 0) << "the first preview waits for timer 1";
    // Timer 1 falls due within the first 100 ms of the clock.
    Tick(100);
    EXPECT_EQ(player->m_nPreviewRuns, 1);
    WaitForRun();
    // The preview shows the effect's result.
    const CQuickBitmap& shown = player->m_wndPreview.GetShown();
    ASSERT_TRUE(shown.IsValid());
    // The middle pixel: row height / 2, column width / 2, with 4 bytes a pixel.
    const BYTE* p = shown.GetBits() + (shown.GetWidth() * (shown.GetHeight() / 2) + shown.GetWidth() / 2) * 4;
    // The Half effect's bytes 30, 200, 10; the source's colour is gone.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{30, 200, 10}));
    EXPECT_EQ(Progress(), 0);
}

TEST_F(PlayerTest, EffectsThatCannotBeReadAreSaidAndLeaveTheLoadedEffect)
{
    WriteEffect(LibraryFile("good.vfbox"), u"Good", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    const std::string damaged = LibraryFile("damaged.vfbox");
    {
        std::string bytes = ReadFileBytes(LibraryFile("good.vfbox"));
        // Only the first half of a valid file is kept, so reading stops partway.
        bytes.resize(bytes.size() / 2);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    // Twelve bytes that do not start with either magic.
    std::ofstream(LibraryFile("wrong.vfbox"), std::ios::binary) << "XXXXXXXXXXXX";
    // Whether read in part, refused by its magic or not opened at all, the file leaves the
    // loaded effect with its row and its objects.
    const struct
    {
        std::string file;
        std::string message;
        int rows; // of the panel afterwards
        int nodes;
    } cases[] = {
        {damaged, Utf8(FileProblemText(CString::FromUtf8(damaged), FileProblem::Damaged)), 1, 3},
        {LibraryFile("wrong.vfbox"), "Error\nThis is not Virtual Device compatible file.", 1, 3},
        {dir.Utf8("missing.vfbox"),
         Utf8(FileProblemText(CString::FromUtf8(dir.Utf8("missing.vfbox")), FileProblem::Missing)), 1, 3},
    };
    Open();
    for (const auto& c : cases)
    {
        // The good effect is loaded again before each case, so every failed load starts from the
        // same state.
        ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("good.vfbox"))), 1);
        ASSERT_EQ(player->m_pPanel->GetRowCount(), 1);
        messages.clear();
        // LoadEffect returns 0 and shows one message for each kind of failure.
        EXPECT_EQ(player->LoadEffect(CString::FromUtf8(c.file)), 0) << c.file;
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.file;
        EXPECT_EQ(player->m_Params.GetCount(), c.rows) << c.file;
        EXPECT_EQ(player->m_pPanel->GetRowCount(), c.rows) << c.file;
        EXPECT_EQ(player->m_pFlow->GetNodeCount(), c.nodes) << c.file;
    }

    // While the flow runs nothing is loaded.
    HoldObject::aborted = false;
    WriteEffect(LibraryFile("hold.vfbox"), u"Hold", {kHoldType});
    ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("hold.vfbox"))), 1);
    // The hold object keeps this preview running until the flow is stopped.
    player->RunPreviewNow();
    WaitUntilHeld();
    // Refused without a message check: the flow is busy.
    EXPECT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("good.vfbox"))), 0);
    // Ends the held run so that the test does not finish with a thread still running.
    player->m_pFlow->Stop();
}

TEST_F(PlayerTest, ADamagedEffectChosenInTheListIsSaidAndTheLoadedOneStays)
{
    WriteEffect(LibraryFile("a_good.vfbox"), u"Good", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    {
        std::string bytes = ReadFileBytes(LibraryFile("a_good.vfbox"));
        // Two thirds of a valid file: readable at its start, then cut off.
        bytes.resize(bytes.size() * 2 / 3);
        std::ofstream(LibraryFile("b_damaged.vfbox"), std::ios::binary) << bytes;
    }
    Open();
    // The second advanced past the debounce, then a WM_HSCROLL with code 8 from the list window,
    // which the player treats as a final choice of listIndex.
    auto choose = [this](int index)
    {
        Tick(1000);
        listIndex = index;
        ::SendMessage(player->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(8, 0), reinterpret_cast<LPARAM>(listWindow));
        WaitForRun();
    };
    choose(0);
    ASSERT_EQ(player->m_pPanel->GetRowCount(), 1);
    ASSERT_EQ(player->m_nPreviewRuns, 1);
    // The preview's red follows the Amount parameter: 10 here, and 40, 60 or 70 after the changes
    // in the tests below.
    EXPECT_EQ(ShownRed(), 10) << "the good effect's picture";
    messages.clear();

    choose(1);
    EXPECT_EQ(messages, std::vector<std::string>{Utf8(
                            FileProblemText(CString::FromUtf8(LibraryFile("b_damaged.vfbox")), FileProblem::Damaged))});
    EXPECT_EQ(player->m_pPanel->GetRowCount(), 1) << "the good effect's row";
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 3) << "the good effect's objects";
    // The failed choice starts no preview.
    EXPECT_EQ(player->m_nPreviewRuns, 1);
    EXPECT_EQ(ShownRed(), 10) << "the preview still shows the good effect's picture";
    // The list's mark goes back to the effect that is still loaded.
    EXPECT_EQ(listSelected, "Good") << "the list marks the effect that stays";
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"Lastvfbox", u"")), LibraryFile("a_good.vfbox"));
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"LastvfboxName", u"")), "Good");
}

TEST_F(PlayerTest, TwoParameterChangesWithin300MsRunOnePreview)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    Open();
    player->ChooseEffect(CString::FromUtf8(LibraryFile("half.vfbox")), u"Half");
    WaitForRun();
    ASSERT_EQ(player->m_nPreviewRuns, 1);
    // The Half object is node 3, after the main image and the output.
    CGraphNode* half = player->m_pFlow->FindNode(3);
    ASSERT_NE(half, nullptr);

    // Each step: time since the last, the new value, runs started so far.
    const struct
    {
        uint64_t after;
        double value;
        int runs;
    } steps[] = {{1000, 40, 2}, {100, 60, 2}, {199, 70, 2}};
    for (const auto& s : steps)
    {
        Tick(s.after);
        ChangeParameter(s.value);
        EXPECT_EQ(player->m_nPreviewRuns, s.runs) << s.value;
        EXPECT_EQ(player->m_Params.GetAt(0)->dValue, s.value);
        // The parameter is set on the object even when its preview is held back.
        EXPECT_EQ(half->GetParamValue(0), s.value) << "the value reaches the object even when no run starts";
        WaitForRun();
    }
    EXPECT_EQ(ShownRed(), 40) << "the dropped changes are not shown yet";
    // The burst gives one run when 300 ms have passed since its last change, and it shows the last value.
    Tick(299);
    EXPECT_EQ(player->m_nPreviewRuns, 2);
    Tick(1);
    EXPECT_EQ(player->m_nPreviewRuns, 3);
    WaitForRun();
    EXPECT_EQ(ShownRed(), 70);
    Tick(1000);
    // The two held-back changes give a single run.
    EXPECT_EQ(player->m_nPreviewRuns, 3) << "one run for the burst";
}

TEST_F(PlayerTest, AChangeTheFlowDroppedIsPreviewedWhenTheWindowEnds)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    // Whether the first change's run ended before the second change, or was stopped by it.
    for (const bool firstRunEnds : {true, false})
    {
        // No effect reopened by itself.
        WriteProfileString(u"Settings", u"Lastvfbox", u"");
        Open();
        player->ChooseEffect(CString::FromUtf8(LibraryFile("half.vfbox")), u"Half");
        WaitForRun();
        // Past the debounce, so the change to 40 starts run 2 at once.
        Tick(1000);
        ChangeParameter(40);
        ASSERT_EQ(player->m_nPreviewRuns, 2);
        if (firstRunEnds)
        {
            WaitForRun();
            EXPECT_EQ(ShownRed(), 40);
        }
        // The change to 60 comes 100 ms after run 2 started and is held back.
        Tick(100);
        ChangeParameter(60);
        EXPECT_EQ(player->m_nPreviewRuns, 2) << firstRunEnds;
        // 300 ms after that change, run 3 starts and shows 60.
        Tick(300);
        EXPECT_EQ(player->m_nPreviewRuns, 3) << firstRunEnds;
        WaitForRun();
        EXPECT_EQ(ShownRed(), 60) << firstRunEnds;
        EXPECT_EQ(Progress(), 0);
        // The player is deleted, then the clock moves, so that none of its timers carries over
        // into the next pass.
        player.reset();
        Tick(1000);
    }
}

TEST_F(PlayerTest, APreviewOwedToADroppedChangeGoesWithTheEffectOrThePlayer)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    for (const bool close : {false, true})
    {
        WriteProfileString(u"Settings", u"Lastvfbox", u"");
        Open();
        player->ChooseEffect(CString::FromUtf8(LibraryFile("half.vfbox")), u"Half");
        WaitForRun();
        // 100 ms after the preview: the change to 40 falls within the debounce and is held back,
        // leaving a preview owed.
        Tick(100);
        ChangeParameter(40);
        ASSERT_EQ(player->m_nPreviewRuns, 1) << "dropped: owed";
        const int objectRuns = HalfObject::runs.load();
        // Either way, closing the window or loading the effect again must drop the owed preview.
        if (close)
            player->DestroyWindow();
        else
            ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("half.vfbox"))), 1);
        Tick(1000);
        EXPECT_EQ(player->m_nPreviewRuns, 1) << close;
        // The Half object did not run again either.
        EXPECT_EQ(HalfObject::runs.load(), objectRuns) << close;
        player.reset();
        Tick(1000);
    }
}

TEST_F(PlayerTest, ProcessWithin300MsOfARunStartsNothing)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType});
    Open();
    player->ChooseEffect(CString::FromUtf8(LibraryFile("half.vfbox")), u"Half");
    WaitForRun();
    Tick(299);
    Click(IDOK);
    EXPECT_EQ(player->m_nFullRuns, 0);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Visible(IDC_PLAYER_ABORT));
    EXPECT_TRUE(::IsWindowVisible(player->GetSafeHwnd()));
    // Pressing "Process" again is the user's: nothing starts by itself.
    Tick(1000);
    EXPECT_EQ(player->m_nFullRuns, 0);
    EXPECT_EQ(player->m_nPreviewRuns, 1);
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(PlayerTest, ImportAsksBeforeCopyingAndNeverWritesOverAnotherFileUnasked)
{
    const struct
    {
        const char* label;
        bool exists;
        std::deque<int> answers;
        size_t questions;
        bool libraryIsImported;
    } cases[] = {
        {"not copied", true, {IDNO}, 1, false},
        {"exists, No", true, {IDYES, IDNO}, 2, false},
        {"exists, Yes", true, {IDYES, IDYES}, 2, true},
        {"new name", false, {IDYES}, 1, true},
    };
    WriteEffect(dir.Utf8("other/sub/fx.vfbox"), u"Imported", {kHalfType, kHalfType});
    const auto imported = ReadFileBytes(dir.Utf8("other/sub/fx.vfbox"));
    for (const auto& c : cases)
    {
        // The library is removed so that each case starts with only the file it writes.
        std::filesystem::remove_all(dir.Utf8("docs"));
        if (c.exists)
            WriteEffect(LibraryFile("fx.vfbox"), u"Library", {kHalfType});
        Open();
        const size_t before = player->m_Effects.size();
        messages.clear();
        // The message-box fake answers each question in this order.
        answers = c.answers;
        player->ImportEffect(CString::FromUtf8(dir.Utf8("other/sub/fx.vfbox")));

        ASSERT_EQ(messages.size(), c.questions) << c.label;
        EXPECT_EQ(messages[0],
                  "Copy to Virtual Effect Library?\nDo you want to copy the loaded VFBOX file to the "
                  "shared Library?");
        if (c.questions == 2)
        {
            EXPECT_EQ(messages[1], "Library Item Exist\nVirtual Effect shared Library Item under the name "
                                   "'fx.vfbox' already exists.\nReplace?");
        }
        const bool inLibrary = std::filesystem::exists(LibraryFile("fx.vfbox"));
        // The library file is there if it already existed or if the import copied it.
        EXPECT_EQ(inLibrary, c.exists || c.libraryIsImported) << c.label;
        if (inLibrary)
        {
            // The library holds the imported bytes only when the replace question was answered
            // Yes, or when nothing was there before.
            EXPECT_EQ(ReadFileBytes(LibraryFile("fx.vfbox")) == imported, c.libraryIsImported) << c.label;
        }
        // The copy takes only the file name, not the source's sub folder.
        EXPECT_FALSE(std::filesystem::exists(LibraryFile("sub"))) << "the bare file name only";
        // The list only grows when a new file is added; replacing a file keeps the count.
        EXPECT_EQ(player->m_Effects.size(), before + (!c.exists && c.libraryIsImported ? 1 : 0)) << c.label;
        // The imported effect is the one in use, whatever became of the copy.
        EXPECT_EQ(player->m_pFlow->GetNodeCount(), 4) << c.label;
        // The remembered path is the imported file where it was picked, not the library copy.
        EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"Lastvfbox", u"")), dir.Utf8("other/sub/fx.vfbox"));
        EXPECT_EQ(player->m_nPreviewRuns, 1) << c.label;
        WaitForRun();
        player.reset();
        Tick(1000);
    }
}

// A damaged file imported over a loaded effect is said; the effect, its panel and its
// preview stay, and nothing runs.
TEST_F(PlayerTest, ARefusedImportLeavesTheLoadedEffectItsPanelAndItsPreview)
{
    WriteEffect(LibraryFile("good.vfbox"), u"Good", {kHalfType}, false, true,
                {Record(u"Amount", 10, 0, 100, TYPE_SLIDER, 0, 0)});
    const std::string damaged = dir.Utf8("other/damaged.vfbox");
    {
        std::filesystem::create_directories(dir.Utf8("other"));
        std::string bytes = ReadFileBytes(LibraryFile("good.vfbox"));
        bytes.resize(bytes.size() * 2 / 3);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    Open();
    Tick(1000);
    listIndex = 0;
    ::SendMessage(player->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(8, 0), reinterpret_cast<LPARAM>(listWindow));
    WaitForRun();
    ASSERT_EQ(player->m_pPanel->GetRowCount(), 1);
    ASSERT_EQ(ShownRed(), 10) << "the good effect's picture";
    // Kept to show below that the same flow object stays, not one loaded again.
    const CGraphMaster* flow = player->m_pFlow.get();
    const int runs = player->m_nPreviewRuns;

    messages.clear();
    answers = {IDNO};
    player->ImportEffect(CString::FromUtf8(damaged));
    ASSERT_EQ(messages.size(), 2u);
    // The first message reports the damaged file.
    EXPECT_EQ(messages[0], Utf8(FileProblemText(CString::FromUtf8(damaged), FileProblem::Damaged)));
    EXPECT_EQ(player->m_pFlow.get(), flow) << "the loaded effect's flow";
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 3);
    EXPECT_EQ(player->m_Params.GetCount(), 1);
    EXPECT_EQ(player->m_pPanel->GetRowCount(), 1) << "the panel keeps its row";
    EXPECT_EQ(player->m_nPreviewRuns, runs) << "nothing runs";
    gf::testing::RunUntilIdle();
    EXPECT_EQ(ShownRed(), 10) << "the preview keeps the effect's picture";
}

TEST_F(PlayerTest, TheMaskToggleOpensTheMiniEditorAndClosingItEndsEditingOnly)
{
    // Main Image -> Half -> Mask -> Output, with the Mask's "Edit Mask" button published.
    WriteEffect(LibraryFile("mask.vfbox"), u"Masked", {kHalfType, NODE_MASK}, false, true,
                {Record(u"Edit Mask", 0, 0, 1, TYPE_PUSHBUTTON, 1, 0)});
    Open();
    player->ChooseEffect(CString::FromUtf8(LibraryFile("mask.vfbox")), u"Masked");
    WaitForRun();
    // The Mask is node 4, after the Half object at 3.
    auto* mask = dynamic_cast<CGraphMask*>(player->m_pFlow->FindNode(4));
    ASSERT_NE(mask, nullptr);

    // The published button, pressed in the panel, asks the player through 2039.
    Tick(1000);
    player->m_pPanel->SetCurrentRow(0);
    // Applying the panel with row 0 selected presses the published Edit Mask button.
    player->ApplyPanel();
    ASSERT_TRUE(player->IsMaskEditing());
    ASSERT_TRUE(player->m_pEditDlg);
    const HWND editor = player->m_pEditDlg->GetSafeHwnd();
    char16_t title[32] = {};
    ::GetWindowText(editor, title, 31);
    EXPECT_EQ(std::u16string(title), u"Mini Editor");
    // The mask host fake counts the editors it made.
    EXPECT_EQ(maskHost.made, 1);
    // The published row's label changes while editing, in the panel and in the stored parameter.
    EXPECT_EQ(Utf8(player->m_pPanel->GetRowText(0)), "Finish Editing");
    EXPECT_EQ(Utf8(player->m_Params.GetAt(0)->strLabel), "Finish Editing");
    WaitForRun();

    // Closing the Mini Editor ends the editing and keeps the painted mask.
    Tick(1000);
    const int runs = player->m_nPreviewRuns;
    ::SendMessage(editor, WM_CLOSE, 0, 0);
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(player->IsMaskEditing());
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(mask->m_pEditor, nullptr);
    ASSERT_TRUE(mask->m_Plane.IsValid());
    // The value the editor painted stays in the mask's plane after the editor is gone.
    EXPECT_EQ(mask->m_Plane.GetData()[0], 200);
    EXPECT_EQ(Utf8(player->m_pPanel->GetRowText(0)), "Edit Mask");
    // Ending the edit runs one preview.
    EXPECT_EQ(player->m_nPreviewRuns, runs + 1);
    WaitForRun();

    // Requests that begin nothing: something that is no object of the flow, another code.
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(player.get()), 0);
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 3);
    EXPECT_FALSE(player->IsMaskEditing());
    EXPECT_EQ(maskHost.made, 1);

    // The toggle: begin, then end through the Mini Editor's command.
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    ASSERT_TRUE(player->IsMaskEditing());
    ::SendMessage(player->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(cmd::kFinishMaskEditing, 0), 0);
    EXPECT_FALSE(player->IsMaskEditing());
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    ASSERT_TRUE(player->IsMaskEditing());
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    EXPECT_FALSE(player->IsMaskEditing());
    // Three editors so far: the panel's press and the two requests with code 0.
    EXPECT_EQ(maskHost.made, 3);

    // A Mini Editor closed when its editing is already over begins none.
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    ASSERT_TRUE(player->IsMaskEditing());
    // The mask ends the editing itself, so the close that follows finds nothing to end and does
    // not start a new edit.
    mask->EndMaskEditing(1);
    ::SendMessage(player->m_pEditDlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(player->IsMaskEditing());
    // No editor made by the close.
    EXPECT_EQ(maskHost.made, 4);
    gf::testing::RunUntilIdle();
    WaitForRun();
}

TEST_F(PlayerTest, ClosingThePlayerWhileEditingAMaskLetsGoOfTheEditor)
{
    WriteEffect(LibraryFile("mask.vfbox"), u"Masked", {NODE_MASK});
    Open();
    ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("mask.vfbox"))), 1);
    // The editor paints over the flow's main image, which the first preview sets.
    player->RunPreviewNow();
    WaitForRun();
    // Only the Mask is in this effect, so it is node 3.
    CGraphNode* mask = player->m_pFlow->FindNode(3);
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    ASSERT_TRUE(player->IsMaskEditing());
    const HWND editor = player->m_pEditDlg->GetSafeHwnd();
    // Loading another effect ends the editing first: the editor belongs to the old flow.
    ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("mask.vfbox"))), 1);
    EXPECT_FALSE(::IsWindow(editor));
    Tick(1000);
    player->RunPreviewNow();
    WaitForRun();
    // The reload built a new flow, so its mask is looked up again.
    mask = player->m_pFlow->FindNode(3);
    ::SendMessage(player->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(mask), 0);
    ASSERT_TRUE(player->IsMaskEditing());
    const HWND second = player->m_pEditDlg->GetSafeHwnd();
    // Closing the player closes the editor and releases both the flow and the edit dialog.
    player->DestroyWindow();
    EXPECT_FALSE(::IsWindow(second));
    EXPECT_EQ(player->m_pFlow, nullptr);
    EXPECT_EQ(player->m_pEditDlg, nullptr);
}

TEST_F(PlayerTest, AChoiceInTheListLoadsAndRemembersTheEffect)
{
    WriteEffect(LibraryFile("a.vfbox"), u"First", {kHalfType});
    WriteEffect(LibraryFile("b.vfbox"), u"Second", {kHalfType, kHalfType});
    Open();
    ASSERT_NE(listWindow, nullptr);
    // The list fake records the layout it was given.
    EXPECT_EQ(dynamic_cast<RecordingList&>(*player->m_pList).layout, "1x30")
        << "one column of 30-pixel cells";
    const struct
    {
        int code;
        int index;
        // Two nodes means the default flow, with no effect loaded.
        int nodes;        // of the flow afterwards
        const char* last; // "Lastvfbox" afterwards
        int runs;
    } steps[] = {
        {5, 1, 2, "", 0},        // still changing: nothing yet
        {8, -1, 2, "", 0},       // nothing selected
        {8, 1, 4, "b.vfbox", 1}, // chosen
        {8, 0, 3, "a.vfbox", 2},
    };
    for (const auto& s : steps)
    {
        // Each step begins one second after the last, so no run is held back by the debounce.
        Tick(1000);
        listIndex = s.index;
        ::SendMessage(player->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(s.code, 0),
                      reinterpret_cast<LPARAM>(listWindow));
        WaitForRun();
        EXPECT_EQ(player->m_pFlow->GetNodeCount(), s.nodes) << s.code << " " << s.index;
        // An empty entry stands for no remembered file.
        const std::string last = *s.last ? LibraryFile(s.last) : std::string();
        EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"Lastvfbox", u"")), last);
        EXPECT_EQ(player->m_nPreviewRuns, s.runs);
    }
    // The name of the last effect chosen, "First", is remembered along with its path.
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"LastvfboxName", u"")), "First");
}

TEST_F(PlayerTest, TheLinkOpensTheWebPageWithoutAShell)
{
    Open();
    // The link's text shows the product line, while the click opens the document's home page URL.
    EXPECT_EQ(Utf8(player->GetItemText(IDC_PLAYER_LINK)), "http://Powered by Glow-Furnace");
    Click(IDC_PLAYER_LINK);
    // The page is opened through xdg-open with the document's home page URL, not through a shell.
    EXPECT_EQ(started, std::vector<std::string>{"xdg-open [" + Utf8(CGlowFurnaceDoc::kHomePageUrl) + "]"});
}

TEST_F(PlayerTest, ImportAsksForTheFileStartingAtTheLastEffect)
{
    WriteEffect(dir.Utf8("other/picked.vfbox"), u"Picked", {kHalfType, kHalfType});
    // The remembered effect no longer exists, but its folder does, and that is where the file
    // dialog starts.
    WriteProfileString(u"Settings", u"Lastvfbox", CString::FromUtf8(dir.Utf8("other/gone.vfbox")));
    Open();
    {
        // An empty answer is a cancelled file dialog.
        FileDialogAnswer cancel(u"");
        Click(IDC_PLAYER_IMPORT);
        EXPECT_EQ(cancel.m_title, u"Load Virtual Effect file");
    }
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 2) << "cancelled: nothing loaded";
    EXPECT_TRUE(messages.empty());

    // No to the copy question, so the picked file is used where it is.
    answers = {IDNO};
    {
        // A bare name is looked for in the folder of the last effect.
        FileDialogAnswer pick(u"picked.vfbox");
        Click(IDC_PLAYER_IMPORT);
    }
    // The picked effect, with its two Half objects, is loaded.
    EXPECT_EQ(player->m_pFlow->GetNodeCount(), 4);
    EXPECT_EQ(Utf8(GetProfileString(u"Settings", u"Lastvfbox", u"")), dir.Utf8("other/picked.vfbox"));
    // The only message is the copy question.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("picked.vfbox")));
    WaitForRun();
}
