/*
 * Builds the gallery dialog's template in code: the constructor points the dialog at that template
 * and sets the caption looks, DoDataExchange binds each control to its member by id, and
 * OnInitDialog fills the bars and lists. OnInitDialog posts WM_APP, so the busy window opens from
 * OnShowBusy only after initialisation, and OnDestroy closes it before the base dialog is torn
 * down.
 */
#include "tools/demo/WidgetGallery.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ProgressBar.h"

namespace gf::demo
{
namespace
{
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Control ids; the captions take 100 to 105 and the bars 110 to 116, matching the indexes bound in
// DoDataExchange.
constexpr int kFirstCaption = 100, kFirstBar = 110, kGrid = 120, kPlaceholder = 130;

DialogTemplate Page()
{
    DialogTemplate t{WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 470, 300, u"Widget Gallery", u"MS Sans Serif", 8, {}};
    const char16_t* captions[WidgetGallery::kCaptions] = {u"Caption Bar", u"Toggle",      u"Toggle",
                                                          u"Not Enabled", u"Another Fill", u""};
    // Captions stack 14 apart from y = 4, so the sixth sits at 74.
    for (int i = 0; i < WidgetGallery::kCaptions; ++i)
        t.items.push_back({u"Static", kFirstCaption + i, captions[i], kChild | SS_LEFT | SS_NOTIFY, 0, 8,
                           static_cast<short>(4 + 14 * i), 150, 10});
    for (int i = 0; i < 3; ++i)
        t.items.push_back({u"msctls_progress32", kFirstBar + i, u"", kChild, 0, 170, static_cast<short>(6 + 16 * i),
                           180, 8});
    // Bars 3 to 6 stand upright, 10 wide and 80 high, at x = 370, 390, 410 and 430.
    for (int i = 3; i < WidgetGallery::kBars; ++i)
        t.items.push_back({u"msctls_progress32", kFirstBar + i, u"", kChild | PBS_VERTICAL, 0,
                           static_cast<short>(370 + 20 * (i - 3)), 4, 10, 80});
    t.items.push_back({u"ListBox", kGrid, u"", kChild | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0, 8, 92, 452, 72});
    t.items.push_back({u"Static", kPlaceholder, u"", kChild | SS_LEFT, 0, 8, 172, 150, 80});
    return t;
}
} // namespace

BEGIN_MESSAGE_MAP(WidgetGallery, CBlackDlg)
ON_WM_DESTROY()
ON_MESSAGE(WM_APP, OnShowBusy)
END_MESSAGE_MAP()

WidgetGallery::WidgetGallery() : CBlackDlg(0, nullptr), m_page(Page())
{
    // m_template points at the member m_page, so the template lasts as long as the dialog.
    m_template = &m_page;
    m_bBottomRow = 0;
    m_captions[1].m_nToggle = 1;
    m_captions[2].m_nToggle = 0;
    m_captions[3].m_bEnabled = 0;
    m_captions[4].m_crFill = RGB(255, 0, 0);
    m_captions[5].m_bLabelMode = 1;
    m_captions[5].m_strLabel = u"Label appearance";
}

void WidgetGallery::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    for (int i = 0; i < kCaptions; ++i)
        DDX_Control(dx, kFirstCaption + i, m_captions[i]);
    for (int i = 0; i < kBars; ++i)
        DDX_Control(dx, kFirstBar + i, m_bars[i]);
    DDX_Control(dx, kGrid, m_grid);
    DDX_Control(dx, kPlaceholder, m_placeholder);
}

BOOL WidgetGallery::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    // The three horizontal bars show empty, half and full on a 0 to 100 range.
    const int across[3] = {0, 50, 100};
    for (int i = 0; i < 3; ++i)
    {
        m_bars[i].SetRange(0, 100);
        m_bars[i].SetPos(across[i]);
    }
    // Upright bars filled 3 and 4 pixels high (the plain and the bevelled look), half and full.
    RECT r;
    m_bars[3].GetClientRect(&r);
    // All upright bars share bar 3's client height as their range, so positions count in pixels:
    // for a height of 80 they are 3, 4, 40 and 80.
    const int height = r.bottom - r.top;
    const int upright[4] = {3, 4, height / 2, height};
    for (int i = 0; i < 4; ++i)
    {
        m_bars[3 + i].SetRange(0, static_cast<short>(height));
        m_bars[3 + i].SetPos(upright[i]);
    }

    m_grid.AddItem(1, u"/home/user/Pictures/holiday/beach.jpg", u"");
    m_grid.AddItem(0, u"/home/user/Pictures/old/portrait.png", u"");
    m_grid.AddItem(0, u"C:\\Images\\sunset.tif", u"/home/user/Pictures/sunset.tif");
    m_grid.AddItem(0,
                   u"/home/user/Pictures/archive/2019/summer/trip/mountains/very/deep/folder/tree/panorama_stitched.psd",
                   u"");
    m_grid.AddItem(1, u"/home/user/Pictures/textures/paper.bmp", u"");
    // Selects the second row.
    m_grid.SetCurSel(1);

    m_list.CreateAtPlaceholder(this, &m_placeholder, 0);
    m_list.LoadImageList(286, 16);
    const char16_t* names[] = {u"beach.jpg",  u"portrait.png", u"sunset.tif", u"paper.bmp", u"mountains.png",
                               u"river.jpg",   u"forest.tif",   u"city.png",   u"night.jpg", u"snow.png",
                               u"harbour.jpg", u"bridge.png"};
    // Tags run 0 to 11 in name order, and each item's data is its name under the Pictures folder.
    int tag = 0;
    for (const char16_t* name : names)
    {
        CString data = CString(u"/home/user/Pictures/") + name;
        m_list.AddItem(name, data, tag++);
    }
    m_list.SelectItem(u"sunset.tif", u"", 0);

    // Shown once the page is on the screen, so that it opens over it.
    PostMessage(WM_APP);
    return TRUE;
}

LRESULT WidgetGallery::OnShowBusy(WPARAM, LPARAM)
{
    m_busy.Show(this);
    return 0;
}

void WidgetGallery::OnDestroy()
{
    // The busy window is destroyed only if it was ever created.
    if (m_busy.m_hWnd)
        m_busy.DestroyWindow();
    CBlackDlg::OnDestroy();
}
} // namespace gf::demo
