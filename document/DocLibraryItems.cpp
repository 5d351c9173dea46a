// Library items and devices: a group or a Virtual Effect object stored as an
// item of the user library, a group exported as a device file and a device
// file imported into the flow. The component format is the flow's; the
// document chooses the path, the thumbnail and the name stored inside.

#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "objects/common/UserData.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <vector>

namespace
{
// Group thumbnails and the placeholders for a missing picture are 160 x 100; FitThumbnail
// letterboxes every picture into this size.
constexpr int kThumbWidth = 160, kThumbHeight = 100;
// A Virtual Effect's thumbnail is scaled to 80 x 50 after it is chosen, whatever size the window
// returned.
constexpr int kEffectThumbWidth = 80, kEffectThumbHeight = 50;
// The backdrop that fills the letterbox bars around a fitted group render.
constexpr COLORREF kThumbBack = RGB(102, 107, 121);
const char16_t* const kNoGroupMessage = u"No Group\nNo Selected Group to Add";

// Each call builds a CUserData object, so the folder is looked up again on every library write.
CString LibraryFolder()
{
    return CUserData(CString(u"GlowFurnace"), 0).GetFolder(CString(u"Library"));
}
} // namespace

// --- Thumbnails ---

void CGlowFurnaceDoc::FitThumbnail(const CQuickBitmap& source, CQuickBitmap& thumbnail, COLORREF back)
{
    // With no source picture there is nothing to fit, so the result is a plain 160 x 100 rectangle
    // in the backdrop colour.
    if (!source.IsValid())
    {
        thumbnail.Create(kThumbWidth, kThumbHeight);
        thumbnail.Fill(back, 0);
        return;
    }
    // The picture is fitted by width first and falls back to fitting by height. For example, 400 x
    // 200 gives aspect 2, so it becomes 160 x 80, which is within 100 high. A 100 x 400 picture
    // gives 160 x 640, which is too high, so it becomes 25 x 100.
    const double aspect = static_cast<double>(source.GetWidth()) / source.GetHeight();
    int width = kThumbWidth, height = static_cast<int>(kThumbWidth / aspect);
    if (height > kThumbHeight)
        width = static_cast<int>(aspect * kThumbHeight), height = kThumbHeight;
    // A very thin source, such as 1 x 1000, would truncate to width 0, so both sides are kept at
    // least 1 pixel for the resize and the buffer.
    width = std::max(width, 1), height = std::max(height, 1);
    CQuickBitmap fitted;
    fitted.ResizeFrom(&source, width, height);
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
    fitted.ToRGB24(rgb.data(), width, height);
    // The fitted pixels are centred on the full 160 x 100 canvas, and the uncovered margins take
    // the backdrop colour.
    thumbnail.SetFromRGB24Centered(kThumbWidth, kThumbHeight, rgb.data(), width, height, back);
}

void CGlowFurnaceDoc::RenderGroupThumbnail(CQuickBitmap* bitmap)
{
    CQuickBitmap render;
    m_Flow.RenderCurrentView(&render);
    // An empty render gives a black placeholder, not the kThumbBack backdrop used for fitted
    // renders.
    if (!render.IsValid())
    {
        bitmap->Create(kThumbWidth, kThumbHeight);
        bitmap->Fill(RGB(0, 0, 0), 0);
        return;
    }
    FitThumbnail(render, *bitmap, kThumbBack);
}

CString CGlowFurnaceDoc::LibraryItemPath(const CString& name)
{
    // The user's name is made into a valid file name before ".fcp" is appended, so two names that
    // clean to the same file share one library item.
    return gf::PathJoin(LibraryFolder(), CUserData::MakeValidFileName(name) + u".fcp");
}

// --- Commands ---

void CGlowFurnaceDoc::OnAddToLibrary()
{
    const CGraphNode* node = m_Flow.GetSelectedNode();
    // A selected Virtual Effect object takes precedence: it is stored on its own, and no group is
    // looked for.
    if (node && node->m_nType == NODE_VIRTUALDEVICE)
    {
        AddVirtualEffectToLibrary();
        return;
    }
    // A false result means no group is available, so the user is told and nothing is written.
    if (!m_Flow.MarkGroupMembers())
    {
        AskDocumentMessage(kNoGroupMessage, MB_OK);
        return;
    }
    // The current group's name becomes the proposed item name; without a group, the last name used
    // stays as the proposal.
    if (const CGraphGroup* group = m_Flow.GetCurrentGroup())
        m_strLibItemName = group->m_strName;
    AddGroupToLibrary();
}

// The "Add to Library" window over the document's pictures; FALSE when it was
// cancelled or no window is registered.
static BOOL AskAddToLibrary(LibraryItemQuestion& question, const CQuickBitmap& preview,
                            const CQuickBitmap& output)
{
    const auto& ask = GetDocumentDialogs().askAddToLibrary;
    if (!ask)
        return FALSE;
    question.preview.CopyFrom(&preview);
    // The output preview is fitted to the thumbnail width only when the document has a valid
    // output image.
    if (output.IsValid())
        question.output.FitFromBGRA(output.GetBits(), output.GetWidth(), output.GetHeight(), kThumbWidth);
    return ask(question);
}

// FALSE when an item of that name exists and the user keeps it.
static BOOL MayReplaceLibraryItem(const CString& path, const CString& name)
{
    if (!CGlowFurnaceDoc::FileExists(path))
        return TRUE;
    return AskDocumentMessage(u"Library Item Exist\nLibrary Item under the name '" + name +
                                  u"' already exists.\nReplace?",
                              MB_YESNO) == IDYES;
}

