#pragma once
// A document frame that does nothing: the views' fakes of the main frame take it
// and override only what they record.
#include "document/DocumentSeams.h"

#include "platform/base/String.h"

#include <functional>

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

// The document's message boxes answered by the test for one scope; its other
// windows stay as they were.
class DocumentAnswers
{
public:
    explicit DocumentAnswers(std::function<int(const CString& text, UINT type)> answer)
        : m_before(GetDocumentDialogs())
    {
        DocumentDialogs dialogs = m_before;
        dialogs.showMessage = std::move(answer);
        SetDocumentDialogs(dialogs);
    }
    ~DocumentAnswers() { SetDocumentDialogs(m_before); }
    DocumentAnswers(const DocumentAnswers&) = delete;
    DocumentAnswers& operator=(const DocumentAnswers&) = delete;

private:
    DocumentDialogs m_before;
};
