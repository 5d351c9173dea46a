// The document's virtual-effect commands: wrapping, saving and opening ".vfbox"
// files, unwrapping, importing, inserting and the Parameters Group entry points.

#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "objects/common/UserData.h"
#include "platform/ui/CmdUI.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace doctest;

namespace
{
// Main Image -> Resize -> Output; returns the Resize's id.
int AddResizeChain(CGraphMaster& flow)
{
    const int resize = flow.AddNodeAt(NODE_RESIZE, 150, 100, nullptr);
    flow.Connect(flow.m_nMainImageID, resize, 1);
    flow.Connect(resize, flow.m_nOutputID, 1);
    return resize;
}

// An effect object made by the flow's factory whose inner flow is a Resize chain,
// locked with key; imageFile adds an Image object using that file.
CGraphVirtualDevice* MakeEffect(CGraphMaster& flow, const CString& key, const CString& imageFile = CString())
{
    // CreateNode only builds the object. It joins flow's node list only when a caller passes it to
    // AddNode, as MakeOneEffectFlow and several tests do.
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(flow.CreateNode(NODE_VIRTUALDEVICE, 1));
    EXPECT_NE(effect, nullptr);
    // The effect's own inner flow gets the chain, not the outer flow. The wrap, save and read-back
    // tests check for it as a Resize after Main Image and Output.
    AddResizeChain(effect->m_Flow);
    if (!imageFile.IsEmpty())
        effect->m_Flow.AddImageNode(imageFile, 100, 400);
    effect->m_strName = u"Soft Glow";
    // An empty key or kUserKey leaves the effect open to this user. The unwrap and open tests show
    // that any other key, such as "Someone-Else", makes the commands treat it as locked.
    effect->SetPassKey(key);
    return effect;
}

// The flow becomes Main Image -> effect -> Output; returns the effect.
CGraphVirtualDevice* MakeOneEffectFlow(CGraphMaster& flow, const CString& key,
                                       const CString& imageFile = CString())
{
    CGraphVirtualDevice* effect = MakeEffect(flow, key, imageFile);
    // The position is set before AddNode. The insert and import tests expect a y of 100, so
    // objects share this row.
    effect->m_nX = 150;
    effect->m_nY = 100;
    flow.AddNode(effect);
    flow.Connect(flow.m_nMainImageID, effect->m_nID, 1);
    flow.Connect(effect->m_nID, flow.m_nOutputID, 1);
    // Unwrap and export act on the selected object. Selecting the effect here lets those tests
    // call the commands directly. The export test shows nothing happens once the selection moves
    // away.
    flow.m_nSelectedID = effect->m_nID;
    return effect;
}

// A ".vfbox" file of an effect with a Resize chain inside, locked with key.
void WriteEffectFile(const std::string& path, const CString& key)
{
    CGraphMaster scratch;
    // The effect is never added to scratch, so the unique_ptr is what frees it when the function
    // returns.
    std::unique_ptr<CGraphVirtualDevice> effect(MakeEffect(scratch, key));
    ASSERT_EQ(effect->SaveFile(CString::FromUtf8(path), 0), 1);
}

// Node types in m_Nodes order. In the expected lists, Main Image and Output always come first and
// added objects follow in the order they were added.
std::vector<int> Types(const CGraphMaster& flow)
{
    std::vector<int> types;
    for (CGraphNode* node : flow.m_Nodes)
        types.push_back(node->m_nType);
    return types;
}

// The effect a file holds, read back.
std::unique_ptr<CGraphVirtualDevice> ReadBack(const std::string& path)
{
    // A free-standing effect, not placed in any flow. It reads back what a save wrote without
    // touching the document under test.
    auto effect = std::make_unique<CGraphVirtualDevice>();
    effect->LoadFile(CString::FromUtf8(path));
    return effect;
}

class VirtualEffectCommands : public EffectDocTest
{
protected:
    // Points the user documents folder at a "docs" folder inside the test directory, so the
    // GlowFurnace folders the commands create land there. The export test expects this path. The
    // destructor resets the override so later tests see the default.
    VirtualEffectCommands() { CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs"))); }
    ~VirtualEffectCommands() override { CUserData::SetDocumentsFolderOverride(CString()); }
};
} // namespace

// --- Wrapping ---

TEST_F(VirtualEffectCommands, ANewProjectIsTooEmptyToWrap)
{
    // A snapshot of the flow body; comparing it afterwards proves the refused command changed
    // nothing.
    const std::string before = Body(doc.m_Flow);
    doc.OnCreateVirtualEffect();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0], "Project is empty\nYou didn't create any project yet."))
        << messages[0];
    EXPECT_TRUE(doc.editorRuns.empty());
    EXPECT_EQ(Body(doc.m_Flow), before);
}

