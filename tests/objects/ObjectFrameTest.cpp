// The processing template, the size information, the shared resets and push
// buttons, and the per-thread random numbers that objects draw.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/common/ObjectFrame.h"
#include "platform/base/Rand.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace objtest;

namespace
{
// The template's steps with an inverted blue byte as step 4.
class CTemplateProbe : public CGraphNode
{
public:
    CTemplateProbe() : CGraphNode(u"Template test", u"", u"probe") {}
    // When BeginProcess fails the probe returns 0 before touching the output. On success the
    // output already holds the input's pixels, size and tags, and the loop then flips byte 0 of
    // every 4-byte pixel.
    int Process(CQuickBitmap* input) override
    {
        if (!BeginProcess(*this, input))
            return 0;
        BYTE* p = m_bmpOutput.GetBits();
        for (int i = 0; i < m_bmpOutput.GetWidth() * m_bmpOutput.GetHeight(); ++i, p += 4)
            p[0] = static_cast<BYTE>(255 - p[0]);
        return 1;
    }
    // Only the template's two-input steps run, so on success the output is image 1 unchanged.
    int ProcessTwo(CQuickBitmap* a, CQuickBitmap* b) override { return BeginProcessTwo(*this, a, b); }
};

// Three rows; the reset names row 0 only, the push button of row 2 resets.
class CResetProbe : public CGraphNode
{
public:
    // Rows 0 and 1 are sliders on 0..10 with value 5; row 2 is a push button on 0..1.
    CResetProbe() : CGraphNode(u"Reset test", u"", u"probe")
    {
        AddParameter(u"a", 5, 0, 10, TYPE_SLIDER);
        AddParameter(u"b", 5, 0, 10, TYPE_SLIDER);
        AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
    }
    void ResetParams() override { ResetRow0(*this); }
    // Only a press on row 2 resets. The test shows that a press on row 1 still returns 1 but
    // leaves the rows alone.
    int OnButton(int row, int) override { return ResetOnButtonRow(*this, row, 2); }
};

// Draws five numbers per processing; optionally takes turns with other probes sharing
// `turns`, so that runs on several threads interleave number by number.
class CRandomProbe : public CGraphNode
{
public:
    CRandomProbe() : CGraphNode(u"Random test", u"", u"probe") {}
    int Process(CQuickBitmap* input) override
    {
        if (!BeginProcess(*this, input))
            return 0;
        numbers.clear();
        for (int i = 0; i < 5; ++i)
        {
            if (turns)
            {
                // For example, with seats 2 and seat 1 the five numbers are drawn at turns 1, 3,
                // 5, 7 and 9.
                const int mine = i * seats + seat;
                // atomic wait blocks only while the value still equals now, so the value is loaded
                // again after each wake until it reaches this probe's turn.
                for (int now = turns->load(); now != mine; now = turns->load())
                    turns->wait(now);
            }
            numbers.push_back(GfRand());
            if (turns)
            {
                // The turn advances only after the draw, and everyone waiting is woken so the next
                // seat can find that its turn has come.
                ++*turns;
                turns->notify_all();
            }
        }
        return 1;
    }
    std::vector<int> numbers;
    // Number i is drawn at turn i * seats + seat.
    std::atomic<int>* turns = nullptr;
    int seats = 1, seat = 0;
};

// Rewrites a label, a range, an enabled state and its icon over and over while
// it is processed, until the test has read enough.
class CRelabelProbe : public CGraphNode
{
public:
    // Both labels are '|'-separated lists; item 1 is "second" in one and "x" in the other, which
    // the reading test checks.
    static constexpr const char16_t* kLongLabel =
        u"A label long enough to live on the heap|second|third|fourth";
    static constexpr const char16_t* kOtherLabel =
        u"Another label, longer still, so that it needs a new block|x";

