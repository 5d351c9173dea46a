#pragma once
// What the views ask of the main frame beyond what the document's frame
// interface gives: the Find Object box, the object lists' search, the tab bar,
// the splitter rows and the user library. The main frame implements it; a view
// finds it among its ancestor windows, so that a view without such a frame
// (a test, a frame still being built) simply skips these calls.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CWnd;

class IViewFrame
{
public:
    virtual ~IViewFrame() = default;
    // The Find Object box's text (also put into the box's history), and setting it.
    virtual CString GetFindText() = 0;
    virtual void SetFindText(const CString& text) = 0;
    // The search of the object lists.
    virtual void SetPanelSearchText(const CString& text, int flag) = 0;
    // A tab's value (tab 1, "Edit Inside", shows while its value is 1) and the selected tab.
    virtual void SetTabValue(int tab, int value) = 0;
    virtual void SelectTab(int tab) = 0;
    // Hides the preview row of the splitter, and shows every row again.
    virtual void HidePreviewView() = 0;
    virtual void ShowAllViews() = 0;
    // Adds a component file to the user library.
    virtual void ImportComponent(const CString& path) = 0;
};

// The first ancestor of the window (the window itself excluded) that is a view
// frame, or null; frame receives that ancestor's window object when asked.
IViewFrame* FindViewFrame(const CWnd* window, CWnd** frame = nullptr);
