// The edit boxes of the wizard and its entry dialogs that refuse some typed characters
// (the core says which), and the cleaned text put back into a box after a paste.
#pragma once

#include <string>

#include "platform/windows/winapi.h"

namespace tidro::win32 {

// From now on, a character typed into Edit for which Filtered is true is swallowed.
void FilterTypedKeys(HWND Edit, bool (*Filtered)(char32_t));
// Puts Text into Edit with the caret at its end (the box's change notification follows).
void PutCleanedText(HWND Edit, const std::string& Text);

}  // namespace tidro::win32