TEST_F(VirtualEffectCommands, AFlowThatIsOneEffectIsSelectedWithoutTheEditor)
{
    // The effect already sits alone between Main Image and Output. Wrapping again would only nest
    // it, so the command just selects it: three objects, no editor, no message.
    CGraphVirtualDevice* effect = MakeOneEffectFlow(doc.m_Flow, CString());
    doc.m_Flow.m_nSelectedID = doc.m_Flow.m_nMainImageID;
    EXPECT_TRUE(doc.CreateVirtualEffect(1));
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, effect->m_nID);
    EXPECT_TRUE(doc.editorRuns.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 3);
}

TEST_F(VirtualEffectCommands, AnsweredEditorWrapsTheFlowIntoOneEffectAndRemovesItsFile)
{
    const int resize = AddResizeChain(doc.m_Flow);
    // A recognisable value on the Resize. Reading it back inside the new effect proves the user's
    // flow itself was moved in, not a fresh one.
    doc.m_Flow.FindNode(resize)->SetParamValue(0, 40);
    CString written;
    // The fake editor reports OK and records the temporary path while the dialog is still running.
    // This proves the file exists before the flow is replaced, and lets the test confirm
    // afterwards that it was deleted.
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.m_strTitle = u"Wrapped";
        const INT_PTR result = CreateLikeOK(dialog);
        written = dialog.m_strTempPath;
        EXPECT_TRUE(std::filesystem::exists(written.ToUtf8())) << "written before the flow is replaced";
        return result;
    };
    // Cleared so the later search for "SelectTab 0" only sees frame calls made by the wrap.
    frame.calls.clear();
    EXPECT_TRUE(doc.CreateVirtualEffect(1));

    EXPECT_EQ(doc.editorRuns, std::vector<std::string>{"create"});
    // The Resize is gone from the outer flow and the effect is appended after the two fixed
    // objects. It takes over the chain's position (150, 100) and its links.
    EXPECT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_VIRTUALDEVICE}));
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.m_Nodes[2]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_nX, 150);
    EXPECT_EQ(effect->m_nY, 100);
    EXPECT_EQ(effect->m_nInput1, doc.m_Flow.m_nMainImageID);
    EXPECT_EQ(doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_nInput1, effect->m_nID);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, effect->m_nID);
    EXPECT_EQ(effect->m_strName, CString(u"Wrapped"));
    EXPECT_EQ(Types(effect->m_Flow),
              (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE, NODE_VFBOXPARAMS}))
        << "the inner flow is the user's flow with its new Parameters Group";
    EXPECT_EQ(effect->m_Flow.m_Nodes[2]->GetParamValue(0), 40);
    EXPECT_FALSE(std::filesystem::exists(written.ToUtf8()));
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "SelectTab 0"), frame.calls.end());
    EXPECT_EQ(doc.previews, 0) << "no main image: nothing to run";
}

TEST_F(VirtualEffectCommands, AWrapRunsThePreviewOnlyWhenAskedAndAnImageIsThere)
{
    // The main image is created once, before the loop. Each pass starts a new document and
    // compares preview runs and ZoomFit calls with the rerun flag: pass 0 expects none, pass 1
    // expects exactly one of each.
    doc.m_MainImage.Create(4, 4);
    doc.editor = CreateLikeOK;
    for (const int rerun : {0, 1})
    {
        SCOPED_TRACE(rerun);
        doc.OnNewDocument();
        AddResizeChain(doc.m_Flow);
        doc.previews = 0;
        preview.calls.clear();
        ASSERT_TRUE(doc.CreateVirtualEffect(rerun));
        EXPECT_EQ(doc.previews, rerun);
        EXPECT_EQ(std::count(preview.calls.begin(), preview.calls.end(), "ZoomFit"), rerun);
    }
}