// The thumbnail to write: the one chosen in the window, else fallback.
static const CQuickBitmap* ChosenThumbnail(const LibraryItemQuestion& question, const CQuickBitmap* fallback)
{
    // A thumbnail picked in the window wins; otherwise the caller's render or icon is written.
    return question.thumbnail.IsValid() ? &question.thumbnail : fallback;
}

void CGlowFurnaceDoc::AddGroupToLibrary()
{
    CQuickBitmap thumbnail;
    RenderGroupThumbnail(&thumbnail);
    LibraryItemQuestion question;
    question.title = u"Add Group to Library";
    question.name = m_strLibItemName;
    // A cancelled window leaves m_strLibItemName as it was, so the next proposal is unchanged.
    if (!AskAddToLibrary(question, thumbnail, m_OutputImage))
        return;
    // The accepted name is kept so that the next Add proposes it again.
    m_strLibItemName = question.name;
    const CString path = LibraryItemPath(m_strLibItemName);
    if (!MayReplaceLibraryItem(path, m_strLibItemName))
        return;
    m_Flow.SaveGroupAsComponent(path, ChosenThumbnail(question, &thumbnail), m_strLibItemName);
    if (m_pFrame)
        m_pFrame->RefreshUserLibrary();
}

void CGlowFurnaceDoc::AddVirtualEffectToLibrary()
{
    const CGraphNode* node = m_Flow.GetSelectedNode();
    if (!node || node->m_nType != NODE_VIRTUALDEVICE)
        return;
    CQuickBitmap icon;
    {
        // The icon is locked only while it is copied; the window and the save then work on the
        // copy.
        const auto lock = node->LockIcon();
        icon.CopyFrom(&node->m_bmpIcon);
    }
    LibraryItemQuestion question;
    question.title = u"Add Virtual Effect to Library";
    question.name = node->m_strName;
    if (!AskAddToLibrary(question, icon, m_OutputImage))
        return;
    m_strLibItemName = question.name;
    const CString path = LibraryItemPath(m_strLibItemName);
    if (!MayReplaceLibraryItem(path, m_strLibItemName))
        return;
    CQuickBitmap thumbnail;
    thumbnail.CopyFrom(ChosenThumbnail(question, &icon));
    // An invalid thumbnail is passed on unscaled.
    if (thumbnail.IsValid())
        thumbnail.Resize(kEffectThumbWidth, kEffectThumbHeight);
    m_Flow.SaveObjectAsComponent(path, &thumbnail, m_strLibItemName);
    if (m_pFrame)
        m_pFrame->RefreshUserLibrary();
}

void CGlowFurnaceDoc::OnExportGroupToFile()
{
    if (!m_Flow.MarkGroupMembers())
    {
        AskDocumentMessage(kNoGroupMessage, MB_OK);
        return;
    }
    const CGraphGroup* group = m_Flow.GetCurrentGroup();
    if (!group)
        return;
    FileNameQuestion target;
    target.title = u"Export Device";
    target.filter = u"Glow-Furnace Device (*.dvbox)|*.dvbox||";
    target.defExt = u".dvbox";
    target.initialName = group->m_strName.Left(260);
    target.initialFolder = GetProfileString(u"Document", u"outPathGroup", u"");
    if (!AskFileName(target))
        return;
    const CString path = target.path;
    CString shownName;
    // Only a path with a folder separator updates the remembered folder and proposes the file
    // name; otherwise the window opens with an empty name.
    if (path.FindOneOf(u"/\\") >= 0)
    {
        WriteProfileString(u"Document", u"outPathGroup", gf::PathFolder(path));
        shownName = gf::PathFileName(path);
    }

    CQuickBitmap thumbnail;
    RenderGroupThumbnail(&thumbnail);
    LibraryItemQuestion question;
    // The window is opened in its export mode, without a title.
    question.exportMode = 1;
    question.name = shownName;
    if (!AskAddToLibrary(question, thumbnail, m_OutputImage))
        return;
    // The name stored is the library item's, not the file's.
    m_Flow.SaveGroupAsComponent(path, ChosenThumbnail(question, &thumbnail), m_strLibItemName);
    if (m_pFrame)
        m_pFrame->RefreshUserLibrary();
}

BOOL CGlowFurnaceDoc::PromptOpenFileName(const CString& title, const CString& filter, const CString& defExt,
                                         const CString& initialName, const CString& initialFolder, CString& path)
{
    FileNameQuestion question;
    question.open = 1;
    question.title = title;
    question.filter = filter;
    question.defExt = defExt;
    question.initialName = initialName;
    question.initialFolder = initialFolder;
    if (!AskFileName(question))
        return FALSE;
    path = question.path;
    return TRUE;
}

void CGlowFurnaceDoc::OnImportDeviceFile()
{
    CString path;
    // The initial name is the filter pattern itself, and the start folder is the one remembered
    // under "Path1", which is updated after a successful choice.
    if (!PromptOpenFileName(u"Load Project file", u"Glow-Furnace Device|*.dvbox||", u"*.dvbox", u"*.dvbox",
                            GetProfileString(u"Document", u"Path1", u""), path))
        return;
    WriteProfileString(u"Document", u"Path1", gf::PathFolder(path));
    // Every workspace view is asked to import the file, each at its own centre.
    for (IWorkspaceView* view : WorkspaceViews())
        view->ImportComponentAtCenter(path);
}

void CGlowFurnaceDoc::OnLibraryImportFromFile()
{
    // An empty path is handed to the frame, which then takes the import from there.
    if (m_pFrame)
        m_pFrame->ImportComponent(CString());
}
