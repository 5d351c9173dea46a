// The curve editor, the curve pop-up, the histogram pictures, the XY pads and
// an in-place list in one window, to look at on the desktop (or under Xvfb).
#include "platform/base/Collections.h"
#include "platform/display/Display.h"
#include "ui/controls/BlackProfile.h"
#include "ui/controls/BlackXYSliderInline.h"
#include "ui/controls/HistoWnd2.h"
#include "ui/controls/InPlaceComboBox.h"
#include "ui/controls/InplaceEdit.h"
#include "ui/controls/InplaceWnd.h"
#include "ui/controls/MemDC2.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Lays out curve editors, histograms and XY pads in one 820x560 popup, and after a short timer
// opens either an in-place edit or an in-place list.
class ControlsDemo : public CWnd
{
public:
    BOOL Make(bool showEdit)
    {
        if (!CreateEx(0, nullptr, u"Themed controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                      RECT{0, 0, 820, 560}, nullptr, 0))
            return FALSE;
        // Tension and colour are set and any existing points removed before the kCurve points go
        // in, so the curve holds exactly those four points.
        m_profile.m_dTension = 0.1;
        m_profile.m_crCurve = RGB(174, 124, 65);
        m_profile.RemoveAllPoints();
        for (const double* p : {kCurve[0], kCurve[1], kCurve[2], kCurve[3]})
            m_profile.AddPoint(p[0], p[1]);
        m_profile.Create(RECT{20, 20, 276, 196}, this);
        // Recalculate runs after Create, once the control has its window.
        m_profile.Recalculate();

        auto* popup = new CInplaceWnd;
        auto* hosted = new CBlackProfile;
        // The pop-up is created first so that GetInnerRect can give the area inside its frame,
        // where the hosted curve editor is then created as the pop-up's child.
        popup->Create(RECT{300, 20, 520, 200}, this, hosted, 12, RGB(64, 64, 64), u"Curves");
        RECT inner;
        popup->GetInnerRect(&inner);
        hosted->m_dTension = 0.1;
        hosted->m_crCurve = RGB(174, 124, 65);
        hosted->RemoveAllPoints();
        hosted->AddPoint(0, 0.1);
        hosted->AddPoint(0.5, 0.5);
        hosted->AddPoint(0.8, 0.95);
        hosted->AddPoint(1, 1);
        hosted->Create(inner, popup);
        hosted->Recalculate();

        // Builds 255 bins per channel from Gaussian humps; for example red at i = 140 is 4000 *
        // e^-1 + 300, about 1771, and blue adds a saw-tooth of (i % 7) * 60, so i = 6 adds 360.
        for (int i = 0; i < 255; ++i)
        {
            // The hump peaks at 4000 where i equals c and falls to about 1472 at a distance of w
            // from it.
            const auto hump = [i](double c, double w) { return 4000 * std::exp(-(i - c) * (i - c) / (w * w)); };
            m_red[static_cast<size_t>(i)] = static_cast<unsigned>(hump(90, 50) + 300);
            m_green[static_cast<size_t>(i)] = static_cast<unsigned>(hump(130, 55));
            m_blue[static_cast<size_t>(i)] = static_cast<unsigned>(hump(170, 35) + (i % 7) * 60);
        }
        const RECT histoRects[3] = {{20, 230, 276, 330}, {20, 350, 276, 450}, {300, 230, 556, 330}};
        const int modes[3] = {0, 4, 1};
        for (int k = 0; k < 3; ++k)
        {
            m_histo[k].m_nDisplayMode = modes[k];
            m_histo[k].Create(histoRects[k], this);
            // Only the first histogram gets levels 30 to 220; the other two span 0 to 255.
            m_histo[k].SetLevels(k == 0 ? 30 : 0, k == 0 ? 220 : 255, 100);
            // Each histogram gets its own copies of the channel arrays in m_counts, a member of
            // the window, so the pointers handed to SetHistogram stay valid while the window
            // lives, as long as those vectors are not resized.
            std::vector<unsigned>& r = m_counts[k][0];
            std::vector<unsigned>& g = m_counts[k][1];
            std::vector<unsigned>& b = m_counts[k][2];
            r = m_red;
            g = m_green;
            b = m_blue;
            m_histo[k].SetHistogram(r.data(), g.data(), b.data(), nullptr, 255);
        }
        // The hue histogram is fed three arrays of 255 zeros from the last row of m_counts.
        m_hue.m_bHueMode = 1;
        m_hue.Create(RECT{300, 350, 556, 450}, this);
        m_hue.SetLevels(200, 60, 120);
        std::vector<unsigned>* c = m_counts[3];
        for (int k = 0; k < 3; ++k)
            c[k].assign(255, 0);
        m_hue.SetHistogram(c[0].data(), c[1].data(), c[2].data(), nullptr, 255);

        m_bShowEdit = showEdit;
        // The in-place editor opens once the window is active, as after a click on a row.
        SetTimer(1, 300, nullptr);
        return TRUE;
    }

protected:
    // The timer is killed first so that this runs only once; the handler does not check the timer
    // id, as timer 1 is the only one this window sets.
    LRESULT OnTimerMessage(WPARAM, LPARAM)
    {
        KillTimer(1);
        if (m_bShowEdit)
        {
            auto* edit = new CInplaceEdit;
            edit->m_nMax = 255;
            edit->Create(RECT{600, 470, 700, 488}, this, u"128");
        }
        else
        {
            CStringArray choices;
            for (const char16_t* s : {u"Stretch", u"Fit Inside", u"Fit Outside", u"Tile", u"Size and Place"})
                choices.Add(s);
            new CInPlaceComboBox(this, RECT{600, 470, 760, 488}, choices, 2);
        }
        return 0;
    }
    // Each paint fills the client area through a CMemDC2 and draws two XY pads; the inner block
    // ends dc's life before EndPaint is called.
    LRESULT OnPaintMessage(WPARAM, LPARAM)
    {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(m_hWnd, &ps);
        {
            RECT client;
            GetClientRect(&client);
            CMemDC2 dc(CDC::FromHandle(hdc), client);
            dc.FillSolidRect(&client, RGB(132, 137, 150));
            // The parameter editor's rows of types 20 (sphere) and 21 (flat pad).
            for (int type : {20, 21})
            {
                // The pad is a local object drawn with Render rather than a window, so it is
                // rebuilt with its markers and value on every paint.
                CBlackXYSliderInline pad;
                pad.m_bSphere = type == 20;
                pad.m_bCrossHair = type == 21;
                pad.m_bColorFromPosition = 1;
                pad.AddMarker(0, 255, RGB(255, 0, 0));
                pad.AddMarker(255, 255, RGB(0, 0, 255));
                pad.AddMarker(127, 0, RGB(0, 255, 0));
                pad.SetValue(type == 20 ? 90 : 170, type == 20 ? 80 : 150);
                const RECT row = type == 20 ? RECT{580, 20, 780, 200} : RECT{580, 230, 780, 450};
                pad.Render(&dc, row);
            }
        }
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    // Four (x, y) points of the main curve, read as p[0] and p[1] in Make.
    static constexpr double kCurve[4][2] = {{0, 0}, {0.25, 0.5}, {0.75, 0.5}, {1, 1}};
    bool m_bShowEdit = false;
    CBlackProfile m_profile;
    CHistoWnd2 m_histo[3];
    CHistoWnd2 m_hue;
    std::vector<unsigned> m_red = std::vector<unsigned>(255), m_green = std::vector<unsigned>(255),
                          m_blue = std::vector<unsigned>(255);
    // Rows 0 to 2 belong to the three histograms and row 3 to the hue histogram, each row holding
    // three channel vectors.
    std::vector<unsigned> m_counts[4][3];
};

BEGIN_MESSAGE_MAP(ControlsDemo, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
END_MESSAGE_MAP()
} // namespace

// Shows the window until it is closed; "edit" shows an in-place edit in place of the list.
int main(int argc, char** argv)
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "controls demo: no display (%s).\n", error.c_str());
        return 1;
    }
    {
        ControlsDemo demo;
        // Only a first argument of exactly "edit" selects the in-place edit; any other argument,
        // or none, gives the list.
        if (!demo.Make(argc > 1 && std::strcmp(argv[1], "edit") == 0))
            return 1;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
        {
            if (CWnd::WalkPreTranslateTree(nullptr, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    gf::display::Stop();
    return 0;
}