    CRelabelProbe() : CGraphNode(u"Relabel test", u"", u"probe")
    {
        AddParameter(kLongLabel, 0, 0, 3, TYPE_ONEOFMANY);
        AddParameter(u"Value", 0, 0, 10, TYPE_SLIDER);
        small.Create(3, 3);
        small.Fill(RGB(3, 3, 3), 255);
        large.Create(40, 20);
        large.Fill(RGB(40, 40, 40), 255);
    }
    // Setting inside to 1 and notifying releases the test thread that waits on inside. The loop
    // then alternates the two states until stop is set.
    int Process(CQuickBitmap* input) override
    {
        if (!BeginProcess(*this, input))
            return 0;
        inside = 1;
        inside.notify_all();
        for (int i = 0; !stop.load(); ++i)
        {
            // Odd passes set the other label, enable row 1, widen its max to 20 and show the 40 x
            // 20 icon. Even passes set the long label, disable row 1, set max 10 and show the 3 x
            // 3 icon.
            const bool odd = i & 1;
            m_Params.SetLabel(0, odd ? kOtherLabel : kLongLabel);
            m_Params.Enable(1, odd);
            m_Params.SetRange(1, 0, odd ? 20 : 10);
            SetIconPicture(odd ? &large : &small);
        }
        return 1;
    }
    std::atomic<int> inside{0}; // a whole word, waited on
    std::atomic<bool> stop{false};
    // The fill values 3 and 40 equal the pictures' widths, so a reader can tell which picture it
    // holds from one byte.
    CQuickBitmap small, large;
};

// A flow Main Image -> node -> Output.
template <class T> T* AddBetween(CGraphMaster& flow, T* node)
{
    // The new id comes from pre-incrementing the flow's counter. The node reads the Main Image,
    // and the Output is rewired to read the node instead.
    node->m_pMaster = &flow;
    node->m_nID = ++flow.m_nNextID;
    node->m_nInput1 = flow.m_nMainImageID;
    flow.AddNode(node);
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    return node;
}

void MakeImage(CQuickBitmap& image, int w, int h, int model, int channel)
{
    image.Create(w, h);
    BYTE* p = image.GetBits();
    // Byte i holds i * 7 modulo 256; for example byte 1 is 7 and byte 37 is 259 - 256 = 3. Byte 0
    // is 0, so after inversion it reads 255.
    for (int i = 0; i < w * h * 4; ++i)
        p[i] = static_cast<BYTE>(i * 7);
    image.m_nColorModel = model;
    image.m_nChannel = channel;
}

std::vector<BYTE> Pixels(const CQuickBitmap& image)
{
    const BYTE* p = image.GetBits();
    return std::vector<BYTE>(p, p + image.GetWidth() * image.GetHeight() * 4);
}

// A null input must report "Serious Error" and a 0 x 0 input "No Valid Input". Either failure
// returns 0 and leaves the previous output's pixels in place.
TEST(ProcessTemplate, FailuresLeaveTheOutputUntouched)
{
    CQuickBitmap empty;
    struct Case
    {
        const char* what;
        CQuickBitmap* input;
        const char16_t* message;
    } cases[] = {{"no input", nullptr, u"Serious Error"}, {"0 x 0 input", &empty, u"No Valid Input"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTemplateProbe probe;
        CQuickBitmap previous;
        MakeImage(previous, 3, 2, 0, 0);
        probe.m_bmpOutput.CopyFrom(&previous);
        EXPECT_EQ(probe.Process(c.input), 0);
        EXPECT_EQ(probe.m_strError, c.message);
        EXPECT_EQ(Pixels(probe.m_bmpOutput), Pixels(previous));

        CQuickBitmap good;
        MakeImage(good, 2, 2, 0, 0);
        CTemplateProbe two;
        two.m_bmpOutput.CopyFrom(&previous);
        // Bad input in either slot of ProcessTwo fails; the message is checked after the first
        // call only.
        EXPECT_EQ(two.ProcessTwo(c.input, &good), 0);
        EXPECT_EQ(two.m_strError, c.message);
        EXPECT_EQ(two.ProcessTwo(&good, c.input), 0);
        EXPECT_EQ(Pixels(two.m_bmpOutput), Pixels(previous));
    }
}

// On success the output takes the input's size, colour model and channel. Only the probe's own
// step changes byte 0, and the input itself stays as it was.
TEST(ProcessTemplate, SuccessCopiesSizeAndTagsAndLeavesTheInput)
{
    CTemplateProbe probe;
    CQuickBitmap input;
    MakeImage(input, 5, 3, COLORMODEL_LAB, 2);
    const std::vector<BYTE> before = Pixels(input);
    ASSERT_EQ(probe.Process(&input), 1);
    EXPECT_EQ(Pixels(input), before);
    EXPECT_TRUE(probe.m_strError.IsEmpty());
    ASSERT_EQ(probe.m_bmpOutput.GetWidth(), 5);
    ASSERT_EQ(probe.m_bmpOutput.GetHeight(), 3);
    EXPECT_EQ(probe.m_bmpOutput.m_nColorModel, COLORMODEL_LAB);
    EXPECT_EQ(probe.m_bmpOutput.m_nChannel, 2);
    EXPECT_EQ(probe.m_bmpOutput.GetBits()[0], 255 - before[0]);
    EXPECT_EQ(probe.m_bmpOutput.GetBits()[1], before[1]);

    CQuickBitmap second;
    MakeImage(second, 5, 3, COLORMODEL_RGB, 0);
    ASSERT_EQ(probe.ProcessTwo(&input, &second), 1);
    // ProcessTwo keeps image 1's tag (LAB) rather than image 2's (RGB).
    EXPECT_EQ(Pixels(probe.m_bmpOutput), before) << "image 1 is the output";
    EXPECT_EQ(probe.m_bmpOutput.m_nColorModel, COLORMODEL_LAB);
}

TEST(SizeInformation, BroadcastWithAZeroSizeKeepsWhatWasThere)
{
    // Each of the four sizes is zeroed in turn. Any zero makes both Store and StoreScale return 0
    // and leave the defaults: scale 1, region 0..1, no full width, whole view.
    for (int zero = 0; zero < 4; ++zero)
    {
        SCOPED_TRACE(zero);
        int sizes[4] = {4000, 3000, 800, 600};
        sizes[zero] = 0;
        CSizeInfo info, scaleOnly;
        EXPECT_EQ(info.Store(sizes[0], sizes[1], sizes[2], sizes[3], 0.1, 0.2, 0.3, 0.4, 0.2), 0);
        EXPECT_EQ(scaleOnly.StoreScale(sizes[0], sizes[1], sizes[2], sizes[3], 0.1, 0.2, 0.3, 0.4, 0.2), 0);
        for (const CSizeInfo* i : {&info, &scaleOnly})
        {
            EXPECT_EQ(i->m_dScale, 1.0);
            EXPECT_EQ(i->m_dLeft, 0);
            EXPECT_EQ(i->m_dTop, 0);
            EXPECT_EQ(i->m_dRight, 1);
            EXPECT_EQ(i->m_dBottom, 1);
            EXPECT_EQ(i->m_nFullWidth, 0);
            EXPECT_TRUE(i->IsWholeView());
        }
    }
}

TEST(SizeInformation, FullStoreKeepsRegionAndScaleScaleOnlyTheScale)
{
    CSizeInfo info, scaleOnly;
    EXPECT_EQ(info.Store(4000, 3000, 800, 600, 0.1, 0.2, 0.3, 0.4, 0.25), 1);
    EXPECT_EQ(info.m_nFullWidth, 4000);
    EXPECT_EQ(info.m_nFullHeight, 3000);
    EXPECT_EQ(info.m_dLeft, 0.1);
    EXPECT_EQ(info.m_dTop, 0.2);
    EXPECT_EQ(info.m_dRight, 0.3);
    EXPECT_EQ(info.m_dBottom, 0.4);
    EXPECT_EQ(info.m_dScale, 0.25);
    EXPECT_FALSE(info.IsWholeView());

    EXPECT_EQ(scaleOnly.StoreScale(4000, 3000, 800, 600, 0.1, 0.2, 0.3, 0.4, 0.25), 1);
    EXPECT_EQ(scaleOnly.m_dScale, 0.25);
    EXPECT_EQ(scaleOnly.m_dLeft, 0);
    EXPECT_EQ(scaleOnly.m_nFullWidth, 0);

    EXPECT_EQ(info.Store(4000, 3000, 4000, 3000, 0, 0, 1, 1, 1.0), 1);
    EXPECT_TRUE(info.IsWholeView());
}

TEST(SharedOverrides, ResetAndPushButtonTouchOnlyTheNamedRows)
{
    CResetProbe probe;
    probe.SetParamValue(0, 7);
    probe.SetParamValue(1, 8);
    EXPECT_EQ(probe.OnButton(1, 1), 1);
    EXPECT_EQ(probe.GetParamValue(0), 7) << "only the button of row 2 resets";
    // Setting the push button's row to 1 leaves a press pending. FirePendingButtons then runs it,
    // which resets row 0 and puts row 2 back to 0 while row 1 keeps 8.
    probe.SetParamValue(2, 1);
    EXPECT_EQ(probe.FirePendingButtons(), 1);
    EXPECT_EQ(probe.GetParamValue(0), 0);
    EXPECT_EQ(probe.GetParamValue(1), 8);
    EXPECT_EQ(probe.GetParamValue(2), 0);

    probe.SetParamValue(0, 3);
    EXPECT_EQ(ResetOnAnyButton(probe), 1);
    EXPECT_EQ(probe.GetParamValue(0), 0);
    // ResetRows takes (row, value) pairs. The 20 given for row 0 ends up as 10, the top of its
    // 0..10 range.
    ResetRows(probe, {{0, 20}, {1, 2}});
    EXPECT_EQ(probe.GetParamValue(0), 10) << "clamped to the row's range";
    EXPECT_EQ(probe.GetParamValue(1), 2);
}

namespace
{
// Each frame flag and the member of CGraphNode it stands for, as 0 or 1.
struct FlagCase
{
    NodeFlag flag;
    const char* name;
    int (*read)(const CGraphNode&);
};
// Each read gives the member as 0 or 1. Title hidden reads the inverse of m_bShowTitle, since the
// frame flag hides while the member shows.
const FlagCase kFrameFlags[] = {
    {NodeFlag::UpdateImmediately, "update immediately",
     [](const CGraphNode& n) { return n.m_bUpdateImmediately; }},
    {NodeFlag::LongProcess, "long process", [](const CGraphNode& n) { return int(n.m_bLongProcess); }},
    {NodeFlag::HighMemory, "high memory", [](const CGraphNode& n) { return int(n.m_bHighMemory); }},
    {NodeFlag::KeepOutput, "keep output", [](const CGraphNode& n) { return int(n.m_bKeepOutput); }},
    {NodeFlag::NoSizeMatch, "no size match", [](const CGraphNode& n) { return int(n.m_bNoSizeMatch); }},
    {NodeFlag::WritesOverInput, "writes over input",
     [](const CGraphNode& n) { return int(n.m_bWritesOverInput); }},
    {NodeFlag::SkipFinal, "skip final", [](const CGraphNode& n) { return n.m_bSkipFinal; }},
    {NodeFlag::HelperObject, "helper object", [](const CGraphNode& n) { return n.m_bHelper; }},
    {NodeFlag::Dummy, "dummy", [](const CGraphNode& n) { return n.m_bDummy; }},
    {NodeFlag::BindingValues, "binding values", [](const CGraphNode& n) { return n.m_bBinding; }},
    {NodeFlag::HideTitle, "title hidden", [](const CGraphNode& n) { return n.m_bShowTitle == 0 ? 1 : 0; }},
    {NodeFlag::HistogramOfInput, "histogram of input",
     [](const CGraphNode& n) { return int(n.m_bHistogramOfInput); }},
    {NodeFlag::PassThrough, "pass through", [](const CGraphNode& n) { return int(n.m_bPassThrough); }},
    {NodeFlag::StoreIcon, "stores icon", [](const CGraphNode& n) { return n.m_bStoreIcon; }},
};
} // namespace

TEST(NodeFrame, LeftOutFieldsKeepTheBaseDefaults)
{
    // A frame naming only its category makes the object a plain CGraphNode is.
    const CGraphNode plain;
    CGraphNode framed;
    // Only the category is named, so every other field and flag should stay as a default-built
    // CGraphNode has it.
    ApplyFrame(framed, NodeFrame{.category = CATEGORY_PROCESSING});
    EXPECT_EQ(framed.m_nCategory, plain.m_nCategory);
    EXPECT_EQ(framed.m_strTags, plain.m_strTags);
    EXPECT_EQ(framed.m_nInputs, plain.m_nInputs);
    EXPECT_EQ(framed.m_nOutputs, plain.m_nOutputs);
    EXPECT_EQ(framed.m_nWidth, plain.m_nWidth);
    EXPECT_EQ(framed.m_nHeight, plain.m_nHeight);
    EXPECT_EQ(framed.m_clrBox, plain.m_clrBox);
    EXPECT_EQ(framed.m_clrText, plain.m_clrText);
    for (const FlagCase& f : kFrameFlags)
        EXPECT_EQ(f.read(framed), f.read(plain)) << f.name;
}

TEST(NodeFrame, EachFieldAndFlagReachesItsOwnMember)
{
    CGraphNode node;
    ApplyFrame(node, {.category = CATEGORY_UIELEMENT,
                      .tags = u"one two",
                      .inputs = 2,
                      .outputs = 0,
                      .width = 37,
                      .height = 41,
                      .box = 0x010203,
                      .text = 0x040506});
    EXPECT_EQ(node.m_nCategory, CATEGORY_UIELEMENT);
    EXPECT_EQ(node.m_strTags, CString(u"one two"));
    EXPECT_EQ(node.m_nInputs, 2);
    EXPECT_EQ(node.m_nOutputs, 0);
    EXPECT_EQ(node.m_nWidth, 37);
    EXPECT_EQ(node.m_nHeight, 41);
    EXPECT_EQ(node.m_clrBox, 0x010203u);
    EXPECT_EQ(node.m_clrText, 0x040506u);

    // Every flag of the set has its case, and turns on its member alone.
    unsigned covered = 0;
    for (const FlagCase& f : kFrameFlags)
    {
        // The bits of all cases are collected to prove further down that the table leaves no flag
        // out.
        covered |= static_cast<unsigned>(f.flag);
        CGraphNode one;
        ApplyFrame(one, {.category = CATEGORY_PROCESSING, .flags = f.flag});
        // A frame with one flag turns on that flag's member and leaves all the others at 0.
        for (const FlagCase& g : kFrameFlags)
            EXPECT_EQ(g.read(one), g.flag == f.flag ? 1 : 0)
                << "frame with " << f.name << ", member " << g.name;
    }
    // The mask is every bit from bit 0 up to StoreIcon's bit. With the 14 cases as distinct single
    // bits, this passes only when StoreIcon is 1 << 13 and no bit below it lacks a case.
    EXPECT_EQ(covered, (static_cast<unsigned>(NodeFlag::StoreIcon) << 1) - 1) << "a flag without a case";
}

TEST(NodeFrame, NoObjectSetsItsFrameByHand)
{
    // The frame is data each object declares; a constructor that sets the category
    // itself has left its frame behind.
    const std::filesystem::path root = std::filesystem::path(GF_TEST_DATA) / ".." / "..";
    // The character before SetCategory must not be an identifier character, so "->SetCategory ("
    // matches but "MySetCategory(" does not.
    const std::regex setter(R"((^|[^A-Za-z0-9_])SetCategory\s*\()");
    int files = 0;
    for (const char* folder : {"objects", "scripting", "plugins"})
    {
        ASSERT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
        {
            // ApplyFrame's own file is where the frame is set.
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp" ||
                entry.path().filename() == "ObjectFrame.cpp")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_FALSE(std::regex_search(text.str(), setter)) << entry.path() << " sets a category by hand";
            ++files;
        }
    }
    // Requiring more than 100 files keeps a wrong root from passing with nothing scanned.
    EXPECT_GT(files, 100);
}

// The C runtime's first numbers after seed 1.
const std::vector<int> kSeedOne = {41, 18467, 6334, 26500, 19169};

TEST(RandomNumbers, NoObjectDrawsFromTheCLibrary)
{
    // The C library's generator is neither the C runtime's nor per thread.
    const std::filesystem::path objects = std::filesystem::path(GF_TEST_DATA) / ".." / ".." / "objects";
    ASSERT_TRUE(std::filesystem::is_directory(objects));
    // Matches rand( and srand( as whole words. The match is case-sensitive, so GfRand( and
    // GfSrand( are not caught; operand( is not caught either, because a letter precedes rand.
    // Every regular file is scanned, whatever its extension.
    const std::regex call(R"((^|[^A-Za-z0-9_])s?rand\s*\()");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(objects))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(std::regex_search(text.str(), call)) << entry.path() << " calls rand or srand";
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(RandomNumbers, EveryRunStartsTheSequenceAfresh)
{
    CGraphMaster flow;
    SetTestMainImage(flow, 8, 8);
    auto* probe = AddBetween(flow, new CRandomProbe);
    for (int run = 0; run < 2; ++run)
    {
        // Both runs must give the seed-1 numbers, so each run seeds afresh instead of continuing
        // the last one.
        RunAndWait(flow, false);
        EXPECT_EQ(probe->numbers, kSeedOne) << "run " << run;
    }
}

TEST(RandomNumbers, RunsAtTheSameTimeKeepTheirOwnSequences)
{
    std::array<CGraphMaster, 2> flows;
    std::array<CRandomProbe*, 2> probes{};
    // The two flows share this counter: flow 0 draws at turns 0, 2, 4, 6, 8 and flow 1 at turns 1,
    // 3, 5, 7, 9. The draws therefore alternate strictly across the two threads.
    std::atomic<int> turns{0};
    for (int i = 0; i < 2; ++i)
    {
        SetTestMainImage(flows[i], 8, 8);
        probes[i] = AddBetween(flows[i], new CRandomProbe);
        probes[i]->turns = &turns;
        probes[i]->seats = 2;
        probes[i]->seat = i;
    }
    flows[0].RunPreview(nullptr);
    flows[1].RunPreview(nullptr);
    for (CGraphMaster& flow : flows)
    {
        while (flow.m_hThread.load())
            WaitForThreadEnd(&flow.m_hThread, 1000);
    }
    // If the generator state were shared, the strict alternation would leave each probe with every
    // other number of the sequence instead of the first five.
    EXPECT_EQ(probes[0]->numbers, kSeedOne);
    EXPECT_EQ(probes[1]->numbers, kSeedOne);
}

TEST(RandomNumbers, ProcessingOnTheUiThreadContinuesItsSequence)
{
    CGraphMaster flow;
    SetTestMainImage(flow, 8, 8);
    auto* probe = AddBetween(flow, new CRandomProbe);
    // The first six numbers after seed 77; dropping the first leaves draws 2 to 6.
    GfSrand(77);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(GfRand());
    expected.erase(expected.begin());
    GfSrand(77);
    // Reseeding and drawing once leaves this thread one number in, so processing on this thread
    // must go on with draw 2.
    GfRand();
    ASSERT_EQ(flow.ProcessNodeNow(probe->m_nID), 1);
    EXPECT_EQ(probe->numbers, expected);
}
} // namespace

