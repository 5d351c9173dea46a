// Values set in the virtual-effect editor are the values of the objects they
// publish: through wrapping, the wrapped effect's run, a saved ".vfbox", Unwrap and
// a project saved and opened again; and in group mode, without disturbing the
// values the user did not touch.

#include "DocFakes.h"

#include "objects/common/UserData.h"

#include <cstring>
#include <filesystem>
#include <memory>

using namespace doctest;

namespace
{
constexpr int kBrightness = 0, kContrast = 1;

class EffectValues : public EffectDocTest
{
protected:
    EffectValues()
    {
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs")));
        CGraphMaster& flow = doc.m_Flow;
        contrast = flow.AddNodeAt(NODE_CONTRAST, 150, 100, nullptr);
        flow.Connect(flow.m_nMainImageID, contrast, 1);
        flow.Connect(contrast, flow.m_nOutputID, 1);
    }
    ~EffectValues() override { CUserData::SetDocumentsFolderOverride(CString()); }

    // What the user does in the editor: publishes a row of the contrast object,
    // selects it, types the value into "Current Value" and clicks "Update Values".
    static void PublishAndSet(CVirtualDeviceDlg& dialog, int object, int row, double value)
    {
        dialog.SelectProjectObject(object, 0);
        ASSERT_TRUE(dialog.PublishParameter(row));
        dialog.ShowCurrentRow();
        dialog.m_dCurrent = value;
        dialog.TakeEdits();
    }
    // The object of the given kind in a flow.
    static CGraphNode* Find(CGraphMaster& flow, int type)
    {
        for (CGraphNode* node : flow.m_Nodes)
            if (node->m_nType == type)
                return node;
        return nullptr;
    }
    // A small picture with every channel varied, so that contrast changes it.
    static void Picture(CQuickBitmap& image)
    {
        image.Create(16, 8);
        BYTE* p = image.GetBits();
        for (int i = 0; i < 16 * 8; ++i)
        {
            p[i * 4 + 0] = static_cast<BYTE>(i * 2);
            p[i * 4 + 1] = static_cast<BYTE>(255 - i);
            p[i * 4 + 2] = static_cast<BYTE>(60 + i);
            p[i * 4 + 3] = 255;
        }
    }

    int contrast = 0;
};
} // namespace

TEST_F(EffectValues, AValueSetInTheEditorSurvivesTheEffectUnwrapASaveAndAnOpen)
{
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        PublishAndSet(dialog, contrast, kContrast, 20);
        return CreateLikeOK(dialog);
    };
    ASSERT_TRUE(doc.CreateVirtualEffect(0));
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(Find(doc.m_Flow, NODE_VIRTUALDEVICE));
    ASSERT_NE(effect, nullptr);

    // The effect's panel and the object inside it hold the value.
    ASSERT_EQ(effect->m_Params.GetCount(), 1);
    EXPECT_EQ(effect->GetParamValue(0), 20);
    CGraphNode* inner = Find(effect->m_Flow, NODE_CONTRAST);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParamValue(kContrast), 20);
    EXPECT_EQ(inner->GetParamValue(kBrightness), 0) << "only the edited row";

    // The effect runs with it: its result is that of the object set to 20.
    CQuickBitmap input;
    Picture(input);
    ASSERT_EQ(effect->Process(&input), 1);
    std::unique_ptr<CGraphNode> direct(doc.m_Flow.CreateNode(NODE_CONTRAST, 0));
    direct->SetParamValue(kContrast, 20);
    ASSERT_EQ(direct->Process(&input), 1);
    ASSERT_EQ(effect->m_bmpOutput.GetWidth(), 16);
    ASSERT_EQ(effect->m_bmpOutput.GetHeight(), 8);
    EXPECT_EQ(0, std::memcmp(effect->m_bmpOutput.GetBits(), direct->m_bmpOutput.GetBits(), 16 * 8 * 4));
    EXPECT_NE(0, std::memcmp(input.GetBits(), direct->m_bmpOutput.GetBits(), 16 * 8 * 4))
        << "contrast 20 changes the picture";

    // A saved ".vfbox" (what the player and other flows load) holds it.
    const std::string vfbox = dir.Utf8("soft.vfbox");
    doc.DoSave(CString::FromUtf8(vfbox).GetString());
    auto read = std::make_unique<CGraphVirtualDevice>();
    read->LoadFile(CString::FromUtf8(vfbox));
    ASSERT_NE(Find(read->m_Flow, NODE_CONTRAST), nullptr);
    EXPECT_EQ(Find(read->m_Flow, NODE_CONTRAST)->GetParamValue(kContrast), 20);
    EXPECT_EQ(read->GetParamValue(0), 20);

    // Unwrapped, the object holds it, and so does the Parameters Group.
    doc.m_Flow.m_nSelectedID = effect->m_nID;
    doc.OnUnwrapVirtualEffect();
    CGraphNode* unwrapped = Find(doc.m_Flow, NODE_CONTRAST);
    ASSERT_NE(unwrapped, nullptr);
    EXPECT_EQ(unwrapped->GetParamValue(kContrast), 20);
    CGraphNode* group = Find(doc.m_Flow, NODE_VFBOXPARAMS);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParamValue(0), 20);

    // Saved as a project and opened again.
    const std::string project = dir.Utf8("unwrapped.flow");
    ASSERT_TRUE(doc.OnSaveDocument(CString::FromUtf8(project)));
    doc.OnNewDocument();
    ASSERT_EQ(Find(doc.m_Flow, NODE_CONTRAST), nullptr);
    ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(project)));
    ASSERT_NE(Find(doc.m_Flow, NODE_CONTRAST), nullptr);
    EXPECT_EQ(Find(doc.m_Flow, NODE_CONTRAST)->GetParamValue(kContrast), 20);
    EXPECT_EQ(Find(doc.m_Flow, NODE_VFBOXPARAMS)->GetParamValue(0), 20);
}

