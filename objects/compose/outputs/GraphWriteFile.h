#pragma once
// CGraphWriteFile, "Write File": in full-size runs writes its input as a
// secondary image file named from its rows, beside the export in progress or,
// without one, as a PNG in the user's documents folder. No output.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphWriteFile : public CGraphNode
{
public:
    enum
    {
        kRowCaption,
        kRowUseName,
        kRowName,
        kRowUseSuffix,
        kRowSuffix,
        kRowAddNumber,
        kRowNumber,
        kRowNote,
    };

    CGraphWriteFile();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // The text without the characters a name part may not hold.
    static CString CleanFileName(const CString& text);
    // The file name without folder and extension: exportedName is the exported
    // file's name (beside an export) or null (in the documents folder). With
    // advance, row 6 moves on to the next number when a number is added.
    CString ComposeFileName(const CString* exportedName, bool advance);
    // The name part the drawing shows.
    CString GetTagText() const;

    CSizeInfo m_Size;
    int m_bFullSize = 0; // the last broadcast showed the whole Main Image at full size

private:
    int WriteBesideExport(const CQuickBitmap& image, const CString& exportPath);
    int WriteToDocuments(const CQuickBitmap& image);
};