TEST_F(VirtualEffectCommands, AFailedOrCancelledWrapKeepsTheFlowAndItsHistory)
{
    // A null editor stands for the user cancelling; that case expects no message. The second
    // editor closes with OK but clears m_bTempWritten, which must be reported as a failed write.
    const struct
    {
        const char* name;
        std::function<INT_PTR(CVirtualDeviceDlg&)> editor;
        bool told;
    } cases[] = {
        {"cancelled", nullptr, false},
        // The temporary write failed: the editor closed with OK but nothing was written.
        {"write failed",
         [](CVirtualDeviceDlg& dialog)
         {
             dialog.m_bTempWritten = 0;
             return static_cast<INT_PTR>(IDOK);
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        AddResizeChain(doc.m_Flow);
        // Two checkpoints give the undo list entries. A failed wrap that pushed or dropped history
        // would then change the count compared below.
        doc.m_Flow.Checkpoint();
        doc.m_Flow.Checkpoint();
        const std::string before = Body(doc.m_Flow);
        const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
        messages.clear();
        doc.editor = c.editor;
        EXPECT_FALSE(doc.CreateVirtualEffect(1));
        EXPECT_EQ(Body(doc.m_Flow), before);
        EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo);
        if (c.told)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(
                StartsWith(messages[0], "Virtual Effect not created\nThe effect could not be written"))
                << messages[0];
        }
        else
            EXPECT_TRUE(messages.empty());
        // Neither outcome may leave a temporary effect file behind.
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(VirtualEffectCommands, AnEffectInsideTheFlowAsksBeforeWrappingAgain)
{
    AddResizeChain(doc.m_Flow);
    CGraphVirtualDevice* inner = MakeEffect(doc.m_Flow, CString());
    doc.m_Flow.AddNode(inner);
    // Both replies go through the "Box Inside a Box" question and move the selection to the inner
    // effect. Only IDYES goes on to open the editor.
    for (const int reply : {IDNO, IDYES})
    {
        SCOPED_TRACE(reply);
        messages.clear();
        doc.editorRuns.clear();
        // Every question asked during this pass gets the same reply.
        answer = [reply](const std::string&) { return reply; };
        doc.CreateVirtualEffect(0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(StartsWith(messages[0], "Box Inside a Box\n"));
        EXPECT_EQ(doc.m_Flow.m_nSelectedID, inner->m_nID);
        EXPECT_EQ(doc.editorRuns.size(), reply == IDYES ? 1u : 0u);
    }
}

// --- Saving as ".vfbox" ---

TEST_F(VirtualEffectCommands, SavingUnderANewNameWritesWithoutADialog)
{
    MakeOneEffectFlow(doc.m_Flow, CString());
    doc.SetModifiedFlag(TRUE);
    const std::string path = dir.Utf8("new.vfbox");
    // The target does not exist yet, so no file dialog is shown. The flow holds no Image object,
    // so no texture question is asked either. A successful write clears the modified flag.
    doc.DoSave(CString::FromUtf8(path).GetString());
    EXPECT_EQ(shell.prompts, 0);
    EXPECT_TRUE(doc.texturesShown.empty()) << "no image files: no question";
    EXPECT_FALSE(doc.IsModified());
    auto effect = ReadBack(path);
    EXPECT_EQ(effect->m_strName, CString(u"Soft Glow"));
    EXPECT_EQ(Types(effect->m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE}));
}

TEST_F(VirtualEffectCommands, SavingOverAnExistingFileAsksFirst)
{
    MakeOneEffectFlow(doc.m_Flow, CString());
    const std::string old = dir.Utf8("old.vfbox");
    WriteFileBytes(old, "old bytes");
    const struct
    {
        const char* name;
        std::string chosen;
        bool written;
    } cases[] = {{"cancelled", "", false}, {"chosen", dir.Utf8("other.vfbox"), true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        doc.SetModifiedFlag(TRUE);
        shell.prompts = 0;
        shell.chosen = CString::FromUtf8(c.chosen);
        // Rebuilt from the existing file each pass, so each pass meets the overwrite prompt
        // afresh.
        CString path = CString::FromUtf8(old);
        doc.SaveVirtualEffect(path);
        EXPECT_EQ(shell.prompts, 1);
        EXPECT_EQ(Utf8(shell.shownTitle), "Export Virtual Device");
        EXPECT_EQ(Utf8(shell.shownFilter), "Glow-Furnace Virtual Effect (*.vfbox)|*.vfbox||");
        EXPECT_EQ(Utf8(shell.shownName), old);
        EXPECT_EQ(ReadFileBytes(old), "old bytes");
        EXPECT_EQ(std::filesystem::exists(dir.Utf8("other.vfbox")), c.written);
        // The modified flag is cleared only when a file was actually written.
        EXPECT_EQ(doc.IsModified(), !c.written);
    }
}

TEST_F(VirtualEffectCommands, TheImageQuestionComesOnlyWithImageFiles)
{
    const std::string picture = dir.Utf8("stone.png");
    WritePicture(picture, 3);
    MakeOneEffectFlow(doc.m_Flow, CString(), CString::FromUtf8(picture));
    const struct
    {
        int answer;
        bool written;
        int stored;
    } cases[] = {{-1, false, 0}, {1, true, 1}, {0, true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        doc.texturesShown.clear();
        doc.textureAnswer = c.answer;
        // One file name per answer, so passes cannot see each other's file: -1 gives tex0.vfbox, 0
        // gives tex1.vfbox and 1 gives tex2.vfbox.
        const std::string path = dir.Utf8(("tex" + std::to_string(c.answer + 1) + ".vfbox").c_str());
        CString name = CString::FromUtf8(path);
        doc.SaveVirtualEffect(name);
        // Each pass lists exactly one image file, the picture used by the effect's Image object.
        ASSERT_EQ(doc.texturesShown.size(), 1u);
        EXPECT_EQ(doc.texturesShown[0], std::vector<std::string>{picture});
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        if (c.written)
        {
            EXPECT_EQ(GetProfileInt(u"Settings", u"EmbeddedImageVF", -1), c.stored);
        }
    }
    EXPECT_EQ(doc.textureChoiceShown, 1) << "the last choice is offered again";
}

TEST_F(VirtualEffectCommands, AFailedSaveLeavesTheDocumentModifiedAndSaysWhy)
{
    MakeOneEffectFlow(doc.m_Flow, CString());
    doc.SetModifiedFlag(TRUE);
    // The folder does not exist, so the write fails. The document then shows two messages, the
    // bare "error" and then the privileges text, and stays modified.
    CString path = CString::FromUtf8(dir.Utf8("no/such/folder/x.vfbox"));
    doc.SaveVirtualEffect(path);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "error");
    EXPECT_EQ(messages[1], "Your Windows account has Restricted Privileges\nYou cannot write a file to the "
                           "destination folder.");
}

TEST_F(VirtualEffectCommands, ACancelledWrapSavesNothing)
{
    // An effect sits inside a larger flow; the user refuses to wrap it again.
    AddResizeChain(doc.m_Flow);
    doc.m_Flow.AddNode(MakeEffect(doc.m_Flow, CString()));
    // Declining the "Box Inside a Box" question has to stop the save before any file is written.
    answer = [](const std::string&) { return IDNO; };
    CString path = CString::FromUtf8(dir.Utf8("part.vfbox"));
    doc.SaveVirtualEffect(path);
    EXPECT_FALSE(std::filesystem::exists(path.ToUtf8()));
}

// --- Opening ---

TEST_F(VirtualEffectCommands, ALockedEffectIsInsertedAsOneObject)
{
    const std::string path = dir.Utf8("locked.vfbox");
    // The key differs from the user's, so opening the file can only insert the effect as one
    // object rather than open its inner flow.
    WriteEffectFile(path, u"Someone-Else");
    AddResizeChain(doc.m_Flow);
    // A project name is set beforehand so the test can see it dropped. After inserting, the
    // document is Untitled, has no path, is modified and has an image check pending.
    doc.SetPathName(CString::FromUtf8(dir.Utf8("mine.flow")));
    doc.OpenFileByType(CString::FromUtf8(path));
    EXPECT_EQ(Types(doc.m_Flow),
              (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE, NODE_VIRTUALDEVICE}));
    CGraphNode* effect = doc.m_Flow.m_Nodes[3];
    EXPECT_EQ(effect->m_nY, 100);
    // An input of 0 means the inserted object is linked to nothing.
    EXPECT_EQ(effect->m_nInput1, 0) << "not linked";
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, effect->m_nID);
    EXPECT_EQ(doc.GetTitle(), CString(u"Untitled"));
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_TRUE(doc.m_strEffectPath.IsEmpty());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.m_bCheckImagesPending);
}

