// How fast the found-file list opens: the time from the text of a list of N paths to its
// first painted screen, the time until every row is in, and the longest stretch without
// handling events while it fills; beside it the former one-widget-item-per-line list.
// Runs offscreen: bench_foundlist [N ...] (default 200000 1000000); TIDRO_BENCH_SHOTS names
// a folder for pictures of the list.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QListView>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/foundlistmodel.h"

namespace {

std::string MakeList(int N) {
  std::string text;
  for (int i = 0; i < N; ++i)
    text += "/home/user/.cache/some/deeper/folder" + std::to_string(i % 977) + "/file" +
            std::to_string(i) + ".tmp\r\n";
  return text;
}

void BenchModel(int N) {
  std::string text = MakeList(N);
  QElapsedTimer clock;
  clock.start();
  tidro::TFoundListModel model;
  QListView view;
  view.setUniformItemSizes(true);
  view.setModel(&model);
  view.resize(460, 320);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  model.SetText(std::move(text), font, 16);
  model.FillSome(60);
  view.show();
  QCoreApplication::processEvents();
  const QPixmap firstScreen = view.grab();  // the first screen, painted
  const double first = clock.nsecsElapsed() / 1e6;
  qint64 longestGap = 0;
  QElapsedTimer gap;
  gap.start();
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, gap.nsecsElapsed());
    if (model.FillSome(15)) QCoreApplication::exit(0);
    gap.restart();
  });
  tick.start();
  QCoreApplication::exec();
  view.scrollToBottom();
  QCoreApplication::processEvents();
  const double all = clock.nsecsElapsed() / 1e6;
  // TIDRO_BENCH_SHOTS=folder keeps the first screen and the end of the list as pictures.
  if (const char* shots = std::getenv("TIDRO_BENCH_SHOTS")) {
    const QString base = QString::fromLocal8Bit(shots) + QStringLiteral("/foundlist-%1").arg(N);
    firstScreen.save(base + QStringLiteral("-first.png"));
    view.grab().save(base + QStringLiteral("-end.png"));
  }
  std::printf("model  %8d rows: first screen %8.1f ms, all rows %8.1f ms, longest gap %6.1f ms\n",
              N, first, all, longestGap / 1e6);
}

void BenchItems(int N) {
  const QString text = QString::fromStdString(MakeList(N));
  QElapsedTimer clock;
  clock.start();
  QListWidget list;
  list.setUniformItemSizes(true);
  list.resize(460, 320);
  for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    auto* item = new QListWidgetItem(line, &list);
    item->setSizeHint(QSize(list.fontMetrics().horizontalAdvance(line) + 8, 16));
  }
  list.show();
  QCoreApplication::processEvents();
  list.grab();
  std::printf("items  %8d rows: first screen %8.1f ms (the window blocked until then)\n", N,
              clock.nsecsElapsed() / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {200000, 1000000};
  for (int n : sizes) {
    BenchModel(n);
    BenchItems(n);
  }
  return 0;
}
