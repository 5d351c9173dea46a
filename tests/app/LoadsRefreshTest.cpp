// Every way the program loads something new (a new project, a project, a recent file, an
// example, a main image from the browser, the command line or a drop, an unwrapped effect,
// a layered PSD) leaves the panes, the views' pictures and the counts on the new state:
// nothing of the state before stays on screen. The program runs headless, as it starts;
// before each load it shows a main image through a Desaturate object that is selected, so
// that a grey monitor, a histogram, the object's help and a count of three stand ready to
// be left behind.
#include "tests/app/AppFixture.h"

#include "app/AppServices.h"
#include "app/HelpPaneDlg.h"
#include "app/Pane2Dlg.h"
#include "app/PaneDlg.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/Thread.h"
#include "imaging/ISImageEx.h"
#include "imaging/LUTfunc.h"
#include "platform/files/Paths.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/MessageBox.h"
#include "resources/CommandIds.h"
#include "ui/controls/HistoWnd2.h"
#include "ui/controls/PreviewWnd.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
int Distance(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// The colour of a bottom-up B, G, R, A bitmap at (x, y) from the top.
COLORREF At(const CQuickBitmap& b, int x, int y)
{
    const BYTE* p = b.GetBits() + (static_cast<size_t>(b.GetHeight() - 1 - y) * b.GetWidth() + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

// A picture of w x h whose colours run from `from` at the top left to `to` at the bottom right.
bool WritePicture(const std::string& path, int w, int h, COLORREF from, COLORREF to)
{
    std::vector<BYTE> bgra(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double t = (x + y) / double(w + h - 2);
            BYTE* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<BYTE>(GetBValue(from) + (GetBValue(to) - GetBValue(from)) * t);
            p[1] = static_cast<BYTE>(GetGValue(from) + (GetGValue(to) - GetGValue(from)) * t);
            p[2] = static_cast<BYTE>(GetRValue(from) + (GetRValue(to) - GetRValue(from)) * t);
            p[3] = 255;
        }
    return CISImageEx::WriteBGRAasPNG(CString::FromUtf8(path), bgra.data(), w, h) != 0;
}

class LoadsRefresh : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::SetScreenSize(1400, 950);
        CMainFrame::SetWelcomeShower([](CMainFrame*) {});
        ASSERT_TRUE(WritePicture(photoA, 64, 48, RGB(250, 40, 20), RGB(30, 200, 60)));
        ASSERT_TRUE(WritePicture(photoB, 40, 60, RGB(20, 60, 240), RGB(200, 220, 255)));
        std::filesystem::copy_file(gf::GetProgramFolder().ToUtf8() + "/Examples/warm-tones.flow", project);
        gf::app::InstallAppServices();
        Start();
        // The application put its own message box in place: the test's goes over it.
        oldHook = SetMessageBoxHook(
            [this](const CString& text, UINT type)
            {
                messages.push_back(text.ToUtf8());
                return (type & 0xF) == MB_OK ? IDOK : IDNO;
            });
        SettleRuns();
    }
    void TearDown() override
    {
        SetMessageBoxHook(std::move(oldHook));
        if (app)
            app->ExitInstance();
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }

    template <class T> T* ViewOf() const
    {
        for (CView* view : Doc()->GetViews())
            if (auto* found = dynamic_cast<T*>(view))
                return found;
        return nullptr;
    }

    // The state before every load: photo A through a selected Desaturate, run, and the
    // workspace scrolled away from its start. False when it could not be made.
    bool ShowTheStateBefore()
    {
        Frame()->SendMessage(WM_COMMAND, cmd::kFileNew);
        CGlowFurnaceDoc& doc = *Doc();
        if (!doc.LoadMainImage(CString::FromUtf8(photoA), 0))
            return false;
        CGraphMaster& flow = doc.m_Flow;
        // Made after a while of work: its id is none a loaded flow's objects have.
        flow.m_nNextID += 100;
        desaturate = flow.AddNodeAt(NODE_BW, 200, 100, nullptr);
        const int curves = flow.AddNodeAt(NODE_CURVES, 400, 100, nullptr);
        flow.Connect(flow.m_nMainImageID, desaturate, 1);
        flow.Connect(desaturate, curves, 1);
        flow.Connect(curves, flow.m_nOutputID, 1);
        flow.m_nSelectedID = desaturate;
        doc.UpdatePanels(1);
        doc.ProcessPreview();
        SettleRuns();
        // Then the Curves: the curve editor takes the histogram's place.
        flow.m_nSelectedID = curves;
        doc.UpdatePanels(1);
        SettleRuns();
        CPane2Dlg* adjustment = Frame()->AdjustmentPane();
        if (!doc.m_MonitorImage.IsValid() || !adjustment || !adjustment->m_wndCurve.IsWindowVisible())
            return false;
        const COLORREF grey = At(doc.m_MonitorImage, 10, 10);
        ViewOf<CImageConnectionView>()->ScrollTo(300, 200, FALSE);
        // The tab bar as while a group of this flow is edited.
        Frame()->SetTabValue(1, 1);
        Frame()->SelectTab(1);
        messages.clear();
        // A grey monitor and a count of four to leave behind.
        return GetRValue(grey) == GetGValue(grey) && GetGValue(grey) == GetBValue(grey) &&
               Frame()->GetStatusBar().GetPaneText(1).ToUtf8() == "Objects: 4, Groups: 0";
    }

    // What every pane and view shows belongs to the state as it is now.
    void ExpectEverythingOnTheNewState()
    {
        CGlowFurnaceDoc& doc = *Doc();
        CGraphMaster& flow = doc.m_Flow;
        CGraphNode* selected = flow.GetSelectedNode();

        // The count of the status bar.
        CString counts;
        counts.Format(u"Objects: %d, Groups: %d", flow.GetNodeCount(),
                      static_cast<int>(flow.m_Groups.GetSize()));
        EXPECT_EQ(Frame()->GetStatusBar().GetPaneText(1).ToUtf8(), counts.ToUtf8());

        // The monitor: the selected object's output, or nothing at all, and then the view's
        // left half shows no picture.
        const CQuickBitmap* source = selected ? selected->GetOutput() : nullptr;
        if (source && source->IsValid())
        {
            EXPECT_EQ(doc.m_MonitorImage.GetWidth(), source->GetWidth())
                << "not the selected object's monitor";
            EXPECT_EQ(doc.m_MonitorImage.GetHeight(), source->GetHeight())
                << "not the selected object's monitor";
        }
        else
        {
            EXPECT_FALSE(doc.m_MonitorImage.IsValid()) << "the monitor keeps a picture of the state before";
            CGlowFurnaceView* preview = ViewOf<CGlowFurnaceView>();
            ::UpdateWindow(preview->m_hWnd);
            const gf::Pixels px = gf::testing::WindowPixels(preview->m_hWnd);
            RECT client{};
            ::GetClientRect(preview->m_hWnd, &client);
            EXPECT_EQ(px.At(client.right / 4, 40), CGlowFurnaceView::kBackground)
                << "the preview's left half shows a picture";
        }

        // The final output: the Output object's result of this flow, over the checkerboard.
        int w = 0, h = 0;
        const BYTE* out = flow.GetOutputBits(w, h);
        EXPECT_NE(out, nullptr) << "the flow was not run";
        if (out)
        {
            CQuickBitmap expected;
            expected.SetFromBGRAOnCheckerboard(out, w, h);
            const bool same = doc.m_OutputImage.GetWidth() == w && doc.m_OutputImage.GetHeight() == h &&
                              std::memcmp(doc.m_OutputImage.GetBits(), expected.GetBits(),
                                          static_cast<size_t>(w) * h * 4) == 0;
            EXPECT_TRUE(same) << "the final output is another flow's";
        }

        // The Adjustment pane shows the selected object and its histogram, empty when it has
        // no output.
        CPane2Dlg* adjustment = Frame()->AdjustmentPane();
        ASSERT_NE(adjustment, nullptr);
        EXPECT_EQ(adjustment->m_nCurrentId, selected ? selected->m_nID : 0);
        const bool curve = selected && selected->m_nCurvePoints > 0;
        EXPECT_EQ(adjustment->m_wndCurve.IsWindowVisible(), curve);
        EXPECT_EQ(adjustment->m_wndHisto.IsWindowVisible(), !curve) << "neither the curve nor the histogram";
        if (adjustment->m_wndHisto.IsWindowVisible())
        {
            // Drawn on the pane: its black frame, not the pane's background.
            RECT r;
            adjustment->m_wndHisto.GetWindowRect(&r);
            ::MapWindowPoints(nullptr, adjustment->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            const gf::Pixels px = gf::testing::WindowPixels(adjustment->m_hWnd);
            EXPECT_EQ(px.At(r.left, (r.top + r.bottom) / 2), RGB(0, 0, 0))
                << "the histogram is not drawn; kept in " << gf::SaveFailureImage(px, "loads-histogram");
            EXPECT_EQ(px.At((r.left + r.right) / 2, r.top), RGB(0, 0, 0));
        }
        if (adjustment->m_wndHisto.IsWindowVisible())
        {
            CLUTfunc counter;
            for (int* table : {counter.m_pRed, counter.m_pGreen, counter.m_pBlue, counter.m_pFourth})
                std::memset(table, 0, 256 * sizeof(int));
            CGraphNode* shown = flow.FindNode(adjustment->m_nCurrentId);
            const CQuickBitmap* measured = shown ? shown->GetOutput() : nullptr;
            if (measured && measured->IsValid())
                counter.HistogramSampled4(measured->GetBits(), measured->GetWidth(), measured->GetHeight());
            CHistoWnd2 smoothing;
            smoothing.SetHistogram(reinterpret_cast<unsigned*>(counter.m_pRed),
                                   reinterpret_cast<unsigned*>(counter.m_pGreen),
                                   reinterpret_cast<unsigned*>(counter.m_pBlue), counter.m_pFourth, 255);
            for (auto [mine, shownTable] : {std::pair{counter.m_pRed, adjustment->m_Counter.m_pRed},
                                            std::pair{counter.m_pGreen, adjustment->m_Counter.m_pGreen},
                                            std::pair{counter.m_pBlue, adjustment->m_Counter.m_pBlue},
                                            std::pair{counter.m_pFourth, adjustment->m_Counter.m_pFourth}})
                EXPECT_EQ(std::memcmp(mine, shownTable, 256 * sizeof(int)), 0)
                    << "a histogram of another picture";
        }

        // Quick Help: the selected object's help, the current group's, or an object help
        // without a title when there is neither.
        auto* help = dynamic_cast<CHelpPaneDlg*>(Frame()->GetPaneDialog(CMainFrame::kQuickHelpPane));
        ASSERT_NE(help, nullptr);
        const std::string page = help->m_strCurrentPage.ToUtf8();
        if (selected)
            EXPECT_EQ(page, selected->m_strName.ToUtf8());
        else if (CGraphGroup* group = flow.GetCurrentGroup())
            EXPECT_EQ(page, group->GetName().ToUtf8());
        else
            EXPECT_EQ(page, "") << "the help of the state before, or a page";

        // The Images pane's picture is the main image.
        CPaneDlg* images = Frame()->ImagesPane();
        ASSERT_NE(images, nullptr);
        const CQuickBitmap& thumb = images->m_wndPreview.GetShown();
        const CQuickBitmap& main = doc.m_MainImage;
        ASSERT_TRUE(thumb.IsValid() && main.IsValid());
        EXPECT_NEAR(double(thumb.GetWidth()) / thumb.GetHeight(), double(main.GetWidth()) / main.GetHeight(),
                    0.1);
        EXPECT_LT(Distance(At(thumb, thumb.GetWidth() / 2, thumb.GetHeight() / 2),
                           At(main, main.GetWidth() / 2, main.GetHeight() / 2)),
                  40)
            << "the Images pane shows another picture";
    }

    std::string photoA = dir.Path() + "/a.png", photoB = dir.Path() + "/b.png",
                project = dir.Path() + "/warm.flow";
    int desaturate = 0;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
};
} // namespace

TEST_F(LoadsRefresh, EveryLoadLeavesThePanesViewsAndCountsOnTheNewState)
{
    const std::string psd = std::string(GF_TEST_DATA) + "/psd_flow/ok-two-layers.psd";
    const std::string effect = std::string(GF_TEST_DATA) + "/effect/ok-levels.vfbox";
    enum class Main
    {
        Kept,     // photo A stays the main image
        PhotoB,   // photo B becomes it
        PsdLayer, // the PSD's first layer becomes it
    };
    struct Load
    {
        const char* name;
        bool newFlow; // the flow is replaced: the workspace goes back to its start
        Main main;
        std::function<void()> run;
    };
    const Load loads[] = {
        {"New Project", true, Main::Kept, [&] { Frame()->SendMessage(WM_COMMAND, cmd::kFileNew); }},
        {"Open Project", true, Main::Kept,
         [&] { ASSERT_NE(app->OpenDocumentFile(CString::FromUtf8(project)), nullptr); }},
        {"Recent File", true, Main::Kept, [&] { Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1); }},
        {"an example", true, Main::Kept, [&] { Frame()->OpenExample(u"soft-glow.flow"); }},
        {"a main image from the browser", false, Main::PhotoB,
         [&]
         {
             CGlowFurnaceView* preview = ViewOf<CGlowFurnaceView>();
             preview->OnOpenMainImage();
             ASSERT_NE(preview->GetBrowser(), nullptr);
             preview->OpenFromBrowser(CString::FromUtf8(photoB));
         }},
        {"a main image with nothing selected", false, Main::PhotoB,
         [&]
         {
             Doc()->m_Flow.m_nSelectedID = 0; // a click on the empty workspace
             Doc()->UpdatePanels(0);
             CGlowFurnaceView* preview = ViewOf<CGlowFurnaceView>();
             preview->OnOpenMainImage();
             preview->OpenFromBrowser(CString::FromUtf8(photoB));
         }},
        {"a main image on the command line", false, Main::PhotoB,
         [&] { Doc()->OpenCommandLineFile(CString::FromUtf8(photoB)); }},
        {"a main image dropped", false, Main::PhotoB,
         [&]
         {
             CStringArray files;
             files.Add(CString::FromUtf8(photoB));
             Doc()->OpenDroppedImage(files, 0);
         }},
        {"an unwrapped effect", true, Main::Kept,
         [&]
         {
             CGraphMaster& flow = Doc()->m_Flow;
             ASSERT_TRUE(Doc()->AddVirtualEffectObject(CString::FromUtf8(effect)));
             const int wrapped = flow.m_nSelectedID;
             flow.m_nSelectedID = desaturate;
             Doc()->UpdatePanels(1);
             SettleRuns();
             ASSERT_TRUE(Doc()->m_MonitorImage.IsValid());
             flow.m_nSelectedID = wrapped;
             Doc()->OnUnwrapVirtualEffect();
         }},
        {"a layered PSD", true, Main::PsdLayer, [&] { Doc()->ImportPsdAsFlow(CString::FromUtf8(psd)); }},
    };
    for (const Load& load : loads)
    {
        SCOPED_TRACE(load.name);
        ASSERT_TRUE(ShowTheStateBefore()) << "the state before the load could not be made";
        load.run();
        SettleRuns();
        EXPECT_TRUE(messages.size() <= 1u) << messages.front();
        const std::string mainPath = Doc()->m_strMainImagePath.ToUtf8();
        switch (load.main)
        {
        case Main::Kept:
            EXPECT_EQ(mainPath, photoA);
            break;
        case Main::PhotoB:
            EXPECT_EQ(mainPath, photoB);
            break;
        case Main::PsdLayer:
            EXPECT_NE(mainPath.find("psd_img1.png"), std::string::npos) << mainPath;
            break;
        }
        if (load.newFlow)
        {
            CImageConnectionView* workspace = ViewOf<CImageConnectionView>();
            EXPECT_EQ(workspace->GetScrollX(), 0);
            EXPECT_EQ(workspace->GetScrollY(), 0);
            EXPECT_EQ(Frame()->GetTabBar().GetTabValue(1), 0u) << "\"Edit Inside\" of a group that is gone";
            EXPECT_EQ(Frame()->GetTabBar().GetCurSel(), 0);
        }
        ExpectEverythingOnTheNewState();
    }
}
