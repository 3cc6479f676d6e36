// What the windows share for screen readers and the keyboard: frames for the program's
// main windows, the popup-menu keys of lists and trees, and accessible names.
#pragma once

#include <QColor>
#include <QString>

class QAbstractItemView;
class QModelIndex;
class QLabel;
class QWidget;

namespace tidro {

// Reports the main window and the help window as frames (Qt reports a plain top-level
// widget as a filler), the main window's status panels as a status bar, and the views
// marked by ExposeCheckableItems with their check marks.
// Call once after the application exists.
void InstallAccessibleFrames();

// Focus and selection that can be seen: the focused item of a list or tree gets a frame of a
// dark and a white ring (one of them stands out at 3:1 or more against any background); a
// focused list, tree or text box a ring two pixels wide in the text colour on its frame;
// selected text is white on a blue dark enough for 4.5:1. Call once after the application
// exists, before the windows are made.
void InstallVisibleFocus();
// The selection colour of the program (white text on it).
QColor SelectionColour();

// Shift+F10 and the Menu key open the view's popup menu (its custom context menu) at its
// current item, as a right click there would.
void AddPopupMenuKeys(QAbstractItemView* View);

// Tells assistive technology that the check mark of an item of the view changed (item
// views do not say so themselves). The view is one marked by ExposeCheckableItems.
void AnnounceCheckChange(QAbstractItemView* View, const QModelIndex& Index);

// Names a control for assistive technology; with a label, the label becomes its buddy (the
// label's text is then its name).
void NameControl(QWidget* Control, const QString& Name, QLabel* Label = nullptr);

}  // namespace tidro
