// Shows the folder picker over the drives of TIDRO_DRIVES with a few folders open and the
// legend beside it, saves pictures of both windows into the folder given as the first
// argument, and quits (or stays open with --stay).
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "junktypes/drives.h"
#include "picker/legendform.h"
#include "picker/newpickform.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  if (argc < 2 || !std::getenv("TIDRO_DRIVES")) {
    std::fprintf(stderr, "usage: TIDRO_DRIVES=C=/tmp/x picker_demo OUTDIR [--stay]\n");
    return 2;
  }
  const std::string Out = argv[1];
  const bool Stay = argc > 2 && std::string(argv[2]) == "--stay";
  auto Platform = tidro::CreatePosixPlatform();
  tidro::TDrives Drives(*Platform, false);
  tidro::TNewPickForm Picker(*Platform, Drives, Out + "/demo.INI");
  Picker.SetFolders(
      {{"C:\\Windows\\Temp\\", 0}, {"C:\\Program Files\\Tidro\\", 1}, {"D:\\Projects\\", 2}});
  Picker.move(40, 40);
  Picker.show();
  // Select a folder so that the path panel and the commands show it.
  if (auto* Node = Picker.Tree().FindNode("C:\\Windows\\Temp\\"))
    Picker.tvDirSel->setCurrentItem(Picker.ItemOf(*Node));
  Picker.aLegend->trigger();
  Picker.Legend()->move(Picker.geometry().right() + 20, 40);

  QTimer::singleShot(500, [&] {
    Picker.grab().save(QString::fromStdString(Out + "/picker.png"));
    Picker.Legend()->grab().save(QString::fromStdString(Out + "/legend.png"));
    std::printf("%s/picker.png\n%s/legend.png\n", Out.c_str(), Out.c_str());
    std::fflush(stdout);
    if (!Stay) App.quit();
  });
  return App.exec();
}
