// CGraphMaster: the flow body, copy and paste, library components, and the group
// bookkeeping they rely on. Reading builds the new objects and groups aside and
// takes them into the flow only once everything was read.

#include "flow/ArchiveLimits.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/MemFile.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Value written first in every component file; ImportComponent returns 0 without reading further
// when the first int read differs from it.
constexpr int kComponentMagic = 333444;
// Fewest bytes an object entry (type id and record) or a group record can take.
constexpr ULONGLONG kMinObjectEntryBytes = 160;
constexpr ULONGLONG kMinGroupRecordBytes = 30;
// Each component entry is followed by three ints, which take 12 bytes, so ImportComponent adds
// this to the per-entry minimum when checking its count.
constexpr ULONGLONG kMinComponentTrailerBytes = 12;

using NodeList = std::vector<std::unique_ptr<CGraphNode>>;
using GroupList = std::vector<std::unique_ptr<CGraphGroup>>;

// Right and bottom are one past the object: an object at x 10 with width 5 gives left 10, right
// 15.
CRect BoxOf(const CGraphNode* node)
{
    return CRect(node->m_nX, node->m_nY, node->m_nX + node->m_nWidth, node->m_nY + node->m_nHeight);
}

// When first is set, total is replaced rather than merged, so whatever total held before (such as
// an empty 0,0,0,0 rect) cannot pull the union towards the origin.
void Unite(CRect& total, const CRect& box, bool first)
{
    if (first)
    {
        total = box;
        return;
    }
    total.left = std::min(total.left, box.left);
    total.top = std::min(total.top, box.top);
    total.right = std::max(total.right, box.right);
    total.bottom = std::max(total.bottom, box.bottom);
}

// For id 3 the group is named "Group 3"; the caller takes ownership.
std::unique_ptr<CGraphGroup> MakeGroup(int id)
{
    auto group = std::make_unique<CGraphGroup>();
    group->SetID(id);
    CString name;
    name.Format(u"Group %d", id);
    group->SetName(name);
    return group;
}

// The Black Box, Device Box and socket-hiding states an inserted object leaves behind.
void LeaveBlackBox(CGraphNode* node)
{
    // The Black Box offset moves the object only when it was inside one, while all four flags are
    // cleared in every case.
    if (node->m_bInBlackBox)
    {
        node->m_nX += node->m_ptBlackBoxOffset.x;
        node->m_nY += node->m_ptBlackBoxOffset.y;
    }
    node->m_bInBlackBox = 0;
    node->m_bHiddenInDevice = 0;
    node->m_nHideSockets = 0;
    node->m_bShownInDevice = 0;
}

// The marked objects: the union of their boxes, the smallest id, their number
// and the group of the last marked member of a group.
struct MarkedSet
{
    CRect box;
    int smallest = INT_MAX;
    int count = 0;
    int groupId = 0;
};

// With nothing marked, count stays 0, smallest stays INT_MAX and box is left default. groupId
// follows m_Nodes order, so the last marked object with a nonzero group decides it.
MarkedSet GetMarkedSet(const CArray<CGraphNode*, CGraphNode*>& nodes)
{
    MarkedSet set;
    for (CGraphNode* node : nodes)
    {
        if (!node->m_bMarked)
            continue;
        Unite(set.box, BoxOf(node), set.count == 0);
        set.smallest = std::min(set.smallest, node->m_nID);
        if (node->m_nGroup)
            set.groupId = node->m_nGroup;
        ++set.count;
    }
    return set;
}

// Type id and record of a marked object, relative to the set; links from
// outside the set are dropped.
void StoreMarkedEntry(const CGraphMaster& flow, CArchive& ar, CGraphNode* node, const MarkedSet& set)
{
    // The type id goes first because LoadEntry needs it to create the object before its record can
    // be read.
    ar << node->m_nType;
    node->m_bMultiSelected = 0;
    // Positions are passed relative to the set's top-left corner. A link is kept only when its
    // source is marked too.
    node->Serialize(ar, set.smallest - 1, set.box.left, set.box.top, !flow.IsMarked(node->m_nInput1),
                    !flow.IsMarked(node->m_nInput2), 0);
}

