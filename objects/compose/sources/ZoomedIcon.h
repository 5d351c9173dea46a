#pragma once
// The picture objects show inside their box once processed: the icon drawn at z
// times its size, centred across the box and in the part under the title bar.

class CDC;
class CGraphNode;
class CQuickBitmap;

// Draws nothing at zooms of 1 or less or without an icon.
void DrawZoomedIcon(CGraphNode& node, CDC* dc, int sx, int sy, float z);

// The icon becomes the image resized to 40 rows (at most 64 columns, the rows
// then following the image's aspect); with alphaAsGray its B, G, R show its alpha.
void MakeAspectIcon(CGraphNode& node, const CQuickBitmap& image, bool alphaAsGray);
