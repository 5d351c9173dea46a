// The flow snapshot: a picture of the whole flow, optionally with small
// previews of the main image and the output under it, written through the
// final-image writer (so a JPEG snapshot carries the flow) with the program's
// name as a caption in its lower right corner.

#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"

#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <new>

namespace
{
// Shown for any failure of BuildFlowSnapshot: the flow picture could not be rendered, the composed
// bitmap could not be created, or memory ran out.
const char16_t* const kSnapshotFailed = u"Save Flow Snapshot\nThe picture of the flow is too large to be made.";
} // namespace

// Gives the side of the square each preview is fitted into: half the flow picture's width less 20,
// capped at 350 once half reaches 370. A width of 800 gives 350 and 500 gives 230. Any width under
// 42 gives zero or less, which turns the previews off.
int CGlowFurnaceDoc::SnapshotPreviewSide(int flowWidth)
{
    const int half = flowWidth / 2;
    return half >= 370 ? 350 : half - 20;
}

// Builds the name offered in the save dialog. The title is cut at its first space, '#', '%', ';',
// '/' or backslash; if a dot remains, everything before the last dot gets "_snapshot" added. "My
// flow.gff" becomes "My", "flow.gff" becomes "flow_snapshot", and an empty title gives "Untitled".
CString CGlowFurnaceDoc::ProposedSnapshotName(const CString& title)
{
    CString name = title.IsEmpty() ? CString(u"Untitled") : title;
    const int cut = name.FindOneOf(u" #%;/\\");
    if (cut >= 0)
        name = name.Left(cut);
    const int slash = name.ReverseFind(u'\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0)
        name = name.Left(dot) + u"_snapshot";
    return name;
}

// Fills flowPicture with the rendered flow and composed with the whole snapshot: the flow at the
// top, then a band holding the input and output previews side by side, each with a caption tag.
// Returns FALSE when the render fails or composed cannot be created. Running out of memory frees
// both bitmaps before returning FALSE.
BOOL CGlowFurnaceDoc::BuildFlowSnapshot(CQuickBitmap& flowPicture, CQuickBitmap& composed)
{
    try
    {
        if (m_Flow.RenderFlowSnapshot(&flowPicture, TRUE) != 0 || !flowPicture.IsValid())
            return FALSE;
        CQuickBitmap input, output;
        m_Flow.CopyNodeOutput(&input, m_Flow.m_nMainImageID);
        m_Flow.CopyNodeOutput(&output, m_Flow.m_nOutputID);
        // In transparency mode the output is redrawn over a checkerboard, with its pixels read
        // from the copy in plain while output itself is rewritten.
        if (m_bShowTransparency && output.IsValid())
        {
            CQuickBitmap plain;
            plain.CopyFrom(&output);
            output.SetFromBGRAOnCheckerboard(plain.GetBits(), plain.GetWidth(), plain.GetHeight());
        }
        const int w = flowPicture.GetWidth(), h = flowPicture.GetHeight();
        const int side = SnapshotPreviewSide(w);
        if (side > 0)
        {
            if (input.IsValid())
                input.FitInSquare(side);
            if (output.IsValid())
                output.FitInSquare(side);
        }
        // The room under the flow picture is the height of the taller preview, or zero when
        // neither exists. Thirty more rows give the gap and the caption tags.
        const int below = std::max(input.IsValid() ? input.GetHeight() : 0, output.IsValid() ? output.GetHeight() : 0);
        composed.Create(w, h + 30 + below);
        if (!composed.IsValid())
            return FALSE;
        composed.Fill(RGB(255, 255, 255), 255);
        composed.DrawImageAt(&flowPicture, 0, 0, 0);
        if (side > 0)
        {
            // Input sits 10 pixels from the left and output at side + 30, both 20 rows under the
            // flow. With side 350 the output starts at x 380, whatever width the input was fitted
            // to.
            if (input.IsValid())
                composed.DrawImageAt(&input, 10, h + 20, 0);
            if (output.IsValid())
                composed.DrawImageAt(&output, side + 30, h + 20, 0);
            CQuickBitmap tag;
            // Each tag is centred over its preview's fitted width and drawn at h + 13, 7 rows
            // above the preview. A tag whose render fails is left out, and the snapshot still
            // succeeds.
            if (m_Flow.RenderCaptionTag(u"Input", &tag, RGB(90, 40, 37), RGB(255, 255, 255)) == 0 && tag.IsValid())
                composed.DrawImageAt(&tag, input.GetWidth() / 2 - tag.GetWidth() / 2 + 10, h + 13, 1);
            if (m_Flow.RenderCaptionTag(u"Output", &tag, RGB(33, 50, 95), RGB(255, 255, 255)) == 0 && tag.IsValid())
                composed.DrawImageAt(&tag, output.GetWidth() / 2 + side - tag.GetWidth() / 2 + 30, h + 13, 1);
        }
        return TRUE;
    }
    catch (const CMemoryException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    flowPicture.Free();
    composed.Free();
    return FALSE;
}

void CGlowFurnaceDoc::OnSaveFlowSnapshot()
{
    CQuickBitmap flowPicture, composed;
    if (!BuildFlowSnapshot(flowPicture, composed))
    {
        AskDocumentMessage(kSnapshotFailed, MB_OK);
        return;
    }
    // The settings step sees both pictures. Its showInOut answer later decides whether the
    // composed snapshot or the bare flow picture is written.
    ExportSettingsQuestion settings;
    settings.snapshotMode = 1;
    settings.output.CopyFrom(&flowPicture);
    settings.composed.CopyFrom(&composed);
    const auto& ask = GetDocumentDialogs().askExportSettings;
    if (!ask || !ask(settings))
        return;
    // With "LockEmbed" set in the profile, nothing is written unless ConfirmLockWithoutKey agrees,
    // because the JPEG carries the flow.
    if (GetProfileInt(u"Settings", u"LockEmbed", 0) && !ConfirmLockWithoutKey(u"the embedded flow"))
    {
        if (m_pFrame)
            m_pFrame->SetStatusText(
                0,
                u"Flow snapshot cancelled: nothing was written, so that its flow does not go out unlocked.");
        return;
    }

    FileNameQuestion question;
    question.title = u"Save Final Image";
    question.filter = u"JPG File with Embedded flow (*.jpg)|*.jpg||";
    question.defExt = u".jpg";
    question.initialName = ProposedSnapshotName(GetTitle());
    question.initialFolder = GetProfileString(u"Document", u"outPath", u"");
    if (!AskFileName(question))
        return;
    const CString path = question.path;
    m_strLastExportPath = path;
    m_strExportTarget = path;
    m_bExportPng32 = 0;
    // Only the folder of the chosen file is remembered, as the next snapshot's initial folder.
    WriteProfileString(u"Document", u"outPath", gf::PathFolder(path));
    SaveFinalImage(path, settings.showInOut ? &composed : &flowPicture, 0);
}

// Draws the bold program name 10 pixels from the right edge and 5 from the bottom of a 24-bit
// image; empty images and other depths are left alone. The text is first measured inside a very
// large rectangle, so that its own rectangle can be anchored at that corner.
void CGlowFurnaceDoc::DrawSnapshotCaption(CISImageEx& image)
{
    if (image.IsEmpty() || image.m_nBpp != 24)
        return;
    const char16_t* const text = u"Glow-Furnace";
    LOGFONTW font{};
    GetMenuFont(font);
    font.lfHeight = 14;
    font.lfWeight = 700;
    const RECT area{0, 0, 100000, 100000};
    constexpr UINT kSingleLine = 0x20, kVCenter = 0x04, kRight = 0x02;
    const UINT format = kSingleLine | kVCenter | kRight;
    int textWidth = 0, textHeight = 0;
    if (!_is5_GetTextLineSize2(text, &font, &area, format, 0, &textWidth, &textHeight))
        return;
    _is5_SetTextTransparency(1.0);
    RECT rect;
    rect.right = image.m_nWidth - 10;
    rect.bottom = image.m_nHeight - 5;
    rect.left = rect.right - textWidth;
    rect.top = rect.bottom - textHeight;
    _is5_DrawSmoothTextOnRGB2(image.GetBits(), static_cast<UINT>(image.m_nWidth), static_cast<UINT>(image.m_nHeight),
                              static_cast<UINT>(image.GetRowBytes()), text, &font, 3,
                              &rect, format, RGB(0, 0, 0), 0);
}
