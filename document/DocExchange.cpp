// The host exchange mode: another program hands an image in through an
// exchange file and gets the final output back on every "Save Project".
#include "document/GlowFurnaceDoc.h"
#include "document/ShellReg.h"

#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"

#include <filesystem>
#include <system_error>

namespace
{
// The path with links and "." / ".." resolved as far as it exists, for comparing two names of one file.
std::filesystem::path Canonical(const CString& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path.ToUtf8()), ec);
    return ec ? std::filesystem::path(path.ToUtf8()).lexically_normal() : p;
}
} // namespace

CString CGlowFurnaceDoc::HostOutputProblem(const CString& output, const CString& input, const CString& exchangeFile)
{
    if (gf::FolderExists(output))
        return u"The host application's output names a folder:\n" + output;
    if (!CISImageEx::IsWritableFileType(CISImageEx::FileTypeFromExtension(output)))
        return u"The host application's output is not an image file the program writes:\n" + output;
    const std::filesystem::path target = Canonical(output);
    if (target == Canonical(input))
        return u"The host application's output would replace its input image:\n" + output;
    if (target == Canonical(exchangeFile))
        return u"The host application's output would replace the exchange file:\n" + output;
    return CString();
}

CString CGlowFurnaceDoc::EnterExternalImageMode(const CString& path)
{
    CShellReg exchange;
    exchange.ReadExchangeFile(path);
    const CString input = exchange.GetValue(u"input");
    const CString output = exchange.GetValue(u"output");
    CString host = exchange.GetValue(u"host");
    // Exactly "yes": the host asked for the image to be loaded and nothing sent back.
    const bool sendBack = exchange.GetValue(u"oneway") != u"yes";
    if (input.IsEmpty() || output.IsEmpty())
    {
        // Not an exchange file a host wrote: unreadable, empty or damaged.
        const FileProblem problem = CheckReadableFile(path);
        ReportFileProblem(path, problem == FileProblem::None ? FileProblem::Damaged : problem);
        m_bOpenRefused = true;
        return CString();
    }
    if (host.IsEmpty())
        host = u"the Host Application";

    if (sendBack)
    {
        const CString problem = HostOutputProblem(output, input, path);
        if (!problem.IsEmpty())
        {
            AskDocumentMessage(u"Error\n" + problem, MB_OK);
            m_bOpenRefused = true;
            return CString();
        }
    }
    // Without its input there is nothing to send back: the mode is not entered,
    // so that the host never receives the result of another image.
    // The main image's load says what is wrong with the host's picture.
    if (!LoadMainImage(input, 0))
    {
        m_bOpenRefused = true;
        return CString();
    }
    if (sendBack)
    {
        m_strHostOutputPath = output;
        SetModifiedFlag(TRUE);
        SetPathName(path);
        if (m_pFrame)
            m_pFrame->SetQuickAccessTitle(
                u"External Image Mode: Use 'Save Project' to send the Final Output image back to " + host);
    }
    return input;
}

BOOL CGlowFurnaceDoc::ConfirmHostOverwrite()
{
    if (m_bHostOverwriteConfirmed || !gf::FileExists(m_strHostOutputPath))
        return TRUE;
    if (AskDocumentMessage(u"Send to Host\nThe file the host application expects back already exists:\n" +
                               m_strHostOutputPath + u"\nReplace it with the Final Output image?",
                           MB_YESNO) != IDYES)
        return FALSE;
    m_bHostOverwriteConfirmed = 1;
    return TRUE;
}
