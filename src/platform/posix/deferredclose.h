// The last close of a deleted file, handed to a thread of its own. Removing a name only takes
// the folder entry away; the kernel frees the file (its pages, its blocks, its inode) when the
// last descriptor goes, and a delete holds one (its lease) until then. Closed on another
// thread, that work runs beside the next files' claims instead of before them.
#pragma once

#include "platform/posix/beneath.h"

namespace tidro {

// Takes the descriptor of a file whose name is gone; it is closed soon, in batches. Where too
// many wait already, it is closed here and now: nothing waits on the closing thread.
void CloseDeletedLater(TFd Fd);
// Returns once every descriptor handed over so far is closed (the end of a run's removals:
// the space of the deleted files is free when it returns).
void CloseDeletedNow();

}  // namespace tidro
