// What every window of the desktop program shares: the program's context, the window font,
// placements kept in the settings file, text conversion and buttons that run a command.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <string>

#include "platform/platform.h"
#include "util/dialogs.h"
#include "util/programfiles.h"

class QAction;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tidro {

// The platform, the dialogs and the files beside the program, as every window needs them.
struct TAppContext {
  IPlatform& Platform;
  IDialogs& Dialogs;
  TProgramFiles Files;
};

inline QString Q(const std::string& Text) {
  return QString::fromStdString(Text);
}
inline std::string S(const QString& Text) {
  return Text.toStdString();
}
// A message text of the program ("\r\n" line breaks) as a widget shows it.
QString MessageText(const std::string& Text);

// The windows are designed for 13-pixel text. A desktop whose default font is larger makes
// everything larger in proportion (text, fixed widths, window sizes), so that a user who
// needs large text gets it with whole layouts. The program calls this once at start with
// the application's font before it sets its own; tests set other desktops.
void SetDesktopFont(const QFont& Font);
// The factor of the desktop's font over the design (1 when the desktop's is not larger).
double FormScale();
// Pixels of the design at the desktop's scale.
int Px(int DesignPixels);
QSize Px(int DesignWidth, int DesignHeight);

// Tahoma where the system has it, the system's sans-serif otherwise, at PixelSize pixels of
// the design; the desktop's font at the desktop's scale when that is larger.
QFont FormFont(int PixelSize = 13);

// Restores a window's placement from its section "<ObjectName> Settings" of the settings
// file IniPath; a window without one opens centred in the work area with its designed size,
// and never smaller than the window allows.
void LoadFormPlacement(QWidget* Form, IPlatform& Platform, const std::string& IniPath,
                       const std::string& ObjectName, bool Sizable);
// Stores it; throws when the settings file cannot be written.
void SaveFormPlacement(QWidget* Form, IPlatform& Platform, const std::string& IniPath,
                       const std::string& ObjectName, bool Sizable);
// The same in the program's own settings file.
inline void LoadFormPlacement(QWidget* Form, const TAppContext& Context,
                              const std::string& ObjectName, bool Sizable) {
  LoadFormPlacement(Form, Context.Platform, Context.Files.IniFileName, ObjectName, Sizable);
}
inline void SaveFormPlacement(QWidget* Form, const TAppContext& Context,
                              const std::string& ObjectName, bool Sizable) {
  SaveFormPlacement(Form, Context.Platform, Context.Files.IniFileName, ObjectName, Sizable);
}

// The OK and Cancel buttons of a dialog (objects "btnOK" and "btnCancel"): OK is the default
// button and accepts the dialog, Cancel rejects it. The captions are the dialog's own.
void MakeOkCancel(QDialog* Dialog, const QString& OkCaption, const QString& CancelCaption,
                  QPushButton*& OK, QPushButton*& Cancel);
// The two side by side at the right of a row, or in its middle.
QHBoxLayout* OkCancelRow(QPushButton* OK, QPushButton* Cancel, bool Centred);

// The button shows the command's caption, carries its hint as status tip, follows its
// enabled state and runs it when clicked.
void LinkButton(QPushButton* Button, QAction* Action);

}  // namespace tidro
