#pragma once
// A document frame that does nothing: the views' fakes of the main frame take it
// and override only what they record.
#include "document/DocumentSeams.h"

#include "platform/base/String.h"

struct NullDocFrame : IDocFrame
{
    void SetDocument(CGlowFurnaceDoc*) override {}
    void SetStatusText(int, const CString&) override {}
    void ShowObjectParameters(CGraphNode*, int) override {}
    void ShowGroupParameters(CGraphGroup*) override {}
    void RefreshObjectHistogram(int) override {}
    void ShowObjectHelp(const CString&, const CString&, const CString&) override {}
    void RefreshMainImagePreview() override {}
    void SelectMainImageName(const CString&) override {}
    void SetQuickAccessTitle(const CString&) override {}
    CWnd* GetNotifyWindow() override { return nullptr; }
    void SelectTab(int) override {}
    void SetTabValue(int, int) override {}
    void SetPanelSearchText(const CString&, int) override {}
    void ShowHelp(const CString&, const CString&, const CString&, int) override {}
};