TEST_F(VirtualEffectCommands, AnUnlockedEffectOpensForEditingAndSaveProjectWrapsItAgain)
{
    const std::string path = dir.Utf8("mine.vfbox");
    // Saved with the user's own key, so opening the file replaces the flow with the effect's inner
    // flow. The document then records the file both as its path and as m_strEffectPath.
    WriteEffectFile(path, kUserKey);
    doc.OpenFileByType(CString::FromUtf8(path));
    EXPECT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE}));
    EXPECT_EQ(Utf8(doc.GetPathName()), path);
    EXPECT_EQ(Utf8(doc.m_strEffectPath), path);
    EXPECT_NE(
        std::find(frame.calls.begin(), frame.calls.end(),
                  "QuickAccessTitle VFBOX Mode: Use 'Save Project' to directly Wrap and Save VFBOX file."),
        frame.calls.end());

    // "Save Project": the save dispatcher wraps the flow and writes it over the file, after asking.
    doc.m_Flow.m_Nodes[2]->SetParamValue(0, 55);
    doc.editor = CreateLikeOK;
    // Choosing the same path in the prompt confirms writing over the opened file. Exactly one
    // prompt is expected.
    shell.chosen = CString::FromUtf8(path);
    doc.DoSave(doc.GetPathName());
    EXPECT_EQ(doc.editorRuns, std::vector<std::string>{"create"});
    EXPECT_EQ(shell.prompts, 1);
    EXPECT_FALSE(doc.IsModified());
    auto effect = ReadBack(path);
    ASSERT_EQ(Types(effect->m_Flow),
              (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE, NODE_VFBOXPARAMS}));
    EXPECT_EQ(effect->m_Flow.m_Nodes[2]->GetParamValue(0), 55);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(VirtualEffectCommands, AFileThatIsNoGoodEffectIsReportedAndChangesNothing)
{
    const std::string good = dir.Utf8("good.vfbox");
    WriteEffectFile(good, CString());
    const std::string bytes = ReadFileBytes(good);
    // The first half of a valid effect file stands for damage. The next file holds bytes that are
    // not an effect file at all. A third case names a file that is never created.
    WriteFileBytes(dir.Utf8("cut.vfbox"), bytes.substr(0, bytes.size() / 2));
    WriteFileBytes(dir.Utf8("other.vfbox"), std::string("\x10\x20\x30\x40 not an effect"));
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {
        {"cut.vfbox", "Cannot open cut.vfbox\nThe file is damaged or incomplete."},
        {"other.vfbox", "Error\nThis is not Virtual Device compatible file."},
        {"missing.vfbox", "Cannot open missing.vfbox\nThe file does not exist."},
    };
    AddResizeChain(doc.m_Flow);
    doc.SetPathName(CString::FromUtf8(dir.Utf8("mine.flow")));
    // Starting unmodified, with a project name and a snapshot, lets each case prove a refused open
    // changed none of the three.
    doc.SetModifiedFlag(FALSE);
    const std::string before = Body(doc.m_Flow);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        messages.clear();
        doc.OpenVirtualEffectFile(CString::FromUtf8(dir.Utf8(c.name)));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(StartsWith(messages[0], c.message)) << messages[0];
        EXPECT_EQ(Body(doc.m_Flow), before);
        EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("mine.flow"));
        EXPECT_TRUE(doc.m_strEffectPath.IsEmpty());
        EXPECT_FALSE(doc.IsModified());
    }
}

