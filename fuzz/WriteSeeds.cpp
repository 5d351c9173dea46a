// Writes the fuzzers' seeds with the program's own writers, one folder per reader under
// the folder given: projects and fallback archives, a virtual effect, an exchange file, a
// JPEG carrying its flow, crumbs, favourites, a ".tmb" thumbnail, a script file, the
// plug-in template and a library item. fuzz/run.sh hands the folder to the fuzzers.
//   gf_fuzz_seeds <folder> [<program folder>]

#include "PrivateHome.h"

#include "browser/MultipleSelectorBrowser.h"
#include "document/CrumbsText.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "objects/adjust/tone/GraphLevels.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "scripting/ScriptFile.h"
#include "ui/controls/MultiControl.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string g_out;

CString Seed(const char* reader, const char* name)
{
    fs::create_directories(g_out + "/" + reader);
    return CString::FromUtf8(g_out + "/" + reader + "/" + name);
}

CGraphNode* Node(CGlowFurnaceDoc& doc, int type)
{
    for (CGraphNode* n : doc.m_Flow.m_Nodes)
        if (n->m_nType == type)
            return n;
    return nullptr;
}

// Main Image -> Levels -> Output, the Levels object's gamma as stored (the setter would
// hold it to the row's range) and its output levels equal.
void LevelsFlow(CGlowFurnaceDoc& doc, double gamma)
{
    doc.OnNewDocument();
    CGraphNode* main = Node(doc, NODE_MAINIMAGE);
    CGraphNode* output = Node(doc, NODE_OUTPUT);
    const int id = doc.m_Flow.AddNodeAt(NODE_LEVELS, 300, 200, nullptr);
    CGraphNode* levels = doc.m_Flow.FindNode(id);
    if (!main || !output || !levels)
        return;
    levels->m_nInput1 = main->m_nID;
    output->m_nInput1 = id;
    levels->SetParamValue(CGraphLevels::kRowHighlights, 100);
    levels->SetParamValue(CGraphLevels::kRowShadow2, 128);
    levels->SetParamValue(CGraphLevels::kRowHighlights2, 128);
    levels->m_Params.GetAt(CGraphLevels::kRowMidtonesGamma)->dValue = gamma;
}

