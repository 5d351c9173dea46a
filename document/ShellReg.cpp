/*
 * Reads host exchange files into a list of key and value records, and registers the program's file
 * types with the desktop for the current user. ReadExchangeFile parses into a local list and takes
 * it only on success, and GetValue searches the list it took. RegisterFileType rebuilds three text
 * files from their current content (the mime package, the desktop entry and the
 * default-application list) and writes each through WriteRegValueIfChanged, whose results decide
 * which cache tools run. The refresh state is shared under a mutex by RegisterFileType,
 * HoldCacheRefresh and RefreshHeldCaches, so a batch of registrations can run each tool once at
 * the end.
 */
#include "document/ShellReg.h"

#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"

#include <mutex>
#include <sstream>
#include <utility>

namespace
{
// The first int of an exchange file must equal this; any other value rejects the file before its
// header is read.
constexpr int kExchangeMagic = 111111;
// The smallest record: two empty strings (a length byte each), 8 bytes and an int32.
constexpr ULONGLONG kSmallestRecord = 1 + 1 + 8 + 4;
constexpr char kDesktopName[] = "glowfurnace.desktop";

// Set by SetProgramPath; while it is empty, ProgramPath answers with the running executable.
CString s_programPath;

// The file's content; empty when there is none.
std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    gf::ReadWholeFile(path, bytes);
    return bytes;
}

// Each character is handled once, so an existing entity is escaped again: "&amp;" becomes
// "&amp;amp;".
std::string XmlEscaped(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of a desktop entry's Exec line: quoted, with the characters the
// entry format reserves inside quotes escaped, then the value's own escape of
// the backslash.
std::string ExecArgument(const std::string& s)
{
    // Two passes. The first quotes the value and puts a backslash before ", `, $ and \. The second
    // doubles every backslash, including the ones just added. For example a"b becomes "a\"b" after
    // the first pass and "a\\"b" after the second.
    std::string quoted = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted)
    {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct MimeEntry
{
    std::string type, comment, glob;
};

// The types of our own package, in the order they were first registered.
std::vector<MimeEntry> ReadPackage(const std::string& text)
{
    std::vector<MimeEntry> entries;
    // The text between the first from and the next to after it, or empty when either marker is
    // missing; between on "<comment>X</comment>" with those two tags gives X.
    auto between = [](const std::string& line, const std::string& from, const std::string& to) {
        const size_t a = line.find(from);
        if (a == std::string::npos)
            return std::string();
        const size_t b = line.find(to, a + from.size());
        return b == std::string::npos ? std::string() : line.substr(a + from.size(), b - a - from.size());
    };
    for (const std::string& line : Lines(text))
    {
        // Parsing goes line by line and matches the layout WritePackage writes, one element per
        // line. A comment or glob belongs to the latest type, and one found before any type is
        // dropped. Values stay escaped as read, so they are written back unchanged.
        if (line.find("<mime-type type=\"") != std::string::npos)
            entries.push_back({between(line, "type=\"", "\""), {}, {}});
        else if (!entries.empty() && line.find("<comment>") != std::string::npos)
            entries.back().comment = between(line, "<comment>", "</comment>");
        else if (!entries.empty() && line.find("<glob pattern=\"") != std::string::npos)
            entries.back().glob = between(line, "pattern=\"", "\"");
    }
    return entries;
}

std::string WritePackage(const std::vector<MimeEntry>& entries)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const MimeEntry& e : entries)
        out += "  <mime-type type=\"" + e.type + "\">\n    <comment>" + e.comment + "</comment>\n    <glob pattern=\"" +
               e.glob + "\"/>\n  </mime-type>\n";
    return out + "</mime-info>\n";
}

// The desktop entry, with the types it already lists kept and type added.
std::string DesktopEntry(const std::string& old, const std::string& type, const std::string& program)
{
    std::vector<std::string> types;
    // Only the MimeType lines of the old entry are read; every other key is rewritten from the
    // fixed text below.
    for (const std::string& line : Lines(old))
        if (line.rfind("MimeType=", 0) == 0)
        {
            std::istringstream list(line.substr(9));
            for (std::string t; std::getline(list, t, ';');)
                if (!t.empty())
                    types.push_back(t);
        }
    // A type that is already listed is not added again, so registering it twice gives the same
    // text and nothing is rewritten.
    bool listed = false;
    for (const std::string& t : types)
        listed = listed || t == type;
    if (!listed)
        types.push_back(type);
    std::string mime;
    for (const std::string& t : types)
        mime += t + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=GlowFurnace\n"
           "Comment=Node-based image processing\n"
           "Exec=" + ExecArgument(program) + " %f\n"
           "MimeType=" + mime + "\n"
           "Icon=glowfurnace\n"
           "Terminal=false\n"
           "Categories=Graphics;\n";
}

