// Files that come into the document, each the way the program takes it in, within a
// private home (PrivateHome.h):
//   GF_FUZZ_OPEN    opened by name with the given suffix, as File > Open, the command
//                   line and a drop of a project do (projects and fallback archives,
//                   virtual effects, exchange files);
//   GF_FUZZ_DROP    a JPEG dropped on the program, its embedded flow loaded when the user
//                   answers "Load as Flow", else the picture loaded as the main image;
//   GF_FUZZ_PSD     a layered PSD imported as a flow (the layer folder is removed after).
// Nothing is run: a flow's objects may write files or start programs.

#include "FileInput.h"
#include "PrivateHome.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/files/Paths.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace
{
// The application's questions: an embedded flow loads without saving the current one
// first; every other question is declined.
struct LoadingShell : IDocShell
{
    int AskSaveChanges(const CString&, BOOL&) override { return IDNO; }
    BOOL PromptSaveFileName(const CString&, const CString&, const CString&, const CString&, const CString&,
                            CString&) override
    {
        return FALSE;
    }
    BOOL PromptExportFileName(const CString&, const CString&, const CString&, const CString&, const CString&, int&,
                              CString&) override
    {
        return FALSE;
    }
    int AskEmbeddedFlow(const CString&, BOOL& saveChanges) override
    {
        saveChanges = FALSE;
        return IDOK;
    }
    void ShowSettings() override {}
    int CheckMissingImages(const CStringArray&, const CUIntArray&, CStringArray&, CStringArray&) override
    {
        return IDCANCEL;
    }
    void OpenManual() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = PrivateHome();
    if (size > (1u << 22))
        return 0;
    static LoadingShell shell;
    CGlowFurnaceDoc doc;
    doc.SetShell(&shell);
    doc.OnNewDocument();
#if defined(GF_FUZZ_OPEN)
#define GF_SUFFIX_TEXT(s) #s
#define GF_SUFFIX(s) GF_SUFFIX_TEXT(s)
    doc.OpenFileByType(CString::FromUtf8(InputFile(data, size, GF_SUFFIX(GF_FUZZ_OPEN))));
#elif defined(GF_FUZZ_DROP)
    CStringArray files;
    files.Add(CString::FromUtf8(InputFile(data, size, ".jpg")));
    doc.OpenDroppedImage(files, 0);
#elif defined(GF_FUZZ_PSD)
    doc.ImportPsdAsFlow(CString::FromUtf8(InputFile(data, size, ".psd")));
    std::error_code ec;
    std::filesystem::remove_all(home + "/data/GlowFurnace/PSD Layers", ec);
#endif
    (void)home;
    return 0;
}
