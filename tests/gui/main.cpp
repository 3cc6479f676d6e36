// The GUI tests run with one QApplication, offscreen unless told otherwise (ctest also runs
// this program without its test environment to list the tests).
#include <gtest/gtest.h>

#include <QApplication>

#include "forms/accessibility.h"
#include "forms/formutil.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The program's own font, as its start sets it (at the design's scale).
  QApplication::setFont(tidro::FormFont());
  tidro::InstallAccessibleFrames();
  tidro::InstallVisibleFocus();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
