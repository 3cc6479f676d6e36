/*
 * Appends runs to a text edit owned by its form. Text goes in through a document cursor, which the
 * edit's read-only state does not stop, so a writer may set that state first.
 */
#include "forms/richtextsink.h"

#include <QTextCursor>
#include <QTextEdit>

#include "forms/formutil.h"

namespace tidro {

void TTextEditSink::Clear() {
  Edit_->clear();
}

void TTextEditSink::SetReadOnly(bool ReadOnly) {
  Edit_->setReadOnly(ReadOnly);
}

void TTextEditSink::Append(const TTextRun& Run) {
  QTextCursor cursor(Edit_->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setFontFamilies({Edit_->font().family()});
  format.setFontWeight(Run.Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(Run.Italic);
  format.setFontUnderline(Run.Underline);
  // Larger with a larger desktop font, like the rest of the window.
  format.setFontPointSize(Run.Size * FormScale());
  cursor.insertText(Q(Run.Text), format);
  for (int i = 0; i < Run.LineBreaks; ++i) {
    // The new paragraph takes the run's character format, so an empty line is as high as the run's
    // text.
    cursor.insertBlock(QTextBlockFormat(), format);
  }
}

void TTextEditSink::ScrollToTop() {
  Edit_->moveCursor(QTextCursor::Start);
  Edit_->ensureCursorVisible();
}

}  // namespace tidro
