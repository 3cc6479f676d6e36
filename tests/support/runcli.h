// Runs a program (above all tidro-cli) as a child process and captures what it prints.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/sandbox.h"

namespace tidro::test {

struct TRunResult {
  int ExitCode = -1;  // 128 + signal number when a signal ended the program
  std::string Out;    // standard output
  std::string Err;    // standard error
};

struct TLocalUser;

struct TRunOptions {
  std::string WorkDir;  // "" keeps the test's working folder
  // Variables set (or replaced) on top of the test's own environment.
  std::vector<std::pair<std::string, std::string>> Env;
  std::string Input;  // standard input
  // Standard output goes to this file instead of being captured ("/dev/full", say).
  std::string OutPath;
  // The program runs as this real local user (see localusers.h; the test runs as root).
  const TLocalUser* AsUser = nullptr;
};

class TTempFile;

// A program started without waiting for it (a second run while the first one still runs).
class TStartedProgram {
 public:
  TStartedProgram(const std::string& program, const std::vector<std::string>& args,
                  const TRunOptions& options);
  // A program still running when the test ends is killed and waited for.
  ~TStartedProgram();
  TStartedProgram(const TStartedProgram&) = delete;
  TStartedProgram& operator=(const TStartedProgram&) = delete;

  // Waits for the program to end (once).
  TRunResult Wait();
  // Ends the program at once with SIGKILL, as a crash or a power cut would; Wait() still
  // collects it.
  void Kill();
  // Sends a signal (SIGTERM, say) to the program.
  void Signal(int signal);
  // What the program has written on standard error so far.
  std::string ErrSoFar() const;

 private:
  std::unique_ptr<TTempFile> In_, Out_, Err_;
  int Pid_ = -1;
};

// Runs `program` with `args` and waits for it. Throws std::runtime_error when it cannot
// be started.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const TRunOptions& options = {});

// The tidro-cli under test (the path in TIDRO_CLI) copied into <sandbox>/bin, so that the
// files it keeps beside itself (tidro.DAT, tidro.INI ...) land in the sandbox. Runs go with
// the working folder at the sandbox root, drive C: at <sandbox>/c, and the registry, home
// and data folders below the sandbox.
class TCliUnderTest {
 public:
  explicit TCliUnderTest(const TSandbox& sandbox);

  const std::string& Path() const { return Path_; }
  // A file of the program beside the copy: ProgramFile(".DAT") is <sandbox>/bin/tidro.DAT.
  std::string ProgramFile(const std::string& ext) const;
  TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const;
  std::unique_ptr<TStartedProgram> Start(const std::vector<std::string>& args) const;

  TRunOptions Options;  // environment and working folder of every run; may be changed

 private:
  std::string Path_;
};

}  // namespace tidro::test
