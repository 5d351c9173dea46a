// The project file (".flow") and the fallback archive (".farch") of the document.

#include "document/GlowFurnaceDoc.h"
#include "objects/virtual/GraphVirtualDevice.h"

#include "flow/GraphConstants.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/MessageBox.h"

#include <memory>
#include <optional>

// An empty result means no key is stored or the store could not be read.
CString CGlowFurnaceDoc::GetUserPassKey()
{
    return GetProfileProtectedString(u"Settings", u"EbedPSK", u"");
}

// TRUE when a key exists or no store is reported unreachable; otherwise TRUE only when the user
// answers Yes.
BOOL CGlowFurnaceDoc::ConfirmLockWithoutKey(const CString& what)
{
    // A store says that it cannot be asked (a locked keyring) only when it is read.
    if (!GetUserPassKey().IsEmpty())
        return TRUE;
    const std::optional<gf::ProtectedPlace> unreached = gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK");
    if (!unreached)
        return TRUE;
    const CString store = *unreached == gf::ProtectedPlace::Keyring
                              ? CString(u"the desktop's keyring, which cannot be reached now")
                              : CString(u"your private key file, which cannot be read");
    return AskDocumentMessage(u"Pass-Key not available\nYour pass-key is kept in " + store + u".\nWithout it " +
                                  what + u" is written unlocked: anyone can unwrap it.\n\nWrite it unlocked anyway?",
                              MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Storing writes only the project magic and the flow in mode 0; fallback archives are written by
// WriteFallbackArchive.
void CGlowFurnaceDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << kProjectMagic;
        m_Flow.Serialize(ar, 0);
        return;
    }

    gf::WaitCursor wait;
    m_nMonitorLockId = 0;
    int magic = 0;
    ar >> magic;
    // Any other magic only sets m_bNotAProject and leaves the running flow untouched.
    if (magic != kProjectMagic && magic != kFallbackMagic)
    {
        m_bNotAProject = true;
        AskDocumentMessage(u"Error opening file\nThis isn't GlowFurnace Project file", MB_OK);
        return;
    }
    m_Flow.Stop();
    CString mainImagePath;
    bool useMainImagePath = false;
    if (magic == kFallbackMagic)
    {
        CString storedKey;
        // Fallback layout: magic, pass key, main image path, then the flow in mode 1, the order
        // WriteFallbackArchive writes.
        ar >> storedKey >> mainImagePath;
        // An empty key or the user's own key opens the flow for editing; any other key loads it
        // sealed as one effect.
        if (!storedKey.IsEmpty() && storedKey != GetUserPassKey())
            LoadEmbeddedFlowAsEffect(ar, storedKey); // sealed: someone else's flow
        else
        {
            m_Flow.Serialize(ar, 1);
            useMainImagePath = true;
        }
    }
    else
        m_Flow.Serialize(ar, 0);

    m_bCheckImagesPending = 1;
    BOOL loaded = FALSE;
    // Only an own fallback archive restores its main image; a project file keeps loaded FALSE and
    // falls to the preview refresh.
    if (useMainImagePath && FileExists(mainImagePath))
    {
        ResetMainImageCrop();
        loaded = LoadMainImage(mainImagePath, 0);
    }
    // The panes and the monitor leave the old flow before the new one has run.
    RefreshAfterFlowChange();
    if (!loaded)
    {
        ZoomFitPreviews();
        if (m_MainImage.IsValid())
            ProcessPreview();
    }
}

CString CGlowFurnaceDoc::WriteFallbackArchive(const CString& passKey)
{
    const CString path = gf::PathRemoveExtension(m_strExportTarget) + u".farch";
    // The archive is built in memory first, so the file is written only after the whole flow
    // serialized.
    CMemFile content;
    UINT failure = 0;
    int osError = 0;
    try
    {
        CArchive ar(&content, CArchive::store, 4096);
        ar << kFallbackMagic << passKey << m_strMainImagePath;
        m_Flow.Serialize(ar, 1);
        ar.Close();
        failure = WriteArchiveFile(path, content, osError);
    }
    catch (const CException&)
    {
        // A throw while serializing is reported like a failed write, with osError left at 0.
        failure = AFX_IDP_FAILED_TO_SAVE_DOC;
    }
    if (failure)
    {
        ReportWriteFailure(path, AFX_IDP_FAILED_TO_SAVE_DOC, osError);
        // An empty path tells the caller nothing was written.
        return CString();
    }
    return path;
}