// Reads a type id and makes the object, owned by nodes, then reads its record. A record
// whose id is not positive or not below the stored-id limit is damaged: with it the
// counter could run past the largest int and give a new object an id already taken.
CGraphNode* LoadEntry(CGraphMaster& flow, CArchive& ar, NodeList& nodes, int idOffset, int dx, int dy, int flag)
{
    int type = 0;
    ar >> type;
    // The object is owned by the list before the null check and before Serialize, so a throw on
    // either path frees it when the list is destroyed.
    nodes.emplace_back(flow.CreateNode(type, 1));
    if (!nodes.back())
        AfxThrowMemoryException();
    CGraphNode* node = nodes.back().get();
    node->Serialize(ar, idOffset, dx, dy, FALSE, FALSE, flag);
    // The subtraction is done in long long so an extreme stored id minus the offset cannot
    // overflow int before the range test.
    const long long stored = static_cast<long long>(node->m_nID) - idOffset;
    if (stored <= 0 || stored >= CGraphMaster::kStoredIdLimit)
        AfxThrowArchiveException(CArchiveException::genericException);
    return node;
}

// The whole content of a memory file.
std::string ContentOf(CMemFile& file)
{
    // SeekToBegin is needed because after writing, the file position sits at the end; an empty
    // file reads nothing.
    std::string data(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    if (!data.empty())
        file.Read(data.data(), static_cast<UINT>(data.size()));
    return data;
}
} // namespace

// --- Flow body ---

void CGraphMaster::StoreBody(CArchive& ar, int flag)
{
    // The open group is written only for flag 1, and Serialize reads it only for flag 1, so both
    // sides must use the same flag.
    if (flag == 1)
        ar << m_nOpenGroup;
    // On an empty flow smallest stays INT_MAX and largest stays 0.
    int smallest = INT_MAX, largest = 0;
    for (CGraphNode* node : m_Nodes)
    {
        smallest = std::min(smallest, node->m_nID);
        largest = std::max(largest, node->m_nID);
    }
    ar << smallest << largest << static_cast<int>(m_Nodes.GetSize());
    for (CGraphNode* node : m_Nodes)
    {
        ar << node->m_nType;
        node->Serialize(ar, 0, 0, 0, FALSE, FALSE, flag);
    }
    ar << static_cast<int>(m_Groups.GetSize());
    for (CGraphGroup* group : m_Groups)
        group->Serialize(ar, flag);
    // Trailing 0 that the loader reads back into end.
    ar << 0;
}

// Only equal bytes give an equal hash, and std::hash values are comparable only within one process
// run.
uint64_t CGraphMaster::SavedBodyDigest()
{
    // The effects' inner flows write their objects' records aside alike.
    const CRecordStateAside aside;
    CMemFile file(m_nGrowSize);
    CArchive ar(&file, CArchive::store, 4096);
    StoreBody(ar, 0);
    // Close flushes the archive buffer into the memory file; without it the tail of the body would
    // be missing from GetData.
    ar.Close();
    const std::string_view bytes(reinterpret_cast<const char*>(file.GetData()),
                                 static_cast<size_t>(file.GetLength()));
    return std::hash<std::string_view>{}(bytes);
}

