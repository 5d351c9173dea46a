// The damaged parameter records, paste buffers, library components and undo snapshots
// of tests/data: each loads or raises the archive's exception, never allocates for
// counts or lengths the data cannot hold, and leaves no number the flow cannot hold.

#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/GraphParameter.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "tests/DataFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

TEST(DataFiles, DamagedParameterRecordsLoadOrRaise)
{
    const auto files = datafiles::FilesOf("parameters");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        // The memory file reads straight from the test bytes, so each record is parsed exactly as
        // stored, with no copy to disk.
        CMemFile file(f.bytes.data(), UINT(f.bytes.size()));
        CArchive ar(&file, CArchive::load);
        CGraphParameter params;
        bool loaded = true;
        try
        {
            // Only the archive's own exception counts as a clean refusal; any other exception
            // escapes and fails the test.
            params.SerializeBound(ar);
        }
        catch (const CArchiveException&)
        {
            loaded = false;
        }
        // A file expected to fail must not load, and one expected to read must not raise; any
        // other expectation accepts either outcome.
        EXPECT_NE(loaded, f.expect == datafiles::Expect::Fail) << f.name;
        EXPECT_NE(!loaded, f.expect == datafiles::Expect::Read) << f.name;
        // A count larger than the file's byte length could not have come from the data, so it
        // would mean storage was sized from a corrupt count.
        EXPECT_LE(params.GetCount(), int(f.bytes.size())) << f.name;
        for (int i = 0; i < params.GetCount(); ++i)
        {
            // Writing each value back through the setter checks that the stored number also
            // survives the setter's handling without turning into NaN.
            params.SetValue(i, params.GetValue(i));
            EXPECT_FALSE(std::isnan(params.GetValue(i))) << f.name << " entry " << i;
        }
    }
}

// --- Paste buffers, library components and undo snapshots ---

namespace
{
// Far beyond the workspace, yet an object's box and its Black Box offset added to its
// position stay well inside the int range.
bool BoxHeld(const CGraphNode* node)
{
    // Two magnitudes under INT_MAX / 4 add up to less than INT_MAX / 2. For example, a position of
    // 500,000,000 plus a width of 500,000,000 still fits in an int.
    const long long bound = INT_MAX / 4;
    return std::llabs(node->m_nX) < bound && std::llabs(node->m_nY) < bound && std::llabs(node->m_nWidth) < bound &&
           std::llabs(node->m_nHeight) < bound && std::llabs(node->m_ptBlackBoxOffset.x) < bound &&
           std::llabs(node->m_ptBlackBoxOffset.y) < bound;
}

// Each file gets a fresh flow, so a bad file cannot leave objects behind for the next one. The
// reader returns nonzero on success.
template <class Read> void ReadEach(const char* reader, Read read)
{
    const auto files = datafiles::FilesOf(reader);
    ASSERT_FALSE(files.empty()) << reader;
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        CGraphMaster flow;
        bool loaded = true;
        try
        {
            loaded = read(flow, f) != 0;
        }
        catch (const CException&)
        {
            loaded = false;
        }
        EXPECT_NE(loaded, f.expect == datafiles::Expect::Fail);
        EXPECT_NE(!loaded, f.expect == datafiles::Expect::Read);
        for (const CGraphNode* node : flow.m_Nodes)
        {
            EXPECT_TRUE(BoxHeld(node)) << "object " << node->m_nID;
            CRect box(node->m_nX, node->m_nY, node->m_nX + node->m_nWidth, node->m_nY + node->m_nHeight);
            // A box is empty when its width or height is zero or negative, so every loaded object
            // must keep a positive size.
            EXPECT_FALSE(box.IsRectEmpty()) << "object " << node->m_nID;
        }
        for (const CGraphGroup* group : flow.m_Groups)
        {
            for (int i = 0; i < group->m_Params.GetCount(); ++i)
            {
                EXPECT_TRUE(std::isfinite(group->m_Params.GetValue(i))) << "group row " << i;
            }
            // The loaded plate must lie between 0 and the custom plate, and the solid colour must
            // fit in 24 bits.
            EXPECT_GE(group->m_nLoadedPlate, 0);
            EXPECT_LE(group->m_nLoadedPlate, group->m_nCustomPlate);
            EXPECT_LE(group->m_clrSolid, 0xFFFFFFu);
            EXPECT_LE(group->m_nMaskMode, 2);
        }
    }
}
} // namespace

TEST(DataFiles, DamagedPasteBuffersPasteOrRaise)
{
    ReadEach("paste", [](CGraphMaster& flow, const datafiles::DataFile& f) {
        CMemFile buffer(f.bytes.data(), UINT(f.bytes.size()));
        return flow.Paste(&buffer, 100, 100);
    });
}

TEST(DataFiles, DamagedComponentsImportOrFail)
{
    ReadEach("component", [](CGraphMaster& flow, const datafiles::DataFile& f) {
        // Components are opened by their file path rather than through a memory buffer.
        return flow.ImportComponent(CString::FromUtf8(f.path), 100, 100);
    });
}

TEST(DataFiles, DamagedUndoSnapshotsRestoreOrRaise)
{
    ReadEach("undo", [](CGraphMaster& flow, const datafiles::DataFile& f) {
        CMemFile file(f.bytes.data(), UINT(f.bytes.size()));
        CArchive ar(&file, CArchive::load);
        flow.Serialize(ar, 1);
        // Serialize gives no status, so a restore that returns without raising counts as loaded.
        return 1;
    });
}
