/*
 * Carries a widget's geometry to and from the settings file by way of TWindowPlacement.
 * CurrentPlacement describes the window as it stands, for saving and as an input to LoadPlacement.
 * Restoring takes the widget's present size as the default, so the designed size must be set
 * before the call.
 */
#include "picker/pickplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "util/inifile.h"
#include "util/placement.h"

namespace tidro {

namespace {

TRect ToRect(const QRect& R) {
  // Right and bottom lie one past the last pixel, unlike QRect::right(): a left of 10 and width of
  // 400 give 410, not 409.
  return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

TWindowPlacement CurrentPlacement(const QWidget& Form) {
  TWindowPlacement P;
  const bool Normal = !(Form.isMaximized() || Form.isMinimized() || Form.isFullScreen());
  // A maximised window reports the rectangle it would return to; if there is none, its present
  // geometry serves.
  QRect R = Normal ? Form.geometry() : Form.normalGeometry();
  if (!R.isValid()) R = Form.geometry();
  P.NormalPosition = ToRect(R);
  P.ShowCmd = Form.isMinimized() ? 2 : Form.isMaximized() ? 3 : 1;
  P.MinPosition = {-1, -1};
  P.MaxPosition = {-1, -1};
  return P;
}

}  // namespace

void RestoreFormPlacement(QWidget& Form, IPlatform& Platform, const std::string& IniPath,
                          bool Sizable) {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  const QRect Work = Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const TIniFile Ini(Platform, IniPath);
  const QSize Size = Form.size();
  const TWindowPlacement P =
      LoadPlacement(Ini, Form.objectName().toStdString(), ToRect(Work), Size.width(), Size.height(),
                    CurrentPlacement(Form), Sizable);
  const TRect& R = P.NormalPosition;
  // Never smaller than the window allows, whatever the file says.
  Form.setGeometry(R.Left, R.Top, std::max(R.Width(), Form.minimumWidth()),
                   std::max(R.Height(), Form.minimumHeight()));
}

void StoreFormPlacement(const QWidget& Form, IPlatform& Platform, const std::string& IniPath,
                        bool Sizable) {
  TIniFile Ini(Platform, IniPath);
  SavePlacement(Ini, Form.objectName().toStdString(), CurrentPlacement(Form), Sizable);
}

}  // namespace tidro
