#pragma once
// The "drives" of the folder browser's top level on Linux: the home folder and
// "/" (fixed), each real file system mounted under /media, /run/media or /mnt
// (removable) and each network file system (remote), from the mount table. The
// mount table is only read: no mount point is touched, so a hung network mount
// cannot stall the caller.

#include "platform/base/String.h"

#include <string_view>
#include <vector>

enum
{
    BROWSER_DRIVE_REMOVABLE = 2,
    BROWSER_DRIVE_FIXED = 3,
    BROWSER_DRIVE_REMOTE = 4
};

struct BrowserDriveRoot
{
    CString path; // always ends in "/"
    int type = BROWSER_DRIVE_FIXED;
};

// The drives for a mount table's text (the format of /proc/self/mounts) and the
// home folder: home first, then "/", then the mounts in table order, each root once.
std::vector<BrowserDriveRoot> ParseDriveRoots(std::string_view mountTable, const CString& home);
// The same for the mount table file (an unreadable table gives home and "/").
std::vector<BrowserDriveRoot> ReadDriveRoots(const CString& mountTablePath, const CString& home);