TEST_F(EffectValues, GroupModeGivesObjectsOnlyTheValuesEditedThere)
{
    // A group publishing Brightness and Contrast at 0; then Brightness is set on the
    // object itself, so the group's copy is older than the object.
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        dialog.SelectProjectObject(contrast, 0);
        dialog.PublishParameter(kBrightness);
        dialog.PublishParameter(kContrast);
        dialog.StoreIntoGroup();
        return IDOK;
    };
    doc.EditParametersGroup();
    CGraphNode* object = doc.m_Flow.FindNode(contrast);
    ASSERT_NE(Find(doc.m_Flow, NODE_VFBOXPARAMS), nullptr);
    EXPECT_EQ(doc.previews, 0) << "publishing alone changes no value";
    object->SetParamValue(kBrightness, 30);
    doc.SetModifiedFlag(FALSE);

    // The user sets Contrast to -15 and relabels the Brightness row.
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        dialog.m_nCurrentRow = 1;
        dialog.ShowCurrentRow();
        dialog.m_dCurrent = -15;
        dialog.TakeEdits();
        dialog.m_nCurrentRow = 0;
        dialog.ShowCurrentRow();
        dialog.m_strAdjust = u"Light";
        dialog.TakeEdits();
        dialog.StoreIntoGroup();
        return IDOK;
    };
    doc.EditParametersGroup();
    EXPECT_EQ(object->GetParamValue(kContrast), -15);
    EXPECT_EQ(object->GetParamValue(kBrightness), 30) << "a row only relabelled leaves its object's value";
    EXPECT_EQ(Find(doc.m_Flow, NODE_VFBOXPARAMS)->GetParamValue(1), -15);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.previews, 1) << "the flow runs again with the new value";
}

TEST_F(EffectValues, APublishedValueAgreesWithItsObjectAfterExportImportUnwrapAndReopen)
{
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        PublishAndSet(dialog, contrast, kContrast, 6);
        return CreateLikeOK(dialog);
    };
    ASSERT_TRUE(doc.CreateVirtualEffect(0));
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(Find(doc.m_Flow, NODE_VIRTUALDEVICE));
    ASSERT_NE(effect, nullptr);
    // The user moves the effect's own slider: its object inside follows.
    effect->m_Params.SetValue(0, 3.02);
    effect->OnParamChanged(0);
    ASSERT_EQ(Find(effect->m_Flow, NODE_CONTRAST)->GetParamValue(kContrast), 3.02);

    // Exported, imported into the flow and unwrapped.
    const std::string vfbox = dir.Utf8("moved.vfbox");
    doc.m_Flow.m_nSelectedID = effect->m_nID;
    shell.chosen = CString::FromUtf8(vfbox);
    doc.OnExportToVfbox();
    doc.browse = [&](CGraphVirtualDevice& imported) { imported.LoadFile(CString::FromUtf8(vfbox)); };
    doc.OnImportFromVfbox();
    auto* imported = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.GetSelectedNode());
    ASSERT_NE(imported, nullptr);
    ASSERT_NE(imported, effect);
    EXPECT_EQ(imported->GetParamValue(0), 3.02) << "the effect's face";
    shell.answer = IDNO;
    doc.OnUnwrapVirtualEffect();
    CGraphNode* object = Find(doc.m_Flow, NODE_CONTRAST);
    CGraphNode* group = Find(doc.m_Flow, NODE_VFBOXPARAMS);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(object->GetParamValue(kContrast), 3.02);
    EXPECT_EQ(group->GetParamValue(0), 3.02) << "the Parameters Group shows what its object holds";

    // The object set in its own pane, the project saved and opened again.
    object->SetParamValue(kContrast, -40);
    const std::string project = dir.Utf8("agree.flow");
    ASSERT_TRUE(doc.OnSaveDocument(CString::FromUtf8(project)));
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(project)));
    ASSERT_NE(Find(doc.m_Flow, NODE_CONTRAST), nullptr);
    ASSERT_NE(Find(doc.m_Flow, NODE_VFBOXPARAMS), nullptr);
    EXPECT_EQ(Find(doc.m_Flow, NODE_CONTRAST)->GetParamValue(kContrast), -40);
    EXPECT_EQ(Find(doc.m_Flow, NODE_VFBOXPARAMS)->GetParamValue(0), -40);
}

TEST_F(EffectValues, AWrappedEffectShowsWhatItsObjectsHoldNotAnOlderCopy)
{
    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        dialog.SelectProjectObject(contrast, 0);
        dialog.PublishParameter(kContrast);
        dialog.StoreIntoGroup();
        return IDOK;
    };
    doc.EditParametersGroup();
    ASSERT_NE(Find(doc.m_Flow, NODE_VFBOXPARAMS), nullptr);
    // Set afterwards in the object's own pane: the group's record is older.
    doc.m_Flow.FindNode(contrast)->SetParamValue(kContrast, 25);

    doc.editor = [&](CVirtualDeviceDlg& dialog)
    {
        dialog.FillFromFlow();
        return CreateLikeOK(dialog);
    };
    ASSERT_TRUE(doc.CreateVirtualEffect(0));
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(Find(doc.m_Flow, NODE_VIRTUALDEVICE));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->m_Params.GetCount(), 1);
    EXPECT_EQ(Find(effect->m_Flow, NODE_CONTRAST)->GetParamValue(kContrast), 25);
    EXPECT_EQ(effect->GetParamValue(0), 25) << "the effect's face";
    EXPECT_EQ(Find(effect->m_Flow, NODE_VFBOXPARAMS)->GetParamValue(0), 25);
}
