/*
 * Turns a mount table's text into the browser's drive list. Each line's first three fields
 * (source, mount point, type) are read and their octal escapes undone. A mount is kept as remote
 * when its type is a network file system, or as removable when it lies below a media folder and
 * comes from a block device; every other mount is dropped. Home and "/" lead the list, and the add
 * step keeps each path once.
 */
#include "browser/DriveRoots.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// /proc/self/mounts writes space, tab, newline and backslash as \ooo octal escapes.
std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size())
        {
            const std::string_view oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string_view::npos)
            {
                // Three octal digits give one byte: \040 is 0*64 + 4*8 + 0 = 32, a space. The loop
                // then skips the three digits, so its own increment lands after them.
                out += static_cast<char>((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsNetworkFileSystem(const std::string& type)
{
    static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"};
    for (const char* t : kRemote)
        if (type == t)
            return true;
    return false;
}

bool UnderRemovableMountFolder(const std::string& mountPoint)
{
    // The base must be followed by at least one more character, so "/media/" itself is no root. A
    // bare "/mnt" is accepted separately, because every base ends in a slash and cannot match it.
    for (const char* base : {"/media/", "/run/media/", "/mnt/"})
        if (mountPoint.rfind(base, 0) == 0 && mountPoint.size() > std::string(base).size())
            return true;
    return mountPoint == "/mnt";
}

// A file system on a block device; optical discs are left out like CD-ROM drives.
bool IsRealFileSystem(const std::string& source, const std::string& type)
{
    return source.rfind("/dev/", 0) == 0 && type != "iso9660" && type != "udf";
}

CString WithSlash(const std::string& path)
{
    CString s = CString::FromUtf8(path);
    if (s.IsEmpty() || s[s.GetLength() - 1] != u'/')
        s += u"/";
    return s;
}
} // namespace

std::vector<BrowserDriveRoot> ParseDriveRoots(std::string_view mountTable, const CString& home)
{
    std::vector<BrowserDriveRoot> roots;
    // A linear search keeps the first type a path was given. A mount at the home folder stays
    // fixed, and "/" met again in the table is not added twice.
    auto add = [&roots](const CString& path, int type)
    {
        for (const BrowserDriveRoot& r : roots)
            if (r.path == path)
                return;
        roots.push_back({path, type});
    };
    if (!home.IsEmpty())
        add(WithSlash(home.ToUtf8()), BROWSER_DRIVE_FIXED);
    add(CString(u"/"), BROWSER_DRIVE_FIXED);
    std::istringstream lines{std::string(mountTable)};
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        // A line with fewer than three fields is skipped without ending the parse.
        if (!(fields >> source >> mountPoint >> type))
            continue;
        mountPoint = UnescapeMountField(mountPoint);
        source = UnescapeMountField(source);
        if (mountPoint.empty() || mountPoint[0] != '/')
            continue;
        if (IsNetworkFileSystem(type))
            add(WithSlash(mountPoint), BROWSER_DRIVE_REMOTE);
        else if (UnderRemovableMountFolder(mountPoint) && IsRealFileSystem(source, type))
            add(WithSlash(mountPoint), BROWSER_DRIVE_REMOVABLE);
    }
    return roots;
}

std::vector<BrowserDriveRoot> ReadDriveRoots(const CString& mountTablePath, const CString& home)
{
    // A missing or unreadable file leaves text empty, so only home and "/" come back.
    std::ifstream in(mountTablePath.ToUtf8());
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    return ParseDriveRoots(text.str(), home);
}