void CGraphMaster::Serialize(CArchive& ar, int flag)
{
    if (ar.IsStoring())
    {
        if (flag == 0)
        {
            // Before a flag-0 store, records are added for groups that objects name but that have
            // no record. One empty group and one duplicate are removed, since each of those calls
            // stops after its first removal.
            RepairGroups();
            RemoveEmptyGroups();
            RemoveDuplicateGroup();
        }
        StoreBody(ar, flag);
        return;
    }

    // Reading raises m_nNextID as objects are made, so it is restored when any read throws.
    const int savedNextId = m_nNextID;
    // Objects and groups are read into these lists and reach the flow only after the whole body
    // was read, so a damaged archive leaves the flow as it was.
    NodeList nodes;
    GroupList groups;
    int openGroup = m_nOpenGroup;
    try
    {
        if (flag == 1)
            ar >> openGroup;
        int smallest = 0, largest = 0, count = 0;
        ar >> smallest >> largest >> count;
        gf::CheckArchiveCount(ar, count, kMinObjectEntryBytes);
        // The counter restarts at 0 and ends at the largest loaded id: ids 3, 7, 5 give 7.
        m_nNextID = 0;
        for (int i = 0; i < count; ++i)
            m_nNextID = std::max(m_nNextID, LoadEntry(*this, ar, nodes, 0, 0, 0, flag)->m_nID);
        int groupCount = 0;
        ar >> groupCount;
        gf::CheckArchiveCount(ar, groupCount, kMinGroupRecordBytes);
        for (int i = 0; i < groupCount; ++i)
        {
            groups.push_back(std::make_unique<CGraphGroup>());
            groups.back()->Serialize(ar, flag);
        }
        int end = 0;
        ar >> end;
    }
    catch (...)
    {
        m_nNextID = savedNextId;
        throw;
    }

    // The old content is deleted only now, once reading has succeeded; release hands ownership to
    // the arrays.
    DeleteAll();
    for (auto& node : nodes)
        m_Nodes.Add(node.release());
    for (auto& group : groups)
        m_Groups.Add(group.release());
    if (flag == 1)
        m_nOpenGroup = openGroup;
    m_bChanged = 1;
    // OnLoaded runs only after every object and group is in place.
    for (CGraphNode* node : m_Nodes)
        node->OnLoaded();
    if (flag == 0)
        ApplyParamsGroup();
}

// --- Copy and paste ---

void CGraphMaster::CopySelection(CMemFile* file)
{
    // Old marks are cleared first so only this copy's choice is written.
    for (CGraphNode* node : m_Nodes)
        node->m_bMarked = 0;
    const auto copyable = [this](const CGraphNode* node) {
        return node->m_nID != m_nMainImageID && node->m_nID != m_nOutputID;
    };
    // A multi-selection wins over the single selection, which wins over the current group. The
    // Main Image and the Output are never copied.
    const bool multi =
        std::any_of(m_Nodes.begin(), m_Nodes.end(), [](const CGraphNode* n) { return n->m_bMultiSelected != 0; });
    bool any = false;
    if (multi)
    {
        for (CGraphNode* node : m_Nodes)
        {
            if (node->m_bMultiSelected && copyable(node))
            {
                node->m_bMarked = 1;
                any = true;
            }
        }
    }
    else if (CGraphNode* selected = GetSelectedNode(); selected && copyable(selected))
    {
        selected->m_bMarked = 1;
        any = true;
    }
    else if (m_nCurrentGroup)
        any = MarkGroupMembers() != 0;
    // When nothing was marked or no file was given, the file is left untouched.
    if (!any || m_Nodes.IsEmpty() || !file)
        return;

    const MarkedSet set = GetMarkedSet(m_Nodes);
    file->SeekToBegin();
    CArchive ar(file, CArchive::store, 4096);
    // Count first, matching what Paste reads before the entries.
    ar << set.count;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_bMarked)
            StoreMarkedEntry(*this, ar, node, set);
    }
    ar.Close();
}