// The user's default-application list with type given to our entry; every other
// line of the file stays as it was.
std::string DefaultsList(const std::string& old, const std::string& type)
{
    const std::string entry = type + "=" + kDesktopName;
    std::vector<std::string> lines = Lines(old);
    int section = -1;
    // If the file holds more than one such header, the last one is used.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "[Default Applications]")
            section = static_cast<int>(i);
    if (section < 0)
    {
        // A new section is set off by a blank line unless the file is empty or already ends with
        // one.
        if (!lines.empty() && !lines.back().empty())
            lines.push_back("");
        lines.push_back("[Default Applications]");
        section = static_cast<int>(lines.size()) - 1;
    }
    // A new line goes after the section's last entry, before any blank lines.
    size_t after = static_cast<size_t>(section) + 1;
    bool set = false;
    // The scan stops at the next section header and replaces every line for type. A blank line
    // does not move after: with the lines "[Default Applications]", "a=x.desktop", a blank line
    // and "[Other]", after ends at 2, so a new entry goes before the blank line.
    for (size_t i = after; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i)
    {
        if (lines[i].rfind(type + "=", 0) == 0)
        {
            lines[i] = entry;
            set = true;
        }
        if (!lines[i].empty())
            after = i + 1;
    }
    if (!set)
        lines.insert(lines.begin() + static_cast<long>(after), entry);
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}
} // namespace

BOOL CShellReg::ReadExchangeFile(const CString& path)
{
    // Cleared first, so every failure path leaves no records.
    ClearRecords();
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return FALSE;
    std::vector<CExchangeItem> records;
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        int magic = 0;
        ar >> magic;
        if (magic != kExchangeMagic)
        {
            ar.Abort();
            return FALSE;
        }
        CString header;
        ar >> header;
        int count = 0;
        ar >> count;
        // A count the rest of the file cannot hold is damage, found before any record is made.
        const ULONGLONG size = file.GetLength();
        // At 14 bytes per smallest record, a count of 1000 needs 14000 bytes, so a 10000-byte file
        // is refused before any record is made.
        if (count < 0 || static_cast<ULONGLONG>(count) * kSmallestRecord > size)
        {
            ar.Abort();
            return FALSE;
        }
        for (int i = 0; i < count; ++i)
        {
            CExchangeItem item;
            long long hostValue = 0;
            // The host's two fields are read only to get past them; the 8-byte value passes
            // through a long long.
            ar >> item.m_strKey >> item.m_strValue >> hostValue >> item.m_nHostTag;
            item.m_nHostValue = hostValue;
            records.push_back(std::move(item));
        }
        int closing = 0;
        // The trailing int is read but not checked.
        ar >> closing;
        ar.Close();
    }
    catch (const CException&)
    {
        return FALSE; // damaged: no record is taken
    }
    // Reached only after the whole file was read, so a damaged file never replaces the cleared
    // list with partial records.
    m_Records = std::move(records);
    return TRUE;
}

CString CShellReg::GetValue(const CString& key) const
{
    CString wanted = key;
    wanted.MakeUpper();
    for (const CExchangeItem& item : m_Records)
        if (item.m_strKey.CompareNoCase(wanted) == 0)
            return item.m_strValue;
    return CString();
}

void CShellReg::SetProgramPath(const CString& path)
{
    s_programPath = path;
}

CString CShellReg::ProgramPath()
{
    return s_programPath.IsEmpty() ? gf::GetExecutablePath() : s_programPath;
}

CString CShellReg::MimeType(const CString& progId)
{
    // For example, the progId Project gives application/x-Project.
    return u"application/x-" + progId;
}

CString CShellReg::MimePackagePath()
{
    return gf::GetXdgDataHome() + u"/mime/packages/glowfurnace.xml";
}

