/*
 * Keeps at most one crop editor open, in a file-wide session, alongside the registered document
 * and editor host. ToggleCropEditing either closes the open editor or loads a picture and its
 * crop, opens an editor on a copy held in the session, and puts the object into crop-edit mode.
 * EndCropEditing reads the edited crop, finds the Image object again by id (or uses the main
 * image), writes the crop back unless cancelled, then clears the session.
 */
#include "objects/compose/sources/CropEditing.h"

#include "flow/GraphMaster.h"
#include "objects/compose/sources/GraphInput.h"

#include <atomic>
#include <memory>

namespace
{
std::atomic<IMainImageDocument*> s_document{nullptr};
std::atomic<ICropEditorHost*> s_cropEditor{nullptr};

// The open editor (UI thread only).
struct CropSession
{
    std::unique_ptr<ICropWindow> window;
    CQuickBitmap picture;
    CGraphMaster* flow = nullptr;
    int imageId = 0; // the Image object's id; 0 for the main image
} s_session;

CGraphInput* FindImage(CGraphMaster* flow, int id)
{
    // An id of 0 means the main image, so no lookup is made; the type check runs before the cast.
    CGraphNode* node = flow && id ? flow->FindNode(id) : nullptr;
    return node && node->m_nType == NODE_INPUT ? dynamic_cast<CGraphInput*>(node) : nullptr;
}

CGraphMainImage* FindMainImage(CGraphMaster* flow)
{
    return flow ? dynamic_cast<CGraphMainImage*>(flow->FindNode(flow->m_nMainImageID)) : nullptr;
}

CMainImageCrop TransformOf(const CGraphInput& image)
{
    return CMainImageCrop{image.m_dCropLeft, image.m_dCropTop, image.m_dCropRight, image.m_dCropBottom,
                          image.m_dAngle};
}
} // namespace

void SetMainImageDocument(IMainImageDocument* document)
{
    s_document.store(document);
}

IMainImageDocument* GetMainImageDocument()
{
    return s_document.load();
}

void SetCropEditorHost(ICropEditorHost* host)
{
    s_cropEditor.store(host);
}

ICropEditorHost* GetCropEditorHost()
{
    return s_cropEditor.load();
}

int IsCropEditing()
{
    return s_session.window ? 1 : 0;
}

int ToggleCropEditing(CGraphNode* object, CWnd* parent, CString* message)
{
    // A second request while an editor is open closes it with its values applied, whichever object
    // sent the request.
    if (s_session.window)
    {
        EndCropEditing(0);
        return 1;
    }
    IMainImageDocument* document = GetMainImageDocument();
    ICropEditorHost* host = GetCropEditorHost();
    if (!object || !document || !host)
        return 0;
    CGraphMaster* flow = object->GetMaster();
    CQuickBitmap picture;
    CMainImageCrop crop;
    int imageId = 0;
    CGraphInput* image = nullptr;
    if (object->m_nType == NODE_INPUT)
    {
        image = dynamic_cast<CGraphInput*>(object);
        if (!image || !image->LoadOriginalImage(&picture))
        {
            if (message)
                *message = kNoImageToCrop;
            return 0;
        }
        crop = TransformOf(*image);
        imageId = image->m_nID;
    }
    else
    {
        // For an empty canvas the document leaves the bitmap empty; then no editor opens and no
        // message is set.
        document->LoadOriginalMainImage(picture);
        if (!picture.IsValid())
            return 0;
        crop = document->GetMainImageCrop();
    }
    std::unique_ptr<ICropWindow> window(host->CreateCropWindow());
    // This check comes before any object enters crop-edit mode, so a failure here leaves nothing
    // to undo.
    if (!window)
        return 0;
    if (image)
        image->SetCropEditMode(1);
    else if (CGraphMainImage* main = FindMainImage(flow))
        main->SetCropEditMode(1);
    // The window receives a pointer to the session's own copy, which stays valid until
    // EndCropEditing frees it.
    s_session.picture.CopyFrom(&picture);
    s_session.flow = flow;
    s_session.imageId = imageId;
    s_session.window = std::move(window);
    s_session.window->SetImage(&s_session.picture, crop, imageId);
    s_session.window->CreateOverView(parent);
    return 1;
}

void EndCropEditing(int cancel)
{
    if (!s_session.window)
        return;
    const CMainImageCrop crop = s_session.window->GetCrop();
    CGraphMaster* flow = s_session.flow;
    // The Image object is looked up again by id, so one that is no longer in the flow is skipped.
    if (s_session.imageId)
    {
        if (CGraphInput* image = FindImage(flow, s_session.imageId))
        {
            image->SetCropEditMode(0);
            if (!cancel)
            {
                image->m_dCropLeft = crop.left;
                image->m_dCropTop = crop.top;
                image->m_dCropRight = crop.right;
                image->m_dCropBottom = crop.bottom;
                image->m_dAngle = crop.angle;
                // Frees the output made with the old crop.
                image->m_bmpOutput.Free();
            }
        }
    }
    else
    {
        if (CGraphMainImage* main = FindMainImage(flow))
            main->SetCropEditMode(0);
        if (!cancel)
            if (IMainImageDocument* document = GetMainImageDocument())
                document->SetMainImageCrop(crop);
    }
    // The window is destroyed only after its crop has been read.
    s_session.window.reset();
    s_session.picture.Free();
    s_session.flow = nullptr;
    s_session.imageId = 0;
    // The main image is reloaded after every applied edit, including edits to an Image object's
    // crop.
    if (!cancel)
        if (IMainImageDocument* document = GetMainImageDocument())
            document->ReloadMainImage();
}
