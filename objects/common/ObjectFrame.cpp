/*
 * Shared bodies that object classes call from their constructors, Process and button handlers. The
 * Check and Begin functions run the template's input tests, write the message into m_strError and
 * return 0 on failure or 1 on success; the Begin forms also prepare m_bmpOutput. BeginProcessTwo
 * and CheckInputs end in CheckInputSizes. CSizeInfo keeps what OnSizeInfo receives. ApplyFrame
 * must come before AddRows, and ResetToDefaults and ResetRows address rows by their position in
 * that same table.
 */
#include "objects/common/ObjectFrame.h"

int CheckInput(CGraphNode& node, const CQuickBitmap* input)
{
    // Null is tested before IsValid is called through the pointer, so a missing input always
    // reports "Serious Error". On success m_strError is not touched here.
    if (!input)
    {
        node.m_strError = kSeriousError;
        return 0;
    }
    if (!input->IsValid())
    {
        node.m_strError = kNoValidInput;
        return 0;
    }
    return 1;
}

int CheckInputs(CGraphNode& node, const CQuickBitmap* input1, const CQuickBitmap* input2,
                const char16_t* sizeError)
{
    // If either input is null, the result is "Serious Error", even when the other input is also
    // invalid.
    if (!input1 || !input2)
    {
        node.m_strError = kSeriousError;
        return 0;
    }
    if (!input1->IsValid() || !input2->IsValid())
    {
        node.m_strError = kNoValidInput;
        return 0;
    }
    return CheckInputSizes(node, *input1, *input2, sizeError);
}

int CheckInputSizes(CGraphNode& node, const CQuickBitmap& input1, const CQuickBitmap& input2,
                    const char16_t* sizeError)
{
    // Any one of three cases passes: no sizeError, m_bNoSizeMatch set, or equal width and height.
    // For example, 640 x 480 against 640 x 479 with kSizeMismatch and no NoSizeMatch gives "Size
    // Mismatch" and 0.
    if (!sizeError || node.m_bNoSizeMatch ||
        (input1.GetWidth() == input2.GetWidth() && input1.GetHeight() == input2.GetHeight()))
        return 1;
    node.m_strError = sizeError;
    return 0;
}

int KernelRefused(CGraphNode& node)
{
    node.m_strError = kSeriousError;
    return 0;
}

int BeginProcess(CGraphNode& node, const CQuickBitmap* input)
{
    if (!CheckInput(node, input))
        return 0;
    node.m_bmpOutput.CopyFrom(input);
    return 1;
}

int BeginProcessUncopied(CGraphNode& node, const CQuickBitmap* input)
{
    if (!CheckInput(node, input))
        return 0;
    CQuickBitmap& out = node.m_bmpOutput;
    // The caller writes every byte of the output: a new block is not cleared first.
    out.CreateLike(input);
    return 1;
}

int BeginProcessTwo(CGraphNode& node, const CQuickBitmap* input1, const CQuickBitmap* input2,
                    const char16_t* sizeError)
{
    if (!CheckInputs(node, input1, input2, sizeError))
        return 0;
    // Only image 1 is copied, so the output takes image 1's size and tags.
    node.m_bmpOutput.CopyFrom(input1);
    return 1;
}

int CSizeInfo::Store(int refWidth, int refHeight, int imageWidth, int imageHeight, double left, double top,
                     double right, double bottom, double scale)
{
    // A zero size returns 0 before anything is assigned, so the values of an earlier broadcast
    // stay. imageWidth and imageHeight are only tested, never kept.
    if (refWidth == 0 || refHeight == 0 || imageWidth == 0 || imageHeight == 0)
        return 0;
    m_nFullWidth = refWidth;
    m_nFullHeight = refHeight;
    m_dLeft = left;
    m_dTop = top;
    m_dRight = right;
    m_dBottom = bottom;
    m_dScale = scale;
    return 1;
}

// The region arguments are unnamed and ignored, so the region keeps its defaults or whatever Store
// last kept.
int CSizeInfo::StoreScale(int refWidth, int refHeight, int imageWidth, int imageHeight, double, double,
                          double, double, double scale)
{
    if (refWidth == 0 || refHeight == 0 || imageWidth == 0 || imageHeight == 0)
        return 0;
    m_dScale = scale;
    return 1;
}

