/*
 * Describes every registered object type of the flow graph as text and records its serialised
 * state as bytes. MakeObjectOfType creates a node through a temporary CGraphMaster and detaches it
 * from that flow. DescribeObject writes a node's properties, flags and rows, and can note how
 * ResetParams treats a row that VaryRows moved off its default. RecordsOfType stores a node's
 * record three times: as made, after VaryRows and after ResetParams. It then loads each record
 * into a fresh node and stores it again. PackRecords and UnpackRecords turn lists of these records
 * into one byte stream of little-endian 32-bit lengths and back.
 */
#include "objects/common/ObjectCatalogue.h"

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <charconv>
#include <cstdio>
#include <memory>

namespace gf
{
namespace
{
// Shortest text that reads back as the same double.
std::string Number(double v)
{
    char text[32];
    // Without a format argument std::to_chars writes the shortest text that reads back to the same
    // double, and 32 bytes hold any such text.
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

std::string Quoted(const CString& text)
{
    std::string out = "\"";
    // Works on the UTF-8 bytes: a quote or backslash gets a backslash before it, CR and LF become
    // \r and \n, and every other byte is copied.
    for (char c : text.ToUtf8())
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + '"';
}

std::string Hex(unsigned v)
{
    char text[16];
    // Pads to at least six upper-case hex digits, so 0xFF prints as 0000FF.
    std::snprintf(text, sizeof text, "%06X", v);
    return text;
}

const char* TypeName(int type)
{
    switch (type)
    {
    case TYPE_SLIDER: return "slider";
    case TYPE_CHECKBOX: return "checkbox";
    case TYPE_LABEL: return "label";
    case TYPE_ONEOFMANY: return "one-of-many";
    case TYPE_COLOR: return "colour";
    case TYPE_IMGFILE: return "image-file";
    case TYPE_CHECKBOXDISABLENEXT: return "checkbox-disable-next";
    case TYPE_EDIT: return "edit";
    case TYPE_COMBO: return "combo";
    case TYPE_FONTCOMBO: return "font-combo";
    case TYPE_TEXT: return "text";
    case TYPE_EXPSLIDER: return "exp-slider";
    case TYPE_PUSHBUTTON: return "push-button";
    case TYPE_GAMMASLIDER: return "gamma-slider";
    case TYPE_LOGSLIDER: return "log-slider";
    case TYPE_POSITION: return "position";
    case TYPE_INTEGER: return "integer";
    case TYPE_MULTIEDIT: return "multi-edit";
    case TYPE_CHECKBOXDISABLENEXTUNTIL: return "checkbox-disable-until";
    case TYPE_SPACE: return "space";
    case TYPE_POSITIONBALL: return "position-ball";
    case TYPE_IMGFILEBROWSER: return "image-file-browser";
    case TYPE_PLACEHOLDER: return "placeholder";
    // Unknown types give null, and RowType then prints them as "type-N".
    default: return nullptr;
    }
}

std::string RowType(int type)
{
    std::string prefix;
    // The disabled offset is removed once, so TYPE_DISABLED + TYPE_SLIDER prints as "disabled
    // slider".
    if (type >= TYPE_DISABLED)
    {
        prefix = "disabled ";
        type -= TYPE_DISABLED;
    }
    const char* name = TypeName(type);
    return prefix + (name ? std::string(name) : "type-" + std::to_string(type));
}

std::string Flags(const CGraphNode& n)
{
    struct Flag
    {
        bool on;
        const char* name;
    } const flags[] = {
        {n.m_bUpdateImmediately != 0, "update-immediately"},
        {n.m_bLongProcess != 0, "long-process"},
        {n.m_bHighMemory != 0, "high-memory"},
        {n.m_bKeepOutput != 0, "keep-output"},
        {n.m_bNoSizeMatch != 0, "no-size-match"},
        {n.m_bWritesOverInput != 0, "writes-over-input"},
        {n.m_bSkipFinal != 0, "skip-final"},
        {n.m_bHelper != 0, "helper"},
        {n.m_bDummy != 0, "dummy"},
        {n.m_bBinding != 0, "binding-values"},
        {n.m_bBridgePin != 0, "bridge-pin"},
        {n.m_bShowTitle == 0, "title-hidden"},
        {n.m_bHistogramOfInput != 0, "histogram-of-input"},
        {n.m_bPassThrough != 0, "pass-through"},
        {n.m_bNoSockets != 0, "no-sockets"},
        {n.m_bDrawWhenBypassed != 0, "drawn-when-bypassed"},
        {n.m_bShowDisplay != 0, "shows-display"},
        {n.m_bStoreIcon != 0, "stores-icon"},
    };
    // Each flag is on when its member is nonzero, except title-hidden, which is on when
    // m_bShowTitle is 0. Names are joined by single spaces in table order.
    std::string out;
    for (const Flag& f : flags)
    {
        if (f.on)
            out += std::string(out.empty() ? "" : " ") + f.name;
    }
    return out.empty() ? "none" : out;
}

// Every row off its default: numbers to their max (to their min when at the max
// already), texts to another text; push buttons hold no value.
void VaryRows(CGraphNode& node)
{
    for (int i = 0; i < node.GetParamCount(); ++i)
    {
        // The modulo strips the disabled offset, so disabled rows are varied like enabled ones.
        const int type = node.GetParamType(i) % TYPE_DISABLED;
        if (type == TYPE_PUSHBUTTON)
            continue;
        if (CGraphParameter::IsTextType(type))
        {
            node.m_Params.SetLabel(i, u"varied text");
            continue;
        }
        const GraphParameterItem* item = node.GetParamRecord(i);
        // A row at 50 in [0, 100] goes to 100, and a row at 100 goes to 0. A row whose min equals
        // its max keeps its value.
        node.SetParamValue(i, item->dValue == item->dMax ? item->dMin : item->dMax);
    }
}

// In place of a length: the same bytes as the record it was read from.
constexpr unsigned kSameRecord = 0xFFFFFFFFu;

void PutInt(std::vector<BYTE>& out, unsigned v)
{
    // Least significant byte first, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool GetInt(const std::vector<BYTE>& in, size_t& at, unsigned& v)
{
    // Checking at > size first keeps size - at from wrapping around.
    if (at > in.size() || in.size() - at < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<unsigned>(in[at + i]) << (8 * i);
    at += 4;
    return true;
}
// What ResetParams does to a row moved off its default, when it does not bring
// back the default: "keeps" the moved value, or gives another one.
std::string ResetNote(const GraphParameterItem& made, const GraphParameterItem* reset)
{
    if (!reset)
        return " reset removes the row";
    if (CGraphParameter::IsTextType(made.nType % TYPE_DISABLED))
        return reset->strLabel == made.strLabel ? "" : " reset keeps " + Quoted(reset->strLabel);
    if (reset->dValue == made.dValue)
        return "";
    // Example: a row made at 50 in [0, 100] was varied to 100. A reset that leaves 100 gives "
    // reset keeps", and a reset to 0 gives " reset to 0".
    const bool varied = made.dValue == made.dMax ? reset->dValue == made.dMin : reset->dValue == made.dMax;
    return varied ? " reset keeps" : " reset to " + Number(reset->dValue);
}
} // namespace

std::unique_ptr<CGraphNode> MakeObjectOfType(int type)
{
    CGraphMaster flow;
    std::unique_ptr<CGraphNode> node(flow.CreateNode(type, 1));
    // The object outlives the flow that made it; a type id without a class of its
    // own makes none.
    if (node && node->m_nType != type)
        node.reset();
    // The flow is destroyed when this function returns, so the node's pointer to it is cleared.
    if (node)
        node->m_pMaster = nullptr;
    return node;
}

std::string DescribeObject(const CGraphNode& n, const CGraphNode* reset)
{
    std::string out = "object " + std::to_string(n.m_nType) + " " + Quoted(n.m_strName) + "\n";
    out += "  keyword " + Quoted(n.m_strKeyword) + "\n";
    out += "  description " + Quoted(n.m_strDescription) + "\n";
    out += "  tags " + Quoted(n.m_strTags) + "\n";
    out += "  category " + std::to_string(n.m_nCategory) + ", inputs " + std::to_string(n.m_nInputs) +
           ", outputs " + std::to_string(n.m_nOutputs) + ", box " + std::to_string(n.m_nWidth) + " x " +
           std::to_string(n.m_nHeight) + "\n";
    out += "  colours box " + Hex(n.m_clrBox) + ", text " + Hex(n.m_clrText) + ", colour model " +
           std::to_string(n.GetColorSpace()) + "\n";
    out += "  flags " + Flags(n) + "\n";
    // The value row line is written only when either value is nonzero.
    if (n.m_nValueParam != 0 || n.m_bInteractive != 0)
        out += "  value row " + std::to_string(n.m_nValueParam) + ", interactive " +
               std::to_string(n.m_bInteractive) + "\n";
    for (int i = 0; i < n.GetParamCount(); ++i)
    {
        const GraphParameterItem* item = n.GetParamRecord(i);
        if (!item)
        {
            out += "  row " + std::to_string(i) + " none\n";
            continue;
        }
        out += "  row " + std::to_string(i) + " " + Quoted(item->strLabel) + " " + RowType(item->nType) + " " +
               Number(item->dValue) + " [" + Number(item->dMin) + ", " + Number(item->dMax) + "]";
        if (item->dSpecial != 0)
            out += " special " + Number(item->dSpecial);
        // Limits are printed only when they are not the stored-number limits ±kStoredNumberLimit
        // and also differ from the row's own range.
        const bool unlimited = item->dLimitMin == -GraphParameterItem::kStoredNumberLimit &&
                               item->dLimitMax == GraphParameterItem::kStoredNumberLimit;
        if (!unlimited && (item->dLimitMin != item->dMin || item->dLimitMax != item->dMax))
            out += " limits [" + Number(item->dLimitMin) + ", " + Number(item->dLimitMax) + "]";
        // ResetNote receives null when the reset node has no record at this row.
        if (reset)
            out += ResetNote(*item, reset->GetParamRecord(i));
        out += "\n";
    }
    return out;
}

std::string DescribeRegisteredObjects()
{
    std::string out;
    for (int type : RegisteredNodeTypes())
    {
        std::unique_ptr<CGraphNode> node = MakeObjectOfType(type);
        // Two nodes are made: one stays as made for the description, and the other goes through
        // VaryRows and then ResetParams for the reset notes.
        std::unique_ptr<CGraphNode> reset = MakeObjectOfType(type);
        if (node && reset)
        {
            VaryRows(*reset);
            reset->ResetParams();
            out += DescribeObject(*node, reset.get());
        }
        else
            out += "object " + std::to_string(type) + " not made\n";
    }
    return out;
}

std::vector<BYTE> StoreObjectRecord(CGraphNode& node)
{
    CMemFile file;
    {
        // The archive lives in its own scope and is closed there, so its buffered bytes reach the
        // file before the length is read.
        CArchive ar(&file, CArchive::store);
        node.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    // An empty record skips the read.
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool LoadObjectRecord(CGraphNode& node, const std::vector<BYTE>& bytes)
{
    try
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        node.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0);
        return true;
    }
    catch (const CException&)
    {
        return false;
    }
}

ObjectRecords RecordsOfType(int type)
{
    ObjectRecords records;
    records.type = type;
    std::unique_ptr<CGraphNode> node = MakeObjectOfType(type);
    if (!node)
        return records;
    // All three records come from the same node in this order: the record as made must be stored
    // before VaryRows changes the node.
    records.made = StoreObjectRecord(*node);
    VaryRows(*node);
    records.varied = StoreObjectRecord(*node);
    node->ResetParams();
    records.reset = StoreObjectRecord(*node);
    // Each reread uses a fresh node, and is an empty vector when the node cannot be made or cannot
    // load the record.
    records.madeReread = RereadObjectRecord(type, records.made);
    records.variedReread = RereadObjectRecord(type, records.varied);
    records.resetReread = RereadObjectRecord(type, records.reset);
    return records;
}

std::vector<BYTE> RereadObjectRecord(int type, const std::vector<BYTE>& bytes)
{
    std::unique_ptr<CGraphNode> node = MakeObjectOfType(type);
    if (!node || !LoadObjectRecord(*node, bytes))
        return {};
    return StoreObjectRecord(*node);
}

std::vector<ObjectRecords> RegisteredObjectRecords()
{
    std::vector<ObjectRecords> all;
    for (int type : RegisteredNodeTypes())
        all.push_back(RecordsOfType(type));
    return all;
}

std::vector<BYTE> PackRecords(const std::vector<ObjectRecords>& records)
{
    std::vector<BYTE> out;
    for (const ObjectRecords& r : records)
    {
        // Each entry holds the type, then three length-prefixed records, then three rereads. Each
        // reread is written either as kSameRecord alone or with its length and bytes.
        PutInt(out, static_cast<unsigned>(r.type));
        for (const std::vector<BYTE>* bytes : {&r.made, &r.varied, &r.reset})
        {
            PutInt(out, static_cast<unsigned>(bytes->size()));
            out.insert(out.end(), bytes->begin(), bytes->end());
        }
        // A record read again is mostly the record itself: then only a mark.
        const std::pair<const std::vector<BYTE>*, const std::vector<BYTE>*> rereads[] = {
            {&r.madeReread, &r.made}, {&r.variedReread, &r.varied}, {&r.resetReread, &r.reset}};
        for (const auto& [bytes, original] : rereads)
        {
            // Only an exact byte match is written as the mark. An empty reread that differs from a
            // non-empty original is written with length 0.
            if (*bytes == *original)
            {
                PutInt(out, kSameRecord);
                continue;
            }
            PutInt(out, static_cast<unsigned>(bytes->size()));
            out.insert(out.end(), bytes->begin(), bytes->end());
        }
    }
    return out;
}

bool UnpackRecords(const std::vector<BYTE>& bytes, std::vector<ObjectRecords>& records)
{
    records.clear();
    size_t at = 0;
    // Reads entries until the bytes run out. On false, the entries completed before the failure
    // stay in records.
    while (at < bytes.size())
    {
        ObjectRecords r;
        unsigned type = 0;
        if (!GetInt(bytes, at, type))
            return false;
        r.type = static_cast<int>(type);
        // The three records have no original, so kSameRecord is a plain length in those slots.
        // Each reread slot points at a record that the loop has already filled earlier in the same
        // entry.
        const std::vector<BYTE>* originals[] = {nullptr, nullptr, nullptr, &r.made, &r.varied, &r.reset};
        int k = 0;
        for (std::vector<BYTE>* out :
             {&r.made, &r.varied, &r.reset, &r.madeReread, &r.variedReread, &r.resetReread})
        {
            unsigned size = 0;
            if (!GetInt(bytes, at, size))
                return false;
            const std::vector<BYTE>* original = originals[k++];
            if (size == kSameRecord && original)
            {
                *out = *original;
                continue;
            }
            // GetInt succeeded, so at is within bytes and the remaining count cannot wrap. A
            // length longer than what remains returns false.
            if (size > bytes.size() - at)
                return false;
            out->assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
            at += size;
        }
        records.push_back(std::move(r));
    }
    return true;
}
} // namespace gf
