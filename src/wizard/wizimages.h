// The Directories list's three pictures: 0 a ticked box over a green folder (folder and
// subfolders), 1 a ticked box over a red folder (folder only), 2 an empty box over a green
// folder (subfolders only).
#pragma once

#include <QIcon>

namespace tidro {

QIcon WizFolderIcon(int Index);

}  // namespace tidro