int CGraphMaster::Paste(CMemFile* file, int x, int y)
{
    // The offset maxId + 1 puts every pasted id above all existing ones, since LoadEntry requires
    // id minus offset to be positive.
    int maxId = 0;
    for (CGraphNode* node : m_Nodes)
        maxId = std::max(maxId, node->m_nID);
    // The flow is flagged as changed even when no file is given.
    m_bChanged = 1;
    if (!file)
        return 1;

    const int savedNextId = m_nNextID;
    NodeList nodes;
    std::unique_ptr<CGraphGroup> newGroup;
    int selected = m_nSelectedID;
    try
    {
        file->SeekToBegin();
        CArchive ar(file, CArchive::load, 4096);
        int count = 0;
        ar >> count;
        gf::CheckArchiveCount(ar, count, kMinObjectEntryBytes - 4);
        // Two or more objects pasted outside an open group get a new group; inside an open group
        // they join it.
        if (count >= 2 && !m_nOpenGroup)
            newGroup = MakeGroup(NewGroupId());
        for (int i = 0; i < count; ++i)
        {
            CGraphNode* node = LoadEntry(*this, ar, nodes, maxId + 1, x, y, 0);
            node->m_nGroup = m_nOpenGroup ? m_nOpenGroup : (newGroup ? newGroup->m_nID : 0);
            selected = node->m_nID;
            LeaveBlackBox(node);
            // The circuit offset is applied only when pasting into an open group.
            if (node->m_bOnCircuit && m_nOpenGroup)
            {
                node->m_nX += node->m_ptCircuitOffset.x;
                node->m_nY += node->m_ptCircuitOffset.y;
                node->m_bOnCircuit = 0;
            }
            // ClearMultiSelection runs before these objects are added, so inside an open group the
            // pasted objects stay the multi-selection.
            node->m_bMultiSelected = m_nOpenGroup ? 1 : 0;
        }
        ar.Close();
    }
    catch (...)
    {
        m_nNextID = savedNextId;
        throw;
    }

    ClearMultiSelection();
    for (auto& node : nodes)
    {
        m_nNextID = std::max(m_nNextID, node->m_nID);
        m_Nodes.Add(node.release());
    }
    if (newGroup)
    {
        m_nCurrentGroup = newGroup->m_nID;
        m_Groups.Add(newGroup.release());
    }
    // The last pasted id becomes the selection; with a count of 0 the selection is unchanged.
    m_nSelectedID = selected;
    return 1;
}

// --- Library components ---

namespace
{
void WriteThumbnail(CArchive& ar, const CQuickBitmap* thumbnail)
{
    CISImageEx image;
    if (thumbnail && thumbnail->IsValid())
    {
        const int w = thumbnail->GetWidth(), h = thumbnail->GetHeight();
        if (image.Create(w, h, 24) != 0)
            AfxThrowArchiveException(CArchiveException::genericException);
        thumbnail->ToRGB24(image.GetBits(), w, h);
    }
    // An image record is written even with no valid thumbnail, so the reader always finds one to
    // read.
    CISImageEx::Serialize(image, ar);
}

// Writes what the archive function stores into a memory file, then replaces the
// file at path as a whole; false when nothing was written.
template <typename Write> BOOL WriteComponentFile(LPCTSTR path, Write write)
{
    // The whole content is built in memory and the file is replaced only afterwards. A CException
    // yields FALSE; other exceptions propagate.
    try
    {
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store);
            write(ar);
            ar.Close();
        }
        return gf::SaveFileSafely(CString(path).ToUtf8(), ContentOf(memory)) ? TRUE : FALSE;
    }
    catch (const CException&)
    {
        return FALSE;
    }
}
} // namespace