BOOL CGlowFurnaceDoc::LoadEmbeddedFlow(const BYTE* bytes, UINT length)
{
    const CString userKey = GetUserPassKey();
    if (!bytes)
        return FALSE;
    CMemFile file(bytes, length);
    CArchive ar(&file, CArchive::load, 4096);
    try
    {
        int magic = 0;
        ar >> magic;
        // The flow is not stopped before this check, so foreign data leaves it running as it was.
        if (magic != kFallbackMagic)
        {
            ar.Abort();
            return FALSE;
        }
        CString storedKey, mainImagePath;
        ar >> storedKey >> mainImagePath;
        m_Flow.Stop();
        // An unlocked or own flow becomes a new untitled, modified document with no path.
        if (storedKey.IsEmpty() || storedKey == userKey)
        {
            m_Flow.Serialize(ar, 1);
            m_nMonitorLockId = 0;
            m_Flow.RecreateMainImage();
            m_Flow.m_nSelectedID = m_Flow.m_nMainImageID;
            ar.Close();
            SetModifiedFlag(TRUE);
            SetTitle(u"Untitled");
            ClearPathName(); // the flow has no project file yet
            if (FileExists(mainImagePath))
            {
                ResetMainImageCrop();
                LoadMainImage(mainImagePath, 0);
            }
            else
            {
                ReloadMainImageIfChanged();
                ZoomFitPreviews();
                if (m_MainImage.IsValid())
                    ProcessPreview();
                UpdatePanels(1);
            }
            m_Flow.StartHistory();
            return TRUE;
        }
        // Locked with someone else's key: the flow is used sealed, with the current main image.
        LoadEmbeddedFlowAsEffect(ar, storedKey);
        // Sealed flows continue below with the current main image refreshed and history restarted.
        m_bCheckImagesPending = 1;
        ar.Close();
    }
    catch (const CException&)
    {
        ar.Abort();
        return FALSE;
    }
    ReloadMainImageIfChanged();
    ZoomFitPreviews();
    if (m_MainImage.IsValid())
        ProcessPreview();
    m_Flow.m_nSelectedID = m_Flow.m_nMainImageID;
    m_Flow.StartHistory();
    UpdatePanels(1);
    return TRUE;
}

void CGlowFurnaceDoc::LoadEmbeddedFlowAsEffect(CArchive& ar, const CString& passKey)
{
    // The effect reads its inner flow before the flow is replaced, so damaged data
    // leaves the flow as it was.
    const int nextId = m_Flow.m_nNextID;
    // CreateNode may advance m_nNextID; restoring it keeps the trial node from using up an id.
    std::unique_ptr<CGraphNode> made(m_Flow.CreateNode(NODE_VIRTUALDEVICE, 1));
    m_Flow.m_nNextID = nextId;
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(made.get());
    if (effect)
        effect->LoadInnerFlow(ar, 1);

    // The old flow goes here; when the cast failed, unique_ptr frees the node and the flow stays
    // empty.
    m_Flow.NewFlow();
    m_nMonitorLockId = 0;
    if (!effect)
        return;
    // Ownership passes to the flow through AddNode.
    made.release();
    effect->m_nID = ++m_Flow.m_nNextID;
    effect->m_nX = 150;
    effect->m_nY = 100;
    m_Flow.AddNode(effect);
    // Wires main image to effect to output, so the sealed flow runs on the current picture.
    m_Flow.Connect(m_Flow.m_nMainImageID, effect->m_nID, 1);
    m_Flow.Connect(effect->m_nID, m_Flow.m_nOutputID, 1);
    effect->SetPassKey(passKey);
    CGraphNode* inner = effect->GetInnerMainImage();
    CGraphNode* outer = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (inner && outer)
    {
        // Parameters 0 and 1 of the inner main image are copied onto the outer one.
        outer->SetParamValue(0, inner->GetParamValue(0));
        outer->SetParamValue(1, inner->GetParamValue(1));
    }
}
