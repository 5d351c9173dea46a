#pragma once
// The resampling-filter list that Resize, Scale and Scale If offer, and the
// imaging-library resize mode behind each entry.

// The 19 entries of Resize; Scale and Scale If offer the first 18.
inline constexpr const char16_t* kResizeFilterList =
    u"Bicubic|Bilinear|Nearest Neighbor|Box|Triangle|Hamming|Gaussian|Bell|B-Spline|Cubic A|Cubic B|Lanczos "
    u"3|Mitchell|Sinc|Hermite|Hanning|Catrom (Size down only)|Area Average|2 Pass Smooth";
inline constexpr const char16_t* kScaleFilterList =
    u"Bicubic|Bilinear|Nearest Neighbor|Box|Triangle|Hamming|Gaussian|Bell|B-Spline|Cubic A|Cubic B|Lanczos "
    u"3|Mitchell|Sinc|Hermite|Hanning|Catrom (Size down only)|Area Average";

// Index of "2 Pass Smooth", which has no library mode.
inline constexpr int kFilterTwoPassSmooth = 18;

// The library mode of entries 0 to 17; "Area Average" (17) is the library's
// area average. Indexes outside the list give the first entry's mode.
int ResizeModeOfFilter(int index);