BOOL CGraphMaster::SaveGroupAsComponent(LPCTSTR path, const CQuickBitmap* thumbnail, LPCTSTR name)
{
    if (m_Nodes.IsEmpty() || !path)
        return FALSE;
    // The marks set by an earlier copy or MarkGroupMembers are used; this method sets none itself.
    const MarkedSet set = GetMarkedSet(m_Nodes);
    CGraphNode* output = FindNode(m_nOutputID);
    // The id feeding the Output, so the entry that supplies it can be flagged.
    const int outputSource = output ? output->m_nInput1 : 0;
    return WriteComponentFile(path, [&](CArchive& ar) {
        ar << kComponentMagic << CString(name);
        WriteThumbnail(ar, thumbnail);
        // Read back by ImportComponent as keepSelection 0 and groupSection 1.
        ar << 0 << 1;
        CGraphGroup* group = GroupExists(set.groupId) ? FindGroup(set.groupId) : nullptr;
        ar << (group ? 1 : 0);
        if (group)
            group->Serialize(ar, 0);
        ar << set.count;
        for (CGraphNode* node : m_Nodes)
        {
            if (!node->m_bMarked)
                continue;
            StoreMarkedEntry(*this, ar, node, set);
            // Input #2 is checked first: an object with both inputs on the Main Image records 2.
            const int mainLink = node->m_nInput2 == m_nMainImageID ? 2 : (node->m_nInput1 == m_nMainImageID ? 1 : 0);
            // ImportComponent reads these three ints and ignores them.
            ar << mainLink << (node->m_nID == outputSource ? 1 : 0) << 0;
        }
        ar << 0;
    });
}

BOOL CGraphMaster::SaveObjectAsComponent(LPCTSTR path, const CQuickBitmap* thumbnail, LPCTSTR name)
{
    CGraphNode* node = GetSelectedNode();
    if (m_Nodes.IsEmpty() || !node || !path)
        return FALSE;
    return WriteComponentFile(path, [&](CArchive& ar) {
        ar << kComponentMagic << CString(name);
        WriteThumbnail(ar, thumbnail);
        // keepSelection 0, no group section, a count of 1, then the type id.
        ar << 0 << 0 << 1 << node->m_nType;
        node->m_bMultiSelected = 0;
        // The offset id - 1 and the object's own position make both the id and the position
        // relative to itself; TRUE, TRUE drop both links.
        node->Serialize(ar, node->m_nID - 1, node->m_nX, node->m_nY, TRUE, TRUE, 0);
        // The three trailer ints of the entry, then the end marker.
        ar << 0 << 0 << 0 << 0;
    });
}

