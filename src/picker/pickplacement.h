// Window placements of the folder picker's windows, kept in the settings file through the
// core's placement arithmetic, under the section "<object name> Settings".
#pragma once

#include <string>

class QWidget;

namespace tidro {

class IPlatform;

// Restores the window's placement (its size too when Sizable); a window without a stored
// placement opens centred in the work area with its designed size.
void RestoreFormPlacement(QWidget& Form, IPlatform& Platform, const std::string& IniPath,
                          bool Sizable);
// Stores it; throws std::runtime_error when the settings file cannot be written.
void StoreFormPlacement(const QWidget& Form, IPlatform& Platform, const std::string& IniPath,
                        bool Sizable);

}  // namespace tidro
