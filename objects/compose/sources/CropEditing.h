#pragma once
// Crop and rotation editing of the main image and of Image objects: what the
// workspace does with an object's crop request (WM_GRAPHNODE_REQUEST code 3).
// The document and the crop editor window belong to the layers above and are
// registered from there; until they are, no editor opens.

#include "objects/compose/sources/GraphMainImage.h"

class CWnd;

// What crop editing needs of the document.
class IMainImageDocument
{
public:
    virtual ~IMainImageDocument() = default;
    // The main image file at full size with only the quarter-turn of row 9
    // (falling back to the current main image); left empty for an empty canvas.
    virtual void LoadOriginalMainImage(CQuickBitmap& bitmap) = 0;
    // The document's crop of the main image.
    virtual CMainImageCrop GetMainImageCrop() const = 0;
    virtual void SetMainImageCrop(const CMainImageCrop& crop) = 0;
    // Refreshes the panels and loads the main image again, so a new crop applies.
    virtual void ReloadMainImage() = 0;
};

void SetMainImageDocument(IMainImageDocument* document);
IMainImageDocument* GetMainImageDocument();

// The crop and rotation editor over the workspace.
class ICropWindow
{
public:
    virtual ~ICropWindow() = default;
    // The picture, the crop to edit and the Image object's id (0: the main image).
    virtual void SetImage(const CQuickBitmap* image, const CMainImageCrop& crop, int objectId) = 0;
    // The edited crop.
    virtual CMainImageCrop GetCrop() const = 0;
    // Creates the editor as a child covering the parent's client area and shows it.
    virtual BOOL CreateOverView(CWnd* parent) = 0;
};

class ICropEditorHost
{
public:
    virtual ~ICropEditorHost() = default;
    // A new, not yet created editor window owned by the caller; null when none can be had.
    virtual ICropWindow* CreateCropWindow() = 0;
};

void SetCropEditorHost(ICropEditorHost* host);
ICropEditorHost* GetCropEditorHost();

// The message shown when an Image object has no picture to crop.
inline constexpr const char16_t* kNoImageToCrop = u"No Image\nThe image is not yet defined.\nLoad Image";

// A crop request of object: closes the open editor, its values applied, or
// opens one over parent, for an Image object (type 7) with its own picture and
// values, for any other object with the main image and the document's values.
// 1 when an editor was opened or closed. *message receives kNoImageToCrop when
// an Image object has no picture.
int ToggleCropEditing(CGraphNode* object, CWnd* parent, CString* message);
// Closes the open editor; unless cancelled, its values go to the Image object
// (whose output is freed) or to the document, and the main image is loaded again.
void EndCropEditing(int cancel);
int IsCropEditing();
