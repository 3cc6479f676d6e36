// The owner-drawn comparison lists of the restriction panel: each item shows its word and
// the core's number line picture of the comparison (junktypes/typewizrules.h).
#pragma once

#include <string>

#include "platform/windows/winapi.h"

namespace tidro::win32 {

// The height of one item in pixels at 96 dots per inch.
constexpr int kCompareItemHeight = 18;

// Paints item Index of a comparison list into Rect: the word at the left, the picture on
// the item's bottom line, the selection colours for a selected item.
void cbDateTypeDrawItem(HDC Dc, const RECT& Rect, int Index, const std::string& Word, bool Selected,
                        bool Enabled);

}  // namespace tidro::win32
