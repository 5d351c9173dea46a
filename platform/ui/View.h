#pragma once
// CView: a window that shows a document. The document keeps the list of its
// views; UpdateAllViews calls OnUpdate of each, which by default repaints. A
// view created with a CCreateContext naming a document joins that document.
// Commands its own map does not take go on to its document.

#include "platform/ui/Wnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class CObject;
class CPrintInfo;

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
    // A view in a splitter takes ID_NEXT_PANE and ID_PREV_PANE: the splitter's
    // ActivateNext.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;
    // A mouse press in the view or in a window inside it makes the view its
    // frame's active view before the press is handled as usual.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The frame's active view changed (CFrameWnd::SetActiveView): activate says
    // whether this view gained or lost the place. The default gives the view
    // that gains it the focus unless the focus is inside it already.
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    // A view that takes the focus becomes its frame's active view; a view that
    // goes away leaves the place.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The frame the view is in (the nearest frame among its parents); null outside one.
    CFrameWnd* GetParentFrame() const;
    // Once the frame and all its views exist; the default is OnUpdate with no sender.
    virtual void OnInitialUpdate();
    // The document's change notice; the default invalidates the whole window.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // What the view shows, on the screen and on paper.
    virtual void OnDraw(CDC*) {}

    // Printing (ViewPrinting.cpp). A view takes ID_FILE_PRINT, ID_FILE_PRINT_DIRECT
    // and ID_FILE_PRINT_PREVIEW into its map with the three handlers below. Its
    // OnPreparePrinting calls DoPreparePrinting, which asks the print dialog
    // (unless printing direct or previewing) and makes the printer DC; FALSE
    // stops the printing. The defaults: no preparing of the DC but for the page
    // count (a view that sets no page count prints one page), OnPrint draws
    // through OnDraw.
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    BOOL DoPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
    // For a view that draws in screen pixels: its picture as the screen shows it (OnDraw
    // at the client size), scaled smoothly to the printable width with its aspect kept,
    // from the printable area's top-left corner; a picture too tall for the page at that
    // width is fitted to the page's height instead.
    void PrintScreenPicture(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

private:
    friend class CDocument;
    // Makes this view its frame's active view (with notification).
    void ActivateInFrame();
    void PrintPages(BOOL direct);
    CDocument* m_pDocument = nullptr;
};
