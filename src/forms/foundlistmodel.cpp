#include "forms/foundlistmodel.h"

#include <QElapsedTimer>
#include <QSize>
#include <algorithm>
#include <cstring>

namespace tidro {

namespace {
// Lines handled between two looks at the clock.
constexpr int kSliceLines = 512;
}  // namespace

TFoundListModel::TFoundListModel(QObject* Parent) : QAbstractListModel(Parent), Metrics_(QFont()) {}

void TFoundListModel::SetText(std::string Text, const QFont& Font, int ItemHeight) {
  beginResetModel();
  Text_ = std::move(Text);
  Pos_ = 0;
  Lines_.clear();
  Lines_.shrink_to_fit();
  Metrics_ = QFontMetrics(Font);
  ItemHeight_ = ItemHeight;
  Widest_ = 0;
  endResetModel();
}

bool TFoundListModel::FillSome(int BudgetMs) {
  if (Filled()) return true;
  QElapsedTimer clock;
  clock.start();
  std::vector<TLine> fresh;
  int widest = Widest_;
  const char* base = Text_.data();
  const std::size_t size = Text_.size();
  do {
    for (int i = 0; i < kSliceLines && Pos_ < size; ++i) {
      const std::size_t start = Pos_;
      // A line ends at the first CR or LF; CR LF counts as one end.
      std::size_t end = start;
      while (end < size && base[end] != '\n' && base[end] != '\r')
        ++end;
      std::size_t next = end;
      if (next < size)
        next += (base[next] == '\r' && next + 1 < size && base[next + 1] == '\n') ? 2 : 1;
      Pos_ = next;
      const TLine line{start, std::uint32_t(end - start)};
      fresh.push_back(line);
      const int width =
          Metrics_.horizontalAdvance(QString::fromUtf8(base + start, qsizetype(line.Length)));
      widest = std::max(widest, width);
    }
  } while (Pos_ < size && clock.elapsed() < BudgetMs);
  if (!fresh.empty()) {
    const int first = int(Lines_.size());
    beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    Lines_.insert(Lines_.end(), fresh.begin(), fresh.end());
    endInsertRows();
  }
  if (widest != Widest_) {
    Widest_ = widest;
    emit WidestLineChanged(Widest_);
  }
  return Filled();
}

QString TFoundListModel::Line(int Row) const {
  if (Row < 0 || Row >= int(Lines_.size())) return {};
  const TLine& line = Lines_[std::size_t(Row)];
  return QString::fromUtf8(Text_.data() + line.Start, qsizetype(line.Length));
}

int TFoundListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : int(Lines_.size());
}

QVariant TFoundListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  switch (Role) {
    case Qt::DisplayRole:
      return Line(Index.row());
    case Qt::SizeHintRole:
      // Every row is as wide as the widest line, so the view's horizontal extent reaches
      // the end of the longest path while it lays out rows of one size.
      return QSize(Widest_ + 8, ItemHeight_);
    default:
      return {};
  }
}

}  // namespace tidro
