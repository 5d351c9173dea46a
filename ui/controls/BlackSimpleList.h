#pragma once
// A dark single-column list of fixed 16-pixel rows (a display name, a data
// string and a tag each), scrolled by dragging its content, with an elastic
// spring-back past either end, or with the slim scroll indicator at its right
// edge. A click selects a row and posts WM_HSCROLL (SB_ENDSCROLL, row) to the parent.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

class CBlackSimpleList : public CWnd
{
public:
    CBlackSimpleList();
    ~CBlackSimpleList() override;

    // Creates the list over a placeholder control of parent (a positive right
    // edge replaces the placeholder's) unless it exists, shows it and hides the placeholder.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int right);
    // Row pictures from a bitmap resource cut into images `width` wide; nothing
    // happens when the bitmap cannot be loaded.
    void LoadImageList(UINT bitmapId, int width);
    void AddItem(const CString& name, const CString& data, int tag);
    // Empties the rows; the selection and the offset stay.
    void RemoveAll();
    // The selected row's data string; empty when nothing valid is selected.
    CString GetSelectedData() const;
    // Selects the first row whose name (else data string, ignoring case; else tag)
    // matches the first given key and scrolls it into view; FALSE when none does.
    BOOL SelectItem(const CString& name, const CString& data, int tag);
    void NotifyParent(int code, int value);

    int GetCount() const { return static_cast<int>(m_data.GetSize()); }
    // The row under a client y (not limited to the rows there are).
    int RowAt(int y) const;

    int m_nPressed = -1;
    POINT m_ptPress{0, 0};
    POINT m_ptLast{0, 0};
    HCURSOR m_hDragCursor = nullptr;
    int m_bHasImages = 0;
    CImageList m_images;
    int m_bButtonDown = 0;
    int m_nOffset = 0;
    CStringArray m_data;
    CStringArray m_names;
    CUIntArray m_tags;
    int m_nHovered = -1;
    int m_nLowest = 12;
    int m_nSelected = -1;
    int m_bIndicatorHovered = 0;
    int m_bIndicatorDragged = 0;
    RECT m_rcThumb{0, 0, 0, 0};
    int m_nGrabOffset = 0;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnButtonUp(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, const RECT& client);
    void PaintIndicator(CDC* dc, const RECT& client);
    // The offset for a pointer y on the indicator strip.
    void ScrollToIndicator(int y);
    void ScrollSelectionIntoView();
    int ClientHeight() const;
};
