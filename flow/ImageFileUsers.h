#pragma once
// What the flow asks of objects about the image files they use. The classes that
// answer live above the flow engine; the flow finds them through these interfaces.

#include "platform/base/Collections.h"

// An object that loads a picture file of its own (the Image object).
class IImageFileState
{
public:
    virtual ~IImageFileState() = default;
    // Non-zero when its file failed to load the last time it was tried.
    virtual int IsImageFileMissing() const = 0;
};

// An object that holds a flow of its own (the Virtual Effect): its inner flow takes
// part in the flow's image-file lists and path replacements.
class IInnerFlowImages
{
public:
    virtual ~IInnerFlowImages() = default;
    // Appends the inner flow's files with a found flag each; returns how many are missing.
    virtual int CollectImageStatus(CStringArray& names, CUIntArray& found) = 0;
    // Appends the inner flow's files.
    virtual void CollectImagePaths(CStringArray& names) = 0;
    virtual void ReplaceImagePaths(const CStringArray& oldNames, const CStringArray& newNames) = 0;
};
