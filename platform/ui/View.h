#pragma once
// CView: a window that shows a document. The document keeps the list of its
// views; UpdateAllViews calls OnUpdate of each, which by default repaints. A
// view created with a CCreateContext naming a document joins that document.
// Commands its own map does not take go on to its document.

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
    // param: a CCreateContext* or null.
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                LPVOID param = nullptr) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;
    // Once the frame and all its views exist; the default is OnUpdate with no sender.
    virtual void OnInitialUpdate();
    // The document's change notice; the default invalidates the whole window.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