// --- Unwrapping ---

TEST_F(VirtualEffectCommands, UnwrapNeedsTheUsersExactPassKey)
{
    const struct
    {
        const char16_t* key;
        bool unwrapped;
    } cases[] = {{u"", true}, {kUserKey, true}, {u"sunrise-42", false}, {u"Other", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.key));
        doc.OnNewDocument();
        MakeOneEffectFlow(doc.m_Flow, c.key);
        // A path is set so the test can see it. Success turns the document Untitled and modified,
        // while refusal keeps "p.flow".
        doc.SetPathName(CString::FromUtf8(dir.Utf8("p.flow")));
        messages.clear();
        const std::string before = Body(doc.m_Flow);
        doc.OnUnwrapVirtualEffect();
        if (c.unwrapped)
        {
            EXPECT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE}));
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(doc.GetTitle(), CString(u"Untitled"));
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
            EXPECT_TRUE(doc.IsModified());
        }
        else
        {
            EXPECT_EQ(Body(doc.m_Flow), before);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(
                StartsWith(messages[0], "Different Pass-Key\nThe Virtual Effect was locked by its author"));
            EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("p.flow"));
        }
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(VirtualEffectCommands, UnwrapInExchangeModeKeepsTheHostsOutput)
{
    // A ".furnace" path together with a host output path puts the document in external image mode,
    // as the assertion checks. Unwrapping there must keep both and ask nothing.
    const std::string exchange = dir.Utf8("job.furnace");
    AddResizeChain(doc.m_Flow);
    doc.m_Flow.AddNode(MakeEffect(doc.m_Flow, CString()));
    // Index 3 is the effect added after Main Image, Output and the Resize.
    doc.m_Flow.m_nSelectedID = doc.m_Flow.m_Nodes[3]->m_nID;
    doc.SetPathName(CString::FromUtf8(exchange));
    doc.m_strHostOutputPath = CString::FromUtf8(dir.Utf8("host-out.jpg"));
    ASSERT_TRUE(doc.IsExternalImageMode());
    doc.OnUnwrapVirtualEffect();
    EXPECT_TRUE(messages.empty()) << "no question about closing the project";
    EXPECT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE}));
    EXPECT_EQ(Utf8(doc.m_strHostOutputPath), dir.Utf8("host-out.jpg"));
    EXPECT_EQ(Utf8(doc.GetPathName()), exchange);
    EXPECT_TRUE(doc.IsExternalImageMode());
}

