#pragma once
// CView: a window that shows a document. The document keeps the list of its
// views; UpdateAllViews calls OnUpdate of each, which by default repaints. A
// command the view's own map does not take goes on to its document.

#include "platform/ui/Wnd.h"

class CDocument;
class CObject;

class CView : public CWnd
{
public:
    CView() = default;
    // Leaves its document's view list.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The document's change notice; the default invalidates the whole window.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
