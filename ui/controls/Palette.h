#pragma once
// The colours the themed controls share.

#include "platform/base/Types.h"

namespace gf::theme
{
constexpr COLORREF kFrame = RGB(80, 85, 100);      // frame, dialog edge, title band, bottom-row buttons
constexpr COLORREF kPanel = RGB(132, 137, 150);    // panel, static controls, other buttons
constexpr COLORREF kBevelInner = RGB(120, 126, 136);
constexpr COLORREF kBevelMiddle = RGB(92, 97, 105);
constexpr COLORREF kBevelOuter = RGB(0, 0, 0);
constexpr COLORREF kTitleTop = RGB(53, 59, 73);
constexpr COLORREF kTitleTopHighlight = RGB(130, 54, 24);
constexpr COLORREF kTitleAreaHighlightTop = RGB(216, 153, 151);
constexpr COLORREF kTitleAreaHighlightBottom = RGB(194, 97, 102);
constexpr COLORREF kTitleText = RGB(255, 255, 255);
constexpr COLORREF kCross = RGB(217, 220, 226);
constexpr COLORREF kCrossHover = RGB(255, 255, 255);
constexpr COLORREF kField = RGB(203, 207, 218);    // edits, lists, combo boxes
constexpr COLORREF kAccent = RGB(86, 152, 233);
constexpr COLORREF kComboFrame = RGB(57, 69, 82);
constexpr COLORREF kDropPressed = RGB(132, 168, 199);
} // namespace gf::theme
