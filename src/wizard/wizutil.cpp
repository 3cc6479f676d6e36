/*
 * Helpers that screen typed characters and write back corrected text.
 */
#include "wizard/wizutil.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tidro {

bool KeyFiltered(const QEvent* Event, bool (*Filtered)(char32_t)) {
  if (Event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<const QKeyEvent*>(Event)->text();
  for (char32_t ch : text.toUcs4())
    if (Filtered(ch)) return true;
  return false;
}

void PutCleanedText(QLineEdit* Box, const QString& Text) {
  // Setting equal text would still move the caret to the end, disturbing edits in the middle.
  if (Box->text() == Text) return;
  Box->setText(Text);
  Box->setCursorPosition(Text.size());
}

}  // namespace tidro