template <class Write> void Archive(const CString& path, Write write)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    file.Close();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: gf_fuzz_seeds <folder> [<program folder>]\n");
        return 2;
    }
    g_out = fs::absolute(argv[1]).string();
    const std::string home = PrivateHome();

    CGlowFurnaceDoc doc;
    // Projects: the new flow, a Levels flow, and the fallback archive of each.
    doc.OnNewDocument();
    doc.WriteProjectFile(Seed("project", "new.flow"));
    // A gamma stored far below the row's minimum of 0.1, with equal output levels.
    LevelsFlow(doc, 1e-255);
    doc.WriteProjectFile(Seed("project", "levels-gamma-1e-255.flow"));
    LevelsFlow(doc, 0.5);
    doc.WriteProjectFile(Seed("project", "levels.flow"));
    const CString farch = doc.WriteFallbackArchive(CString());
    if (!farch.IsEmpty())
        fs::copy_file(farch.ToUtf8(), Seed("project", "levels.farch").ToUtf8(), fs::copy_options::overwrite_existing);

    // The same flow as a JPEG carrying it, as a final image is saved.
    CQuickBitmap picture;
    picture.Create(16, 12);
    picture.Fill(RGB(40, 120, 200), 255);
    doc.SaveFinalImage(Seed("dropped_jpeg", "levels.jpg"), &picture, 0);

    // The flow as an unlocked virtual effect.
    Archive(Seed("effect", "levels.vfbox"),
            [&](CArchive& ar)
            {
                CGraphParameter params;
                VfboxHeader header;
                header.name = u"Levels";
                header.description = u"Seed";
                CGraphVirtualDevice::SerializeVfbox(ar, doc.m_Flow, params, header, 0);
            });

    // The Virtual Effect object's own fuzzer reads the same files.
    fs::create_directories(g_out + "/vfbox");
    fs::copy_file(Seed("effect", "levels.vfbox").ToUtf8(), g_out + "/vfbox/levels.vfbox",
                  fs::copy_options::overwrite_existing);

    // Crumbs of every object of the flow.
    for (CGraphNode* n : doc.m_Flow.m_Nodes)
        n->m_bMultiSelected = 1;
    std::ofstream(Seed("crumbs", "levels.txt").ToUtf8(), std::ios::binary)
        << CCrumbsText::CrumbsOfSelection(doc).ToUtf8();

    // A library item of the Levels object.
    doc.m_Flow.m_nSelectedID = Node(doc, NODE_LEVELS) ? Node(doc, NODE_LEVELS)->m_nID : 0;
    doc.m_Flow.SaveObjectAsComponent(Seed("library", "levels.fcp"), &picture, u"Levels");

    // An exchange file as a host writes one: magic, host, records, end.
    Archive(Seed("exchange", "host.furnace"),
            [&](CArchive& ar)
            {
                ar << 111111 << CString(u"seed host") << 3;
                const char16_t* records[][2] = {{u"Input", u"/nonexistent/in.png"},
                                                {u"Output", u"/nonexistent/out.png"},
                                                {u"OneWay", u"yes"}};
                for (const auto& r : records)
                    ar << CString(r[0]) << CString(r[1]) << static_cast<long long>(0) << 7;
                ar << 0;
            });

    // Favourites, written as the browser writes them.
    {
        CMultipleSelectorBrowser browser;
        browser.m_arrFavorites.RemoveAll();
        browser.m_arrFavorites.Add(u"/home/user/Pictures/");
        browser.m_arrFavorites.Add(u"/tmp/Bilder \u00e4/");
        browser.SerializeFavorites(FALSE);
        fs::copy_file(CMultipleSelectorBrowser::FavoritesPath().ToUtf8(), Seed("favorites", "two.fav").ToUtf8(),
                      fs::copy_options::overwrite_existing);
    }

    // A ".tmb" thumbnail, written by the parameter editor for a picture it lists.
    {
        const std::string pictures = home + "/pictures";
        fs::create_directories(pictures);
        CISImageEx image;
        image.Create(60, 40, 24);
        image.FillColor(RGB(200, 30, 60));
        image.Save(CString::FromUtf8(pictures + "/red.png"), IMAGEFILE_PNG);
        CMultiControl control;
        control.m_strThumbFolder = CString::FromUtf8(home + "/cache");
        CISImageEx thumb;
        control.LoadThumbnail(CString::FromUtf8(pictures + "/red.png"), &thumb);
        const CString made = control.GetThumbnailPath(CString::FromUtf8(pictures + "/red.png"));
        std::error_code ec;
        fs::copy_file(made.ToUtf8(), Seed("tmb", "red.tmb").ToUtf8(), fs::copy_options::overwrite_existing, ec);
    }

    // A script with every tag.
    CScriptFile::Write(Seed("script", "tags.gfscript"),
                       "// ##NAME: Seed\n// ##DESCRIPTION: Tags\n// ##INPUTS: 2\n// ##BGCOLOR: 40A0FF\n"
                       "// ##TEXTCOLOR: FFFFFF\n// ##VAR1: 12.5\n// ##VAR1_NAME: Radius\n// ##VAR6: -3\n"
                       "void main()\n{\n}\n");

    // The program's plug-in template.
    if (argc > 2)
    {
        std::error_code ec;
        fs::copy_file(std::string(argv[2]) + "/Modules/plugintemplate.cpp", Seed("plugin_template", "template.cpp").ToUtf8(),
                      fs::copy_options::overwrite_existing, ec);
    }
    return 0;
}