TEST_F(VirtualEffectCommands, UnwrapInsideALargerProjectAsksToSaveFirst)
{
    AddResizeChain(doc.m_Flow);
    doc.m_Flow.AddNode(MakeEffect(doc.m_Flow, CString()));
    doc.m_Flow.m_nSelectedID = doc.m_Flow.m_Nodes[3]->m_nID;
    doc.SetModifiedFlag(TRUE);
    const std::string before = Body(doc.m_Flow);
    // Cancelling the save question must leave the flow untouched. Answering IDNO on the second
    // call lets the unwrap go ahead without saving.
    shell.answer = IDCANCEL;
    doc.OnUnwrapVirtualEffect();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0], "Virtual Effect Unwrapping\n"));
    EXPECT_EQ(shell.asked.size(), 1u);
    EXPECT_EQ(Body(doc.m_Flow), before) << "the refusal changes nothing";

    shell.answer = IDNO;
    doc.OnUnwrapVirtualEffect();
    EXPECT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_RESIZE}));
}

// --- Importing, inserting, exporting ---

TEST_F(VirtualEffectCommands, ACancelledImportLeavesAnEmptyEffect)
{
    // With no browse hook the import loads nothing. The new effect is still placed, selected and
    // counted, holding only its two fixed objects.
    doc.OnImportFromVfbox();
    EXPECT_EQ(doc.browsed, 1);
    ASSERT_EQ(Types(doc.m_Flow), (std::vector<int>{NODE_MAINIMAGE, NODE_OUTPUT, NODE_VIRTUALDEVICE}));
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.m_Nodes[2]);
    EXPECT_EQ(effect->m_nX, 150);
    EXPECT_EQ(effect->m_nY, 100);
    EXPECT_EQ(effect->m_Flow.GetNodeCount(), 2) << "nothing loaded";
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, effect->m_nID);
    EXPECT_TRUE(doc.m_bCheckImagesPending);
    EXPECT_EQ(Utf8(frame.status), "Objects: 3, Groups: 0") << "the empty effect is counted";
}

