// The lines of a found-file list as a list model. The text stays one block of bytes; each
// row is an offset and a length into it and becomes a string only when the view asks, so a
// list of a million paths costs a few megabytes beyond the text and opens at once. The rows
// are indexed and measured in slices (FillSome) that the window runs between events, so the
// first screen shows before the whole list is read and the window stays responsive.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <cstdint>
#include <string>
#include <vector>

namespace tidro {

class TFoundListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TFoundListModel(QObject* Parent = nullptr);

  // Replaces the rows by the lines of Text (UTF-8; lines end with CR LF, CR or LF; a last
  // empty line is no row). No row is there until FillSome runs. Lines are measured in Font.
  void SetText(std::string Text, const QFont& Font, int ItemHeight);

  // Indexes and measures lines for about BudgetMs milliseconds (at least one slice) and
  // inserts them as rows. Returns true when every line is a row.
  bool FillSome(int BudgetMs);
  bool Filled() const { return Pos_ >= Text_.size(); }

  // The pixel width of the widest line indexed so far.
  int WidestLine() const { return Widest_; }

  QString Line(int Row) const;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

 signals:
  // A line wider than every earlier one was indexed.
  void WidestLineChanged(int Width);

 private:
  struct TLine {
    std::uint64_t Start;
    std::uint32_t Length;
  };
  std::string Text_;
  std::size_t Pos_ = 0;
  std::vector<TLine> Lines_;
  QFontMetrics Metrics_;
  int ItemHeight_ = 16;
  int Widest_ = 0;
};

}  // namespace tidro
