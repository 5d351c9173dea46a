#pragma once
// Controls of the virtual effect editor and the helpers its parts share.

#include "flow/GraphConstants.h"
#include "platform/base/String.h"
#include "resources/DialogItems.h"

#include <cmath>

namespace vdevice
{
// Controls of the editor.
enum : int
{
    kSliderLook = IDC_VIRTUAL_SLIDER_LOOK,
    kPublishedPlaceholder = IDC_VIRTUAL_PUBLISHED_FRAME,
    kProjectPlaceholder = IDC_VIRTUAL_PROJECT_FRAME,
    kAdjustValues = IDC_VIRTUAL_ADJUST_VALUES,
    kUpdateValues = IDC_VIRTUAL_UPDATE_VALUES,
    kCurrentValue = IDC_VIRTUAL_CURRENT_VALUE,
    kMinimumValue = IDC_VIRTUAL_MINIMUM_VALUE,
    kMaximumValue = IDC_VIRTUAL_MAXIMUM_VALUE,
    kSpecialValue = IDC_VIRTUAL_SPECIAL_VALUE,
    kProjectList = IDC_VIRTUAL_PROJECT_LIST,
    kItemText = IDC_VIRTUAL_ITEM_ID,
    kAddItem = IDC_VIRTUAL_ADD_ITEM,
    kAddLabel = IDC_VIRTUAL_ADD_LABEL,
    kTitle = IDC_VIRTUAL_TITLE,
    kNotes = IDC_VIRTUAL_NOTES,
    kAddText = IDC_VIRTUAL_ADD_TEXT,
    kPickThumbnail = IDC_VIRTUAL_PICK_THUMBNAIL,
    kClearThumbnail = IDC_VIRTUAL_CLEAR_THUMBNAIL,
    kBoxWidth = IDC_VIRTUAL_WIDTH,
    kBoxHeight = IDC_VIRTUAL_HEIGHT,
    kThumbName = IDC_VIRTUAL_THUMBNAIL,
    kErrorBar = IDC_VIRTUAL_ERRORS,
    kAddSpace = IDC_VIRTUAL_ADD_SPACE,
    kSnapshotFrame = IDC_VIRTUAL_SNAPSHOT_FRAME,
    kShowFirstError = IDC_VIRTUAL_SHOW_FIRST_ERROR,
    kCreateGroup = IDC_VIRTUAL_CREATE_GROUP,
    kSettings = IDC_VIRTUAL_PASS_KEY_SETTINGS,
    kHiddenButton = IDC_VIRTUAL_HIDDEN_BUTTON,
    kBindingNode = IDC_VIRTUAL_BINDING_NODE,
    kProtect = IDC_VIRTUAL_PROTECT,
    kRemove = IDC_VIRTUAL_REMOVE,
    kUp = IDC_VIRTUAL_UP,
    kDown = IDC_VIRTUAL_DOWN,
    kLocate = IDC_VIRTUAL_LOCATE,
    kItemFrame = IDC_VIRTUAL_ITEM_FRAME,
    kBoxColorFrame = IDC_VIRTUAL_BOX_COLOR_FRAME,
    kTextColorFrame = IDC_VIRTUAL_TITLE_COLOR_FRAME,
    kBoxColorPicker = 1001,
    kTextColorPicker = 1002,
};

constexpr const char16_t* kDefaultTitle = u"My Effect";
constexpr const char16_t* kDefaultNotes = u"Made with Glow-Furnace by the author of this effect.";
constexpr const char16_t* kProtectCaption = u"Protect with Pass-key ";
constexpr const char16_t* kProtectCaptionNoKey = u"Protect with Pass-key (none set in Settings)";
constexpr const char16_t* kProtectCaptionUnreached = u"Protect with Pass-key (out of reach now)";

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
