#pragma once
// What the source objects need of the layers above them: the main frame, which
// takes an object's request to open or close the crop or mask editor
// (WM_GRAPHNODE_REQUEST), and the mask editor window. The program registers
// these at start-up; until it does, a request goes nowhere and no mask editor
// opens.

#include "platform/base/Types.h"

class CGeneralBrush;
class CGraphNode;
class CQuickBitmap;
class CQuickBitmap8;
class CWnd;

// Request codes of WM_GRAPHNODE_REQUEST.
enum
{
    kRequestMaskEditing = 0, // toggle mask editing of the Mask object given
    kRequestCropEditing = 3, // open or close the crop editor (an Image object's, else the main image's)
    kRequestRefresh = 4,     // refresh the panels and run the preview again
};

class IGraphRequestReceiver
{
public:
    virtual ~IGraphRequestReceiver() = default;
    // WM_GRAPHNODE_REQUEST sent synchronously: wParam the object, lParam the code.
    virtual LRESULT OnGraphNodeRequest(CGraphNode* node, int code) = 0;
};

void SetFrameRequestReceiver(IGraphRequestReceiver* receiver);
IGraphRequestReceiver* GetFrameRequestReceiver();
// Sends the request to the main frame; 0 and nothing sent when there is none.
LRESULT SendFrameRequest(CGraphNode* node, int code);

// The mask editor over the workspace (or the effect player's edit dialog).
class IMaskWindow
{
public:
    virtual ~IMaskWindow() = default;
    // Shows image with plane as its mask; an empty plane becomes a zero plane of
    // the image's size, a plane of another size is rescaled to it (bilinear).
    virtual void SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* plane) = 0;
    // Replaces the picture and keeps the mask.
    virtual void SetImage(const CQuickBitmap* image) = 0;
    // Copies the edited mask into plane.
    virtual void GetMask(CQuickBitmap8* plane) = 0;
    // The object the window edits for, and the brush it paints with.
    virtual void SetBrush(CGraphNode* object, CGeneralBrush* brush) = 0;
    // Creates the editor as a child covering the parent's client area and shows it.
    virtual BOOL CreateOverView(CWnd* parent) = 0;
};

class IMaskEditorHost
{
public:
    virtual ~IMaskEditorHost() = default;
    // A new, not yet created editor window owned by the caller; null when none can be had.
    virtual IMaskWindow* CreateMaskWindow() = 0;
};

void SetMaskEditorHost(IMaskEditorHost* host);
IMaskEditorHost* GetMaskEditorHost();
