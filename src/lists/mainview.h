// What the main window of a desktop program offers the main window's presenter: the rows of
// its list as the run controller reads them, and the few changes of the list that only the
// window can make (a row added, renamed, taken out, two rows swapped). Each of these is done
// without the window's own handling of marks, captions and selection; the presenter decides
// when that handling runs.
#pragma once

#include <memory>
#include <string>

#include "runs/runhost.h"

namespace tidro {

class TJunkFileObj;

class IMainView : public IRunHost {
 public:
  // Adds a row at the end with Caption and its mark set to Checked; returns its index. The
  // row has no type until SetRowType gives it one.
  virtual int AddRow(const std::string& Caption, bool Checked) = 0;
  // Gives the row its type, replacing the one it had; the mark stays as it is.
  virtual void SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) = 0;
  // Shows Caption as the row's name.
  virtual void SetRowCaption(int Row, const std::string& Caption) = 0;
  // Deletes the row and returns its type.
  virtual std::unique_ptr<TJunkFileObj> TakeRow(int Row) = 0;
  // Swaps two rows: caption, mark and type travel together; nothing happens unless both
  // rows hold a type.
  virtual void SwapRows(int A, int B) = 0;
  // True while a run reads the list (SetListReadOnly): marks and names stay as they are.
  virtual bool ListReadOnly() = 0;
};

}  // namespace tidro
