// Small helpers the wizard and its entry dialogs share.
#pragma once

#include <QString>

class QEvent;
class QLineEdit;

namespace tidro {

// True when Event is a key press whose text holds a character that Filtered rejects; the
// caller then swallows the key.
bool KeyFiltered(const QEvent* Event, bool (*Filtered)(char32_t));

// Puts a cleaned text into a box with the caret at its end (only when it differs).
void PutCleanedText(QLineEdit* Box, const QString& Text);

}  // namespace tidro
