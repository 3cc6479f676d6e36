// The signals that ask a run to stop: Ctrl-C, and on Linux SIGTERM (what systemd, shutdown
// and `timeout` send) and SIGHUP (the terminal went away). While a TStopSignals lives, each
// of them only marks a stop as asked for, so that the run ends as its Stop command ends it:
// the halted line, the trailer, every file that went logged, no entry left under a private
// name. A write to a pipe whose reader has gone (SIGPIPE) fails instead of ending the
// program, for the same reason. One object at a time; the dispositions it found come back
// when it goes.
#pragma once

namespace tidro {

class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // A stop signal has come since the object was made or the last Clear().
  bool Asked() const;
  void Clear();
  // From now on Ctrl-C ends the program at once (the second Ctrl-C of a run that is
  // stopping); SIGTERM and SIGHUP still only ask, since systemd may send SIGHUP right after
  // SIGTERM and a closed terminal more than one.
  void LetInterruptKill();
  // Readable after each stop signal (for an event loop to wait on), -1 where there is none;
  // Drain() reads away what is there.
  int WakeFd() const;
  void Drain();
};

}  // namespace tidro
