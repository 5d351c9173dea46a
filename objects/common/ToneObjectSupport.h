#pragma once
// What several tone and colour objects share beyond the object frame: the output
// that a per-pixel kernel writes whole, the channel rows that move together, and the
// channel list that follows the input's colour model.

#include "flow/GraphNode.h"

// The processing template's steps 1 to 3 for a kernel that writes every byte of every
// output pixel (alpha included) from the input: the input is tested ("Serious Error",
// "No Valid Input"), the output takes its size and colour tags, and its pixels are
// returned for the kernel (null on failure). The output's former pixels are reused
// without clearing when the size is unchanged, as the kernel overwrites them all.
BYTE* BeginKernelOutput(CGraphNode& node, const CQuickBitmap* input);

inline size_t PixelCount(const CQuickBitmap& image)
{
    return static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
}

// Rows 0 to 2 hold one value per channel and row `linkRow` makes them move together:
// while it is on, row 0 shows `linkedLabel` with special 30 and rows 1 and 2 are
// greyed; while it is off, row 0 shows `singleLabel` with special 0 and rows 1 and 2
// are enabled.
void ShowLinkedChannelRows(CGraphNode& node, int linkRow, LPCTSTR linkedLabel, LPCTSTR singleLabel);

// The face of the objects whose icon is a picture of their own (a curve, a histogram):
// the box, lightened and framed when selected, the icon stretched into it, the sockets
// and the status badges.
void DrawIconFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z);

// The object's icon becomes a 190 x 96 picture of the image's histograms with the
// object's markers and histogram mode.
void ShowHistogramIcon(CGraphNode& node, const CQuickBitmap* image);

// While row `linkRow` is on, rows 1 and 2 take row 0's value.
void MoveLinkedChannels(CGraphNode& node, int linkRow);

// The full-size flag of the objects that skip their histogram icon in full-size runs:
// 1 when the size broadcast's full size is the Main Image object's size.
inline int IsFullSizeBroadcast(int refWidth, int refHeight, int imageWidth, int imageHeight)
{
    return refWidth == imageWidth && refHeight == imageHeight ? 1 : 0;
}

// A channel-choice row that follows the input: for a composite input the row lists
// the input model's channels with the composite first (range 0..3) and the choice is
// the row's value; for a split channel it becomes that one channel (range 0..0,
// value 0) and the choice is 0. Returns the choice.
int AdaptChannelChoice(CGraphNode& node, int row, const CQuickBitmap* input);
