#pragma once
// The "About" box (template 133): the splash picture, the version line and a
// close button.

#include "platform/gdi/GdiObjects.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"

class CAboutDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 133;
    // The frame the picture is drawn in.
    static constexpr int kPictureFrame = IDC_ABOUT_PICTURE_FRAME;

    explicit CAboutDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    // The picture frame: draws bitmap 132 at its top left, clipped to the frame.
    class CPicture : public CWnd
    {
    public:
        void OnPaint();
        CBitmap m_bitmap;
        DECLARE_MESSAGE_MAP()
    };
    CPicture m_picture;
};
