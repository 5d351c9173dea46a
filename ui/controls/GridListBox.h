#pragma once
// The owner-drawn grid list of the missing-images dialog: one 18-pixel row per
// image file a flow refers to, in four columns (found mark, stored path,
// status, browse button). A click on a row's status or browse cell lets the
// user pick a replacement file; the dialog collects the replacements afterwards.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/ControlObjects.h"
#include "platform/ui/ImageList.h"

class CGridListBox : public CListBox
{
public:
    // One row, owned by the list and attached as the row's item data.
    struct Row
    {
        int found;        // the file exists or a replacement was chosen
        CString oldPath;  // as the flow stores it
        CString newPath;  // the replacement; empty until one is chosen
    };

    CGridListBox();
    ~CGridListBox() override;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    // Every row is 18 pixels high.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    // Deletes every row record and empties the list.
    virtual void RemoveAll();

    void AddItem(int found, const CString& oldPath, const CString& newPath);
    // For every row with a replacement, in order: its old path and its new path.
    void GetReplacements(CStringArray& oldPaths, CStringArray& newPaths) const;
    // The record of a row; null for an index without one.
    Row* GetRow(int index) const;
    // The column under x: the first whose right edge lies right of it, else the last.
    int ColumnAt(int x) const;
    // The text a row shows in column 1 (the stored path) or 2 (the status):
    // shortened as Shortened does; empty for other columns and rows.
    CString CellText(int index, int column) const;
    // A path as the list shows it: one over 80 characters as "..." and its last 50.
    static CString Shortened(const CString& text);

    CImageList m_images;
    int m_bImagesReady = 0;
    int m_nColumns = 4;
    int m_nWidths[12] = {18, 400, 200, 20};
    int m_nClickedColumn = 0;
    int m_nClickedRow = -1;

protected:
    void PreSubclassWindow() override;
    LRESULT OnErase(WPARAM, LPARAM);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnButtonUp(WPARAM, LPARAM);
    LRESULT OnDestroyMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The open-file dialog for a replacement; the chosen path, or empty when cancelled.
    CString AskReplacement();
    CString TextOfRow(const Row& row, int column) const;
    int ColumnLeft(int column) const;
    void DrawGrid(CDC* dc, const RECT& area) const;
    void DeleteRows();
};