bool CSizeInfo::IsWholeView() const
{
    // A whole region at scale 0.5 gives false, because the scale must also be exactly 1.
    return m_dLeft == 0 && m_dTop == 0 && m_dRight == 1 && m_dBottom == 1 && m_dScale == 1;
}

void ApplyFrame(CGraphNode& node, const NodeFrame& frame)
{
    node.SetCategory(frame.category);
    node.m_strTags = frame.tags;
    node.SetNumInputs(frame.inputs);
    node.SetNumOutputs(frame.outputs);
    node.m_nWidth = frame.width;
    node.m_nHeight = frame.height;
    node.m_clrBox = frame.box;
    node.m_clrText = frame.text;
    const NodeFlag f = frame.flags;
    if (HasFlag(f, NodeFlag::UpdateImmediately))
        node.SetUpdateImmediately();
    if (HasFlag(f, NodeFlag::LongProcess))
        node.SetLongProcess();
    if (HasFlag(f, NodeFlag::HighMemory))
        node.SetHighMemory();
    if (HasFlag(f, NodeFlag::KeepOutput))
        node.SetKeepOutput();
    if (HasFlag(f, NodeFlag::NoSizeMatch))
        node.SetNoSizeMatch();
    if (HasFlag(f, NodeFlag::WritesOverInput))
        node.SetWritesOverInput();
    if (HasFlag(f, NodeFlag::SkipFinal))
        node.SetSkipFinal();
    if (HasFlag(f, NodeFlag::HelperObject))
        node.SetHelperObject();
    if (HasFlag(f, NodeFlag::Dummy))
        node.SetDummy();
    if (HasFlag(f, NodeFlag::BindingValues))
        node.SetBindingValues();
    if (HasFlag(f, NodeFlag::HideTitle))
        node.HideTitle();
    // The last three flags assign their members directly instead of calling a setter.
    if (HasFlag(f, NodeFlag::HistogramOfInput))
        node.m_bHistogramOfInput = 1;
    if (HasFlag(f, NodeFlag::PassThrough))
        node.m_bPassThrough = 1;
    if (HasFlag(f, NodeFlag::StoreIcon))
        node.m_bStoreIcon = 1;
}

void AddRows(CGraphNode& node, std::span<const ParamRow> rows)
{
    // Rows are added in table order, so table position n becomes parameter row n for SetParamValue
    // and ResetToDefaults.
    for (const ParamRow& row : rows)
        node.AddParameter(row.label, row.value, row.min, row.max, row.type, row.special);
}

void ResetToDefaults(CGraphNode& node, std::span<const ParamRow> rows, std::initializer_list<int> which)
{
    for (int row : which)
    {
        // Indices outside the table are skipped. For example, which {0, 5} with a three-row table
        // resets only row 0.
        if (row >= 0 && static_cast<size_t>(row) < rows.size())
            node.SetParamValue(row, rows[static_cast<size_t>(row)].value);
    }
}

void ResetRows(CGraphNode& node, std::initializer_list<std::pair<int, double>> rows)
{
    // Row indices go to SetParamValue as given, with no range test here.
    for (const auto& [row, value] : rows)
        node.SetParamValue(row, value);
}

int ResetOnAnyButton(CGraphNode& node)
{
    // Returns 1 whichever button was pressed.
    node.ResetParams();
    return 1;
}

int ResetOnButtonRow(CGraphNode& node, int row, int resetRow)
{
    // ResetOnButtonRow(node, 2, 3) leaves the parameters alone and still returns 1.
    if (row == resetRow)
        node.ResetParams();
    return 1;
}

void DrawWithTitle(CGraphNode& node, LPCTSTR title, LPCTSTR restore, CDC* dc, int sx, int sy, int selectedId,
                   float zoom)
{
    node.m_strName = title;
    // The qualified call bypasses virtual dispatch, so an object's own Draw override can call
    // DrawWithTitle without recursing.
    node.CGraphNode::Draw(dc, sx, sy, selectedId, zoom);
    // With a null restore, the title stays as the display name after drawing.
    if (restore)
        node.m_strName = restore;
}
