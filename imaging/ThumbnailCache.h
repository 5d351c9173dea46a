#pragma once
// The thumbnail cache of the image lists: each picture listed from a folder
// has a small ".tmb" file, a 24-bit BMP that covers the list's cell, kept in a
// thumbnail folder. It is made when missing and made again when the picture
// is newer than it.

#include "platform/base/String.h"

class CISImageEx;

// The folder of the thumbnails when the owner set none: "GlowFurnace/Thumbnails"
// in the user's documents folder.
CString DefaultThumbnailFolder();

// The ".tmb" file of `picture` listed from `imageFolder`:
// "<thumbFolder>/TMB_<last part of imageFolder>_<file name>.tmb", the default
// folder standing in for an empty `thumbFolder`, and spaces and separators of
// the folder's part written as '_'. A picture path without a folder keeps its
// ".tmb" beside it.
CString ThumbnailCachePath(const CString& picture, const CString& imageFolder, const CString& thumbFolder);

// thumb := the `cw` x `ch` thumbnail of `picture`: the one kept at `cached`
// unless that is older than the picture, else the picture scaled to cover the
// size and cut to its top-left part, which is then kept at `cached` (missing
// folders made; a failed write is made again next time). FALSE when there is
// neither a usable cached file nor a readable picture.
BOOL LoadCachedThumbnail(const CString& picture, const CString& cached, int cw, int ch, CISImageEx* thumb);