int CGraphMaster::ImportComponent(LPCTSTR path, int x, int y)
{
    int largest = 0;
    for (CGraphNode* node : m_Nodes)
        largest = std::max(largest, node->m_nID);
    // Imported ids are made relative to one above the largest existing id.
    const int base = largest + 1;
    m_bChanged = 1;

    CFile file;
    // Returns 0 when the file cannot be opened, but m_bChanged is already set.
    if (!path || !file.Open(path, CFile::modeRead))
        return 0;

    const int savedNextId = m_nNextID;
    NodeList nodes;
    std::unique_ptr<CGraphGroup> newGroup;
    int keepSelection = 0, groupSection = 0, count = 0, candidate = 0, target = 0, entry = 0, exit = 0;
    bool groupFromRecord = false;
    try
    {
        CArchive ar(&file, CArchive::load);
        int magic = 0;
        ar >> magic;
        // Nothing has been added yet, so a wrong magic leaves the flow as it was.
        if (magic != kComponentMagic)
            return 0;
        CString name;
        ar >> name;
        CISImageEx thumbnail;
        CISImageEx::Serialize(thumbnail, ar);
        ar >> keepSelection >> groupSection;
        if (groupSection >= 1)
        {
            int hasRecord = 0;
            ar >> hasRecord;
            // Inside an open group the stored group is still read so the archive stays in step,
            // and then it is discarded.
            if (hasRecord >= 1 && m_nOpenGroup)
            {
                CGraphGroup discarded;
                discarded.Serialize(ar, 0);
                target = m_nOpenGroup;
            }
            else if (hasRecord >= 1)
            {
                const int id = NewGroupId();
                newGroup = MakeGroup(id);
                newGroup->Serialize(ar, 0);
                // The record read carries its own id, so the new id is set again after it.
                newGroup->SetID(id);
                groupFromRecord = true;
                if (newGroup->GetName().IsEmpty())
                    newGroup->SetName(name);
                target = id;
            }
            else if (m_nOpenGroup)
                target = m_nOpenGroup;
            else
            {
                newGroup = MakeGroup(NewGroupId());
                target = newGroup->m_nID;
            }
        }
        ar >> count;
        gf::CheckArchiveCount(ar, count, kMinObjectEntryBytes + kMinComponentTrailerBytes);
        for (int i = 0; i < count; ++i)
        {
            CGraphNode* node = LoadEntry(*this, ar, nodes, base, x, y, 0);
            node->m_nGroup = target;
            // A single object, or any import into an open group, takes the open group's number (0
            // when none), so a single object outside groups joins no group.
            if (m_nOpenGroup || count == 1)
            {
                node->m_nGroup = m_nOpenGroup;
                LeaveBlackBox(node);
                node->m_bOnCircuit = 0;
            }
            // When several objects have curve points, the last one read becomes the selection.
            if (node->m_nCurvePoints > 0)
                candidate = node->m_nID;
            // Bridge pins with hidden sockets 2 are entries and 1 are exits; inside a Black Box, a
            // pin with input #1 set is the exit.
            if (count == 1)
                entry = exit = node->m_nID;
            else if (node->m_bBridgePin && node->m_nHideSockets == 2)
                entry = node->m_nID;
            else if (node->m_bBridgePin && node->m_nHideSockets == 1)
                exit = node->m_nID;
            else if (node->m_bBridgePin && node->m_bInBlackBox)
                (node->m_nInput1 ? exit : entry) = node->m_nID;
            int ignored = 0;
            ar >> ignored >> ignored >> ignored;
        }
        int end = 0;
        ar >> end;
        ar.Close();
    }
    catch (...)
    {
        m_nNextID = savedNextId;
        throw;
    }
    file.Close();

    // A single object joins no group, so a group made from the record would stay empty.
    if (count == 1 && groupFromRecord)
        newGroup.reset();
    // keepSelection is 0 in both writers, so the multi-selection is cleared.
    if (keepSelection == 0)
        ClearMultiSelection();
    int last = 0;
    for (auto& node : nodes)
    {
        m_nNextID = std::max(m_nNextID, node->m_nID);
        last = node->m_nID;
        m_Nodes.Add(node.release());
    }
    if (newGroup)
        m_Groups.Add(newGroup.release());
    // Runs after the new objects are added, so their group numbers count.
    RepairGroups();
    RemoveEmptyGroups();
    RemoveDuplicateGroup();
    if (!m_nOpenGroup)
    {
        // Only a lone object from a file without a group section is inserted on a link and
        // selected; the candidate overrides that selection.
        const bool single = groupSection < 1 && count == 1 && last > 0;
        if (entry || exit)
            PlaceImportedOnLink(target, last, entry, exit);
        else if (single)
            InsertIntoLinkAt(last);
        if (single)
            m_nSelectedID = last;
        if (candidate)
            m_nSelectedID = candidate;
    }
    return 1;
}

// --- Groups ---

CGraphGroup* CGraphMaster::AddGroup(int id)
{
    // The array holds a raw pointer; release comes after Add so a throwing Add leaves the group
    // freed by the unique_ptr.
    auto group = MakeGroup(id);
    m_Groups.Add(group.get());
    return group.release();
}

// The number comes from the objects' group numbers, not from m_Groups: objects in groups 1 and 4
// give 5.
int CGraphMaster::NewGroupId() const
{
    int largest = 0;
    for (CGraphNode* node : m_Nodes)
        largest = std::max(largest, node->m_nGroup);
    return largest + 1;
}

