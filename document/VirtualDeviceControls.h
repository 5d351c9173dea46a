#pragma once
// Controls of the virtual effect editor and the helpers its parts share.

#include "flow/GraphConstants.h"
#include "platform/base/String.h"

#include <cmath>

namespace vdevice
{
// Controls of the editor.
enum : int
{
    kSliderLook = 1037,
    kPublishedPlaceholder = 199,
    kProjectPlaceholder = 198,
    kAdjustValues = 1072,
    kUpdateValues = 1073,
    kCurrentValue = 1074,
    kMinimumValue = 1075,
    kMaximumValue = 1076,
    kSpecialValue = 1077,
    kProjectList = 1078,
    kItemText = 1079,
    kAddItem = 1080,
    kAddLabel = 1082,
    kTitle = 1083,
    kNotes = 1084,
    kAddText = 1085,
    kPickThumbnail = 1086,
    kClearThumbnail = 1087,
    kBoxWidth = 1088,
    kBoxHeight = 1089,
    kThumbName = 1090,
    kErrorBar = 1091,
    kAddSpace = 1092,
    kSnapshotFrame = 1096,
    kShowFirstError = 1097,
    kCreateGroup = 1098,
    kSettings = 1117,
    kHiddenButton = 1118,
    kBindingNode = 1121,
    kProtect = 143,
    kRemove = 1031,
    kUp = 1032,
    kDown = 1033,
    kLocate = 1034,
    kItemFrame = 1051,
    kBoxColorFrame = 1052,
    kTextColorFrame = 1054,
    kBoxColorPicker = 1001,
    kTextColorPicker = 1002,
};

constexpr const char16_t* kDefaultTitle = u"My Effect";
constexpr const char16_t* kDefaultNotes = u"Made with Glow-Furnace by the author of this effect.";
constexpr const char16_t* kProtectCaption = u"Protect with Pass-key ";
constexpr const char16_t* kProtectCaptionNoKey = u"Protect with Pass-key (none set in Settings)";

// Slider looks of the combo box, in item order, as the special value a slider row draws by.
inline constexpr const char16_t* kSliderLooks[] = {u"Override Slider Type", u"Normal Slider", u"Mini Slider",
                                            u"Hue Slider",           u"Blue Slider",   u"Hue Shift Slider"};

// x cut to three decimals when it is not whole.
inline double CutToThousandths(double x)
{
    if (x == std::floor(x))
        return x;
    return static_cast<double>(static_cast<long long>(x * 1000)) * 0.001;
}

// Whether a number read from an edit differs from the held number it was shown as.
inline bool TypedDiffers(double typed, double held)
{
    return std::fabs(typed - CutToThousandths(held)) > 0.0005;
}

// The rows whose object takes the row's text, and those whose object takes its
// second value, when the value is published.
inline bool TakesText(int type)
{
    return type == TYPE_IMGFILE || type == TYPE_EDIT || type == TYPE_FONTCOMBO || type == TYPE_MULTIEDIT ||
           type == TYPE_IMGFILEBROWSER;
}

inline bool TakesSecondValue(int type)
{
    return type == TYPE_GAMMASLIDER || type == TYPE_LOGSLIDER || type == TYPE_POSITION || type == TYPE_POSITIONBALL ||
           type == ZV_POSITIONBALLFLAT;
}

inline CString NumberText(double x)
{
    CString text;
    if (x == std::floor(x) && std::fabs(x) < 1e15)
        text.Format(u"%d", static_cast<int>(x));
    else
        text.Format(u"%.3f", x);
    return text;
}

// The records whose label, text, space or placeholder rows carry no binding.
inline bool IsUnboundKind(int type)
{
    return type == TYPE_LABEL || type == TYPE_TEXT || type == TYPE_SPACE || type == TYPE_PLACEHOLDER;
}

inline int BaseType(int type)
{
    return type >= TYPE_DISABLED ? type - TYPE_DISABLED : type;
}
} // namespace vdevice
