#pragma once
// CEmbeddedImageDlg: the question asked before a virtual effect whose flow uses
// image files is saved: keep the images as links to their files (choice 0) or
// carry copies of them inside the effect file (choice 1).

#include "platform/base/Collections.h"
#include "ui/controls/BlackDlg.h"

class CEmbeddedImageDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 328;

    explicit CEmbeddedImageDlg(CWnd* parent = nullptr);

    // Set by the caller: the choice shown first and the image files listed.
    int m_nChoice = 0;
    CStringArray m_arrTextures;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
