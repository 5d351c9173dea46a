#pragma once
// A page of the themed widgets for looking at them on a screen: caption bars in
// their states, bevelled progress bars across and upright, the missing-images
// grid list, the simple list with its scroll indicator, and the busy window.

#include "ui/controls/BlackDlg.h"
#include "ui/controls/BlackSimpleList.h"
#include "ui/controls/GridListBox.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/LongProcessDlg.h"
#include "ui/controls/MacProgressCtrl.h"

namespace gf::demo
{
class WidgetGallery : public CBlackDlg
{
public:
    WidgetGallery();

    static constexpr int kCaptions = 6;
    static constexpr int kBars = 7;
    CHeadStatic m_captions[kCaptions];
    CMacProgressCtrl m_bars[kBars];
    CGridListBox m_grid;
    CStatic m_placeholder;
    CBlackSimpleList m_list;
    CLongProcessDlg m_busy;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnDestroy();
    LRESULT OnShowBusy(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    DialogTemplate m_page;
};
} // namespace gf::demo
