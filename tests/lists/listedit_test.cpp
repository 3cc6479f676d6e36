// The list commands of tidro-cli on plain values: row numbers, method words, restriction
// texts and moving rows.
#include "lists/listedit.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

// Row numbers for the user start at 1, which leaves 0 free to mean a refused text. Only digits are
// taken and at most nine of them, so 123456789 passes, 1234567890 does not, and the value cannot
// overflow 32 bits. Leading zeros do no harm. Method words ignore case, and -1 means unknown,
// which includes the bare number "0".
TEST(ListEdit, RowNumbersAndMethodWords) {
  const std::pair<const char*, size_t> rows[] = {{"1", 1},
                                                 {"42", 42},
                                                 {"007", 7},
                                                 {"", 0},
                                                 {"0", 0},
                                                 {"-1", 0},
                                                 {"+1", 0},
                                                 {"1x", 0},
                                                 {"1234567890", 0},
                                                 {" 1", 0},
                                                 {"123456789", 123456789}};
  for (const auto& [text, n] : rows)
    EXPECT_EQ(ParseRowNumber(text), n) << text;
  const std::pair<const char*, int> methods[] = {{"recycle", 0}, {"HOLD", 1}, {"Delete", 2},
                                                 {"0", -1},      {"bin", -1}, {"", -1}};
  for (const auto& [text, m] : methods)
    EXPECT_EQ(ParseMethodWord(text), m) << text;
}

// An empty refusal means the text was understood and the panel filled in. Keywords and units
// ignore case. Most refusals quote the rule, but "older 1 week" lacks "than" and so matches no
// opening, and its answer lists the possible ones.
TEST(ListEdit, RestrictionTexts) {
  const struct {
    const char* text;
    int kind;  // 0 date, 1 age, 2 size
    std::string refusal;
    int compare = -1;
  } cases[] = {
      {"not between 2003-05-01 and 2003-05-10", 0, "", ckNotBetween},
      {"BETWEEN 2003-05-01 AND 2003-05-10", 0, "", ckBetween},
      {"before", 0, "date rule \"before\": a value is missing"},
      {"between 2003-05-01 and", 0,
       "date rule \"between 2003-05-01 and\": two values joined by \"and\" are needed"},
      {"after 03-05-01", 0,
       "date rule \"after 03-05-01\": \"03-05-01\" is no date YYYY-MM-DD from 1752-09-14 to "
       "9999-12-31"},
      {"newer than 6 MONTHS", 1, "", ckAbove},
      {"older 1 week", 1,
       "an age rule begins with exactly, older than, newer than, between or not between"},
      {"between 1 day and", 1,
       "age rule \"between 1 day and\": two values joined by \"and\" are needed"},
      {"exactly 0 bytes", 2, "", ckExactly},
      {"greater than 1 GB", 2,
       "size rule \"greater than 1 GB\": it ends with the unit bytes, KB or MB"},
      {"between 1 KB", 2, "size rule \"between 1 KB\": two values joined by \"and\" are needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new panel for each row keeps a choice made by an earlier text from being taken for the
    // result of this one.
    TRestrictionPanel p = BlankPanel(45000);
    const std::string why = c.kind == 0   ? ChooseDateText(p, c.text)
                            : c.kind == 1 ? ChooseAgeText(p, c.text)
                                          : ChooseSizeText(p, c.text);
    EXPECT_EQ(why, c.refusal);
    // Rows that expect a refusal leave compare at -1 and skip this check. Dates and ages store
    // their comparison in the same DateType field, sizes have their own.
    if (c.compare >= 0) {
      EXPECT_EQ(c.kind == 2 ? p.SizeType : p.DateType, c.compare);
    }
  }
}

// The second index is the place the row has after the move: 0 to 3 turns ABCD into BCDA. An index
// equal to the number of rows is outside the list and leaves the order as it was, whether it is
// the source or the target.
TEST(ListEdit, MoveRowKeepsTheOrderOfTheOthers) {
  const struct {
    size_t from, to;
    const char* order;
  } cases[] = {{0, 3, "BCDA"}, {3, 0, "DABC"}, {1, 2, "ACBD"},
               {2, 2, "ABCD"}, {0, 4, "ABCD"}, {4, 0, "ABCD"}};
  for (const auto& c : cases) {
    TJunkList rows;
    for (const char* name : {"A", "B", "C", "D"})
      rows.push_back(TJunkFileObj::CreateFromTexts(name, true, 0, "", "*.x", "", 0));
    MoveRow(rows, c.from, c.to);
    std::string order;
    for (const auto& r : rows)
      order += r->Name;
    EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace tidro