CString CShellReg::DesktopEntryPath()
{
    return gf::GetXdgDataHome() + u"/applications/" + CString(kDesktopName);
}

CString CShellReg::DefaultsListPath()
{
    return gf::GetXdgConfigHome() + u"/mimeapps.list";
}

namespace
{
// The refreshes RegisterFileType left for RefreshHeldCaches.
struct CacheRefresh
{
    bool held = false;
    bool mimeDue = false;
    bool desktopDue = false;
};
std::mutex s_refreshLock;
CacheRefresh s_refresh;

void StartCacheTools(bool mime, bool desktop)
{
    if (mime)
        gf::StartProgramInTurn(u"update-mime-database", {gf::GetXdgDataHome() + u"/mime"});
    if (desktop)
        gf::StartProgramInTurn(u"update-desktop-database", {gf::GetXdgDataHome() + u"/applications"});
}
} // namespace

BOOL CShellReg::WriteRegValueIfChanged(const CString& path, const std::string& content)
{
    const std::string file = path.ToUtf8();
    if (gf::FileExists(path) && ReadWhole(file) == content)
        return FALSE;
    // FALSE means either that the content already matched or that the write failed;
    // RegisterFileType treats both as no change for the caches.
    gf::CreateFolders(gf::PathFolder(path));
    // A file that cannot be written leaves the program without the association, nothing more.
    return gf::SaveFileSafely(file, content, 0644) ? TRUE : FALSE;
}

void CShellReg::RegisterFileType(const CString& extensionText, const CString& progId, const CString& description)
{
    CString extension = extensionText;
    // "png" and ".png" both become ".png", which gives the glob *.png; an empty extension becomes
    // ".".
    if (extension.IsEmpty() || extension[0] != u'.')
        extension = u"." + extension;
    // The package stores and matches the escaped type, while the desktop entry and the defaults
    // list take the raw type.
    const std::string type = XmlEscaped(MimeType(progId).ToUtf8());

    std::vector<MimeEntry> entries = ReadPackage(ReadWhole(MimePackagePath().ToUtf8()));
    const MimeEntry entry{type, XmlEscaped(description.ToUtf8()), XmlEscaped("*" + extension.ToUtf8())};
    bool found = false;
    // Every entry with this type is replaced in place, so registering again updates its
    // description and glob and keeps the package's order.
    for (MimeEntry& e : entries)
        if (e.type == type)
        {
            e = entry;
            found = true;
        }
    if (!found)
        entries.push_back(entry);
    const BOOL mimeChanged = WriteRegValueIfChanged(MimePackagePath(), WritePackage(entries));

    const std::string rawType = MimeType(progId).ToUtf8();
    const BOOL desktopChanged = WriteRegValueIfChanged(
        DesktopEntryPath(),
        DesktopEntry(ReadWhole(DesktopEntryPath().ToUtf8()), rawType, ProgramPath().ToUtf8()));
    // The result is ignored because no cache tool reads this file.
    WriteRegValueIfChanged(DefaultsListPath(), DefaultsList(ReadWhole(DefaultsListPath().ToUtf8()), rawType));

    // The desktop's caches, refreshed only after a change, by the tools themselves
    // (no shell), one run at a time: runs side by side would race on the cache
    // files. Where a tool is missing the desktop reads the files directly.
    {
        std::lock_guard<std::mutex> lock(s_refreshLock);
        // While a hold is on, changes are only recorded, ORed with what earlier calls left due,
        // and no tool starts.
        if (s_refresh.held)
        {
            s_refresh.mimeDue = s_refresh.mimeDue || mimeChanged;
            s_refresh.desktopDue = s_refresh.desktopDue || desktopChanged;
            return;
        }
    }
    StartCacheTools(mimeChanged, desktopChanged);
}

void CShellReg::HoldCacheRefresh()
{
    std::lock_guard<std::mutex> lock(s_refreshLock);
    s_refresh.held = true;
}

void CShellReg::RefreshHeldCaches()
{
    CacheRefresh due;
    {
        std::lock_guard<std::mutex> lock(s_refreshLock);
        // Taking the state and resetting it in one locked step ends the hold and clears the due
        // flags, so a second call starts nothing.
        due = std::exchange(s_refresh, CacheRefresh{});
    }
    StartCacheTools(due.mimeDue, due.desktopDue);
}
