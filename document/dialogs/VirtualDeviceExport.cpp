// CVirtualDeviceDlg's storing and writing: into the Parameters Group, and the effect as a ".vfbox" file.

#include "document/dialogs/VirtualDeviceDlg.h"

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>

// --- Storing and writing ---

CString CVirtualDeviceDlg::ExportPassKey() const
{
    // Only a protected export reads the stored pass key from the Settings profile section;
    // otherwise the header gets an empty CString.
    return m_bProtect ? GetProfileProtectedString(u"Settings", u"EbedPSK", u"") : CString();
}

// Copies the dialog's title, notes, records, preview size and colours into the flow's parameters
// group, then pushes the values edited in the dialog to their bound objects. It gives up silently
// when there is no flow, or when there is no group and m_bCreateGroup is not set.
void CVirtualDeviceDlg::StoreIntoGroup()
{
    CGraphMaster* flow = Flow();
    if (!flow)
        return;
    CGraphNode* group = flow->FindNode(FindGroupId());
    if (!group)
    {
        if (!m_bCreateGroup)
            return;
        // AddNodeAt returns the new node's id, so the node itself is looked up again; a failed
        // lookup leaves nothing stored.
        group = flow->FindNode(flow->AddNodeAt(NODE_VFBOXPARAMS, 100, 100, nullptr));
        if (!group)
            return;
    }
    // The preview box is brought up to date first, because its width and height are copied into
    // the group below.
    UpdatePreviewBox();
    group->m_strName = m_strTitle;
    group->m_strDescription = m_strNotes;
    group->m_Params.Copy(m_Params);
    group->m_nWidth = m_Preview.m_nWidth;
    group->m_nHeight = m_Preview.m_nHeight;
    group->m_clrBox = m_clrBox;
    group->m_clrText = m_clrText;
    // The group gets one output when the binding node option is set, and none otherwise.
    group->SetNumOutputs(m_bBindingNode ? 1 : 0);
    flow->MarkPublishedParams(group->m_Params);
    // A value set here is the value its object holds: in the flow, in a wrapped
    // effect, after unwrapping and in saved files. No run reads them meanwhile.
    if (!m_EditedValues.empty())
        flow->Stop();
    for (int i = 0; i < group->m_Params.GetCount(); ++i)
    {
        GraphParameterItem* record = group->m_Params.GetAt(i);
        CGraphNode* node = record ? flow->FindNode(record->nBoundID) : nullptr;
        // Rows whose bound object no longer exists, and rows whose (object, parameter) pair was
        // never edited, are left as they are.
        if (!node || !m_EditedValues.count({record->nBoundID, record->nBoundParam}))
            continue;
        flow->ApplyPublishedValue(group->m_Params, i);
        // The record shows what the object took (its range may be narrower).
        record->dValue = node->GetParamValue(record->nBoundParam);
        // The group's list was copied from m_Params above, so index i names the same row in both
        // lists.
        if (GraphParameterItem* own = m_Params.GetAt(i))
            own->dValue = record->dValue;
        // Nothing here clears m_bValuesApplied, so once it is set it stays set for later calls.
        m_bValuesApplied = 1;
    }
    if (m_bValuesApplied)
        flow->SetChanged();
    group->OnLoaded();
    // The rows written as the effect's face show what their objects hold, as the group does.
    m_Params.CopyValues(group->m_Params);
}

// Stores into the group first, so the group and m_Params hold the applied values. It then
// serialises the flow and the records into memory and hands the whole buffer to SaveFileSafely.
// Returns FALSE when there is no flow, when a CException is thrown, or when the save fails.
BOOL CVirtualDeviceDlg::ExportFile(const CString& path)
{
    CGraphMaster* flow = Flow();
    if (!flow)
        return FALSE;
    StoreIntoGroup();
    VfboxHeader header;
    header.name = m_strTitle;
    header.description = m_strNotes;
    header.boxColor = m_clrBox;
    header.textColor = m_clrText;
    header.width = m_Preview.m_nWidth;
    header.height = m_Preview.m_nHeight;
    if (m_bmpThumbnail.IsValid())
        header.thumbnail.CopyFrom(&m_bmpThumbnail);
    header.passKey = ExportPassKey();
    try
    {
        CMemFile content;
        CArchive ar(&content, CArchive::store, 4096);
        CGraphVirtualDevice::SerializeVfbox(ar, *flow, m_Params, header, 0);
        // Closing flushes the archive's 4096-byte buffer into the memory file; without it, the
        // last bytes would be missing from GetData.
        ar.Close();
        // The view points into the memory file's buffer, which stays alive until the save below
        // returns.
        const std::string_view bytes(reinterpret_cast<const char*>(content.GetData()),
                                     static_cast<size_t>(content.GetLength()));
        return gf::SaveFileSafely(path.ToUtf8(), bytes) ? TRUE : FALSE;
    }
    catch (const CException&)
    {
        return FALSE;
    }
}

BOOL CVirtualDeviceDlg::WriteTemporaryEffect()
{
    // The flag is cleared first, so any early return leaves it at 0.
    m_bTempWritten = 0;
    m_strTempPath = gf::CreateTempFile(u"gf-effect-", u".vfbox");
    if (m_strTempPath.IsEmpty())
        return FALSE;
    if (ExportFile(m_strTempPath))
    {
        m_bTempWritten = 1;
        return TRUE;
    }
    // A failed export deletes the temporary file it created, but m_strTempPath keeps that path.
    std::remove(m_strTempPath.ToUtf8().c_str());
    return FALSE;
}

CString CVirtualDeviceDlg::AskExportFile()
{
    // The save dialog opens in the folder last stored under Document/outPathVirtual.
    // OFN_OVERWRITEPROMPT asks before an existing file is replaced, and a cancel returns an empty
    // string.
    const CString folder = GetProfileString(u"Document", u"outPathVirtual", u"");
    CFileDialog dialog(FALSE, u"*.vfbox", u"untitled", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                       u"Glow-Furnace Virtual Device (*.vfbox)|*.vfbox||", this);
    dialog.m_ofn.lpstrTitle = u"Export Virtual Device";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}
