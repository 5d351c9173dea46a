// "Test VFBOX": the main image through the effect player, the result shown by
// the desktop's viewer.

#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"
#include "platform/ui/MessageBox.h"

void CGlowFurnaceDoc::OnTestVfbox()
{
    if (!m_MainImage.IsValid())
        return;
    const int w = m_MainImage.GetWidth(), h = m_MainImage.GetHeight();
    CQuickBitmap result;
    result.CopyFrom(&m_MainImage);
    const auto& runPlayer = GetDocumentDialogs().runEffectPlayer;
    if (!runPlayer || runPlayer(m_MainImage.GetBits(), w, h, 1, result.GetBits(), w, h) != IDOK)
        return;

    CISImageEx image;
    if (image.Create(w, h, 24) != 0)
        return;
    result.ToRGB24(image.GetBits(), w, h);
    // A fresh name each time: nothing of the user's is written over, and no one can
    // put a file in its place beforehand.
    const CString path = gf::CreateTempFile(u"vfboxout", u".jpg");
    if (path.IsEmpty())
    {
        AskDocumentMessage(u"Test VFBOX\nThe temporary file for the result cannot be created.", MB_OK);
        return;
    }
    m_TempFiles.Add(path);
    if (image.Save(path, IMAGEFILE_JPG) != 0)
    {
        AskDocumentMessage(u"Test VFBOX\nThe result cannot be written to the temporary folder.", MB_OK);
        return;
    }
    gf::StartProgram(u"xdg-open", {path}); // no shell: the path is one argument word
}