namespace
{
TEST(ThreadSafeRows, LabelsRangesAndIconsRewrittenWhileProcessingReadWhole)
{
    CGraphMaster flow;
    SetTestMainImage(flow, 8, 8);
    auto* probe = AddBetween(flow, new CRelabelProbe);
    flow.RunPreview(nullptr);
    // Blocks until the processing thread has set inside, so the rewriting has begun before the
    // first read.
    probe->inside.wait(0);
    int torn = 0;
    // Every read must see one of the two whole states of the label, list item, range or icon; any
    // mixture counts as torn.
    for (int read = 0; read < 20000; ++read)
    {
        const CString label = probe->GetParamLabel(0);
        if (label != CRelabelProbe::kLongLabel && label != CRelabelProbe::kOtherLabel)
            ++torn;
        const CString second = probe->GetParamListItem(0, 1);
        if (second != u"second" && second != u"x")
            ++torn;
        double min = 0, max = 0;
        probe->m_Params.GetRange(1, min, max);
        if (max != 10 && max != 20)
            ++torn;
        // The icon lock is held for the rest of this pass, so the processing thread cannot swap
        // the picture mid-read. An invalid icon is not counted.
        const auto guard = probe->LockIcon();
        const CQuickBitmap& icon = probe->m_bmpIcon;
        // The red byte of the last pixel tells which picture it is.
        if (icon.IsValid() &&
            icon.GetBits()[icon.GetWidth() * icon.GetHeight() * 4 - 2] != (icon.GetWidth() == 3 ? 3 : 40))
            ++torn;
    }
    // Setting stop ends the rewriting loop; the run is then waited out and must end with an OK
    // status.
    probe->stop = true;
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(probe->m_nStatus, STATUS_OK);
}
} // namespace
