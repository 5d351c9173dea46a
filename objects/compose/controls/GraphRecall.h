#pragma once
// CGraphRecall, "Recall Parameters": six banks of all parameter values of the
// object wired into it. Three push buttons per row store into banks 1 to 3 and
// 4 to 6, two more rows recall them. A bank is a text of records kept in the
// label of a hidden row, so banks travel with the parameter list in projects:
//
//     ##D12.500##C1##I2##Sabc
//
// one record per recordable parameter in list order: "##" and a tag, then the
// value text up to the next "##" or the end. D number, C on/off, I whole number,
// P point "x|y", S text.

#include "objects/compose/controls/GraphControl.h"

class CGraphRecall : public CGraphControl
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStoreCaption,
        kRowStore123,
        kRowStore456,
        kRowRecallCaption,
        kRowRecall123,
        kRowRecall456,
        kRowNotes,
        kRowHideStore,
        kRowBank0,
    };

    CGraphRecall();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;

    // Banks 0..5: the records of the linked object into the bank's row; nothing
    // without a linked object.
    void StoreBank(int bank);
    // The bank's records back into the linked object's parameters, each value
    // clamped to its row's range; the object hears of every row that changed.
    void RecallBank(int bank);
    // The next record of text from position on: its tag ("##" and one character;
    // empty when no "##" is left, the position then unchanged) and its value
    // text; position moves to the start of the following record or the end.
    static CString NextRecord(const CString& text, int& position, CString& value);
    // Appends mark to item k (from 1) of the row's "|"-separated label unless the
    // item holds it already.
    void MarkButtonItem(int row, int k, LPCTSTR mark);

private:
    // 1 after construction: the next double-click enlarges the box.
    int m_bSmall = 1;
};