TEST_F(VirtualEffectCommands, AnImportedFileIsLoadedIntoTheNewEffect)
{
    const std::string path = dir.Utf8("in.vfbox");
    WriteEffectFile(path, CString());
    // The browse hook stands in for the file dialog and loads the file into the effect the command
    // has just created.
    doc.browse = [&](CGraphVirtualDevice& effect) { effect.LoadFile(CString::FromUtf8(path)); };
    AddResizeChain(doc.m_Flow);
    doc.OnImportFromVfbox();
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.m_Nodes[3]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_strName, CString(u"Soft Glow"));
    EXPECT_EQ(Utf8(frame.status), "Objects: 4, Groups: 0");
}

TEST_F(VirtualEffectCommands, OnlyExistingFilesAreInsertedAsObjects)
{
    // A missing file is refused before anything is added, leaving the two fixed objects.
    EXPECT_FALSE(doc.AddVirtualEffectObject(CString::FromUtf8(dir.Utf8("missing.vfbox"))));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    const std::string path = dir.Utf8("drop.vfbox");
    WriteEffectFile(path, CString());
    // A valid file becomes a third object that carries the name stored in the file, at a y of 100.
    EXPECT_TRUE(doc.AddVirtualEffectObject(CString::FromUtf8(path)));
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), 3);
    EXPECT_EQ(doc.m_Flow.m_Nodes[2]->m_strName, CString(u"Soft Glow"));
    EXPECT_EQ(doc.m_Flow.m_Nodes[2]->m_nY, 100);
    EXPECT_EQ(Utf8(frame.status), "Objects: 3, Groups: 0");
}

// An effect file that is there but cannot be opened (a socket here) is said, not dropped.
TEST_F(VirtualEffectCommands, AnEffectFileThatCannotBeOpenedIsSaid)
{
    const std::string path = dir.Utf8("socket.vfbox");
    // A bound Unix socket creates a file system entry at the path that exists but cannot be read
    // as a file.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed-size array. The path must be shorter than it so that the memcpy below,
    // which also copies the terminating zero, fits.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    messages.clear();
    // The socket stays open through the call and is closed only afterwards.
    doc.AddVirtualEffectObject(CString::FromUtf8(path));
    ::close(fd);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(VirtualEffectCommands, ExportWritesTheSelectedEffectAndRemembersTheFolder)
{
    MakeOneEffectFlow(doc.m_Flow, CString());
    const std::string path = dir.Utf8("out/exported.vfbox");
    // The target folder must exist before export. Its path is then stored under
    // Document/outPathVirtual for the next export.
    std::filesystem::create_directory(dir.Utf8("out"));
    shell.chosen = CString::FromUtf8(path);
    doc.OnExportToVfbox();
    // The dialog offers "untitled" in the VFBOX folder under the documents folder set by the
    // fixture.
    EXPECT_EQ(Utf8(shell.shownName), "untitled");
    EXPECT_EQ(Utf8(shell.shownFolder), dir.Utf8("docs") + "/GlowFurnace/VFBOX");
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPathVirtual", u"")), dir.Utf8("out"));
    EXPECT_EQ(ReadBack(path)->m_strName, CString(u"Soft Glow"));

    // Nothing happens with anything else selected.
    doc.m_Flow.m_nSelectedID = doc.m_Flow.m_nMainImageID;
    shell.prompts = 0;
    doc.OnExportToVfbox();
    EXPECT_EQ(shell.prompts, 0);
}

TEST_F(VirtualEffectCommands, ExportAsEffectRefusesEmptyAndSingleEffectFlows)
{
    // Three cases: an empty project, a project that is a single effect, then after a reset a plain
    // chain. Only the last one opens the editor, in export mode.
    doc.OnExportAsVirtualEffect();
    MakeOneEffectFlow(doc.m_Flow, CString());
    doc.OnExportAsVirtualEffect();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(StartsWith(messages[0], "Project is empty\n"));
    EXPECT_TRUE(StartsWith(messages[1], "Nothing to export\n"));
    EXPECT_TRUE(doc.editorRuns.empty());

    doc.OnNewDocument();
    AddResizeChain(doc.m_Flow);
    doc.OnExportAsVirtualEffect();
    EXPECT_EQ(doc.editorRuns, std::vector<std::string>{"export"});
}

// --- The Parameters Group ---

TEST_F(VirtualEffectCommands, AParametersGroupIsAddedSelectedAndRecorded)
{
    const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
    // The new group is placed at (440, 200), becomes the selected object and adds exactly one undo
    // entry.
    doc.AddParametersGroupObject();
    CGraphNode* group = doc.m_Flow.GetSelectedNode();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_nType, NODE_VFBOXPARAMS);
    EXPECT_EQ(group->m_nX, 440);
    EXPECT_EQ(group->m_nY, 200);
    EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo + 1);
}