// Returns 0 with an empty rect when the group does not exist. Otherwise it returns 1 plus the
// members, so 3 members give 4; Black Box pins are counted but add no box.
int CGraphMaster::GetGroupRect(int id, CRect& rect) const
{
    rect.SetRectEmpty();
    CGraphGroup* group = GroupExists(id) ? FindGroup(id) : nullptr;
    if (!group)
        return 0;
    int members = 0;
    bool first = true;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != id)
            continue;
        ++members;
        CRect box = BoxOf(node);
        if (node->m_bBridgePin)
        {
            // A pin counts with a strip at its centre, and not at all inside a Black Box.
            if (node->m_bInBlackBox)
                continue;
            box.left = node->m_nX + node->m_nWidth / 2;
            // Width 9 at x gives left x+4 and right x+6, a strip of 2 pixels.
            box.right = node->m_nX + node->m_nWidth - node->m_nWidth / 2 + 1;
        }
        Unite(rect, box, first);
        first = false;
    }
    // The 6 extra pixels are added only when at least one box was united.
    if (!first && group->m_bHasMask && !group->m_bMinimized)
        rect.bottom += 6;
    return 1 + members;
}

// Every mark is cleared; with current group 0 nothing is marked and FALSE is returned.
BOOL CGraphMaster::MarkGroupMembers()
{
    BOOL any = FALSE;
    for (CGraphNode* node : m_Nodes)
    {
        node->m_bMarked = 0;
        if (m_nCurrentGroup && node->m_nGroup == m_nCurrentGroup && node->m_nID != m_nMainImageID &&
            node->m_nID != m_nOutputID)
            any = node->m_bMarked = 1;
    }
    return any;
}

void CGraphMaster::RepairGroups()
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != 0 && !GroupExists(node->m_nGroup))
            AddGroup(node->m_nGroup);
    }
}

// Removes at most one group per call, and resets the open or current group when it was that one.
void CGraphMaster::RemoveEmptyGroups()
{
    for (INT_PTR i = 0; i < m_Groups.GetSize(); ++i)
    {
        const int id = m_Groups[i]->m_nID;
        const bool used =
            std::any_of(m_Nodes.begin(), m_Nodes.end(), [id](const CGraphNode* n) { return n->m_nGroup == id; });
        if (used)
            continue;
        delete m_Groups[i];
        m_Groups.RemoveAt(i);
        if (m_nOpenGroup == id)
        {
            m_nOpenGroup = 0;
            m_bOpenGroupWasMinimized = 0;
            m_bOpenGroupWasDevice = 0;
        }
        if (m_nCurrentGroup == id)
            m_nCurrentGroup = 0;
        return;
    }
}

// Keeps the earlier record and removes only the first later record with the same id per call.
void CGraphMaster::RemoveDuplicateGroup()
{
    for (INT_PTR i = 0; i < m_Groups.GetSize(); ++i)
    {
        for (INT_PTR j = i + 1; j < m_Groups.GetSize(); ++j)
        {
            const int id = m_Groups[j]->m_nID;
            if (id != m_Groups[i]->m_nID)
                continue;
            delete m_Groups[j];
            m_Groups.RemoveAt(j);
            if (m_nCurrentGroup == id)
                m_nCurrentGroup = 0;
            return;
        }
    }
}

// --- Published parameters ---

void CGraphMaster::MarkPublishedParams(const CGraphParameter& list)
{
    // All flags are cleared first; ids not found, and params objects themselves, are skipped.
    for (CGraphNode* node : m_Nodes)
    {
        node->m_bPublished = 0;
        node->ClearPublishedFlags();
    }
    for (int i = 0; i < list.GetCount(); ++i)
    {
        CGraphNode* node = FindNode(list.GetBoundId(i));
        if (!node || node->m_nType == NODE_VFBOXPARAMS)
            continue;
        node->m_bPublished = 1;
        node->MarkParamPublished(list.GetBoundParam(i));
    }
}

void CGraphMaster::ApplyParamsGroup()
{
    // Only the first params object counts; with none, just the per-parameter flags are cleared.
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nType == NODE_VFBOXPARAMS)
        {
            MarkPublishedParams(node->m_Params);
            return;
        }
    }
    for (CGraphNode* node : m_Nodes)
        node->ClearPublishedFlags();
}