TEST_F(VirtualEffectCommands, TheGroupEntryPointsOpenTheEditorInGroupMode)
{
    const int resize = AddResizeChain(doc.m_Flow);
    // The editor record holds the object id and the parameter index. With a Resize id of 5 the two
    // runs read "group 5,2" and "group 5,-1". The -1 comes from opening the group from the
    // selected object without a parameter.
    doc.AddParameterToGroup(resize, 2);
    doc.m_Flow.m_nSelectedID = resize;
    doc.OnEditParametersGroup();
    const std::string expected = std::to_string(resize);
    EXPECT_EQ(doc.editorRuns,
              (std::vector<std::string>{"group " + expected + ",2", "group " + expected + ",-1"}));
}

// --- Update rules ---

TEST_F(VirtualEffectCommands, UpdateRulesFollowTheFlow)
{
    // Enable records its argument; -1 means the update rule never called it. DoUpdate must return
    // true, meaning the document handled the command id.
    struct Probe : CCmdUI
    {
        int enabled = -1;
        void Enable(BOOL on = TRUE) override { enabled = on ? 1 : 0; }
    };
    auto state = [&](UINT id)
    {
        Probe probe;
        probe.m_nID = id;
        EXPECT_TRUE(probe.DoUpdate(&doc, TRUE)) << id;
        return probe.enabled;
    };
    // New document without a main image.
    EXPECT_EQ(state(doccmd::kCreateVirtualEffect), 0);
    EXPECT_EQ(state(doccmd::kImportFromVfbox), 0);
    EXPECT_EQ(state(doccmd::kUnwrapVirtualEffect), 0);
    doc.m_MainImage.Create(4, 4);
    // With an image, a flow of only Main Image and Output still cannot be wrapped, but importing
    // is allowed.
    EXPECT_EQ(state(doccmd::kCreateVirtualEffect), 0) << "two objects";
    EXPECT_EQ(state(doccmd::kImportFromVfbox), 1);
    MakeOneEffectFlow(doc.m_Flow, CString());
    // Once the effect is the selected third object, wrapping and unwrapping are enabled. Editing
    // the group needs a fourth object.
    EXPECT_EQ(state(doccmd::kCreateVirtualEffect), 1);
    EXPECT_EQ(state(doccmd::kUnwrapVirtualEffect), 1);
    EXPECT_EQ(state(doccmd::kEditParametersGroup), 0) << "three objects";
    // AddNodeAt selects the new Resize, which is why unwrapping turns off while group editing
    // turns on.
    doc.m_Flow.AddNodeAt(NODE_RESIZE, 500, 500, nullptr);
    EXPECT_EQ(state(doccmd::kEditParametersGroup), 1);
    EXPECT_EQ(state(doccmd::kUnwrapVirtualEffect), 0) << "the Resize is selected";
}
