/*
 * Starts a program with fork and execve, its standard streams on temporary files, and reads the
 * output back once it has ended. TStartedProgram owns the files and the pid; RunProgram is a start
 * followed at once by Wait(), and TCliUnderTest adds a copy of the program and its environment.
 * Pid_ tells whether a child is still to be collected: Wait() sets it to -1, after which Kill(),
 * Signal() and the destructor do nothing with it, since the system may have given the number to
 * another process.
 */
#include "support/runcli.h"

#include "support/localusers.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace tidro::test {

// A temporary file that is removed again; output goes to files, not pipes, so a child that
// writes a lot can never block on a full pipe.
class TTempFile {
 public:
  TTempFile() {
    std::string name = fs::temp_directory_path().string() + "/tidro-run-XXXXXX";
    // mkstemp writes the final name over the X's in place, so `name` is stored only afterwards.
    Fd_ = mkstemp(name.data());
    if (Fd_ < 0) throw std::runtime_error("cannot create a temporary file");
    Name_ = name;
  }
  ~TTempFile() {
    close(Fd_);
    unlink(Name_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return Fd_; }
  // Reads with its own position: the child's stream shares the file offset of Fd_ through fork and
  // dup2, so a plain read or a seek here would move the place where a running child writes next.
  std::string ReadAll() const {
    std::string out;
    char buf[65536];
    for (off_t pos = 0;;) {
      const ssize_t n = pread(Fd_, buf, sizeof buf, pos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, size_t(n));
      pos += n;
    }
    return out;
  }
  void WriteAll(const std::string& bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = pwrite(Fd_, bytes.data() + done, bytes.size() - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as a failure too, or the loop could spin without end.
      if (n <= 0) throw std::runtime_error("cannot write a temporary file");
      done += size_t(n);
    }
  }

 private:
  std::string Name_;
  int Fd_ = -1;
};

TStartedProgram::TStartedProgram(const std::string& program, const std::vector<std::string>& args,
                                 const TRunOptions& options) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argStore is complete: growing it later could move the strings and
  // leave argv dangling.
  for (auto& a : argStore)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  // The map holds one value for each name, so an option replaces the inherited variable instead of
  // standing beside it: HOME=/root with the option HOME=/tmp/h leaves just HOME=/tmp/h.
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string kv = *e;
    // Split at the first '=': "A=b=c" is the name A with the value "b=c". An entry without '=' is
    // dropped.
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : options.Env)
    env[k] = v;
  std::vector<std::string> envStore;
  for (const auto& [k, v] : env)
    envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  In_ = std::make_unique<TTempFile>();
  Out_ = std::make_unique<TTempFile>();
  Err_ = std::make_unique<TTempFile>();
  const TTempFile& in = *In_;
  const TTempFile& out = *Out_;
  const TTempFile& err = *Err_;
  in.WriteAll(options.Input);

  // Opened before the fork, so with the rights of the test and not those of AsUser. The file is
  // not truncated. O_CLOEXEC closes this descriptor at execve, while the dup2 copy on 1 stays
  // open.
  const int outFd = options.OutPath.empty()
                        ? out.Fd()
                        : open(options.OutPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (outFd < 0) throw std::runtime_error("cannot open " + options.OutPath);
  const bool asUser = options.AsUser != nullptr;
  const uid_t uid = asUser ? options.AsUser->Uid : 0;
  const gid_t gid = asUser ? options.AsUser->Gid : 0;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    if (asUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(125);
    // The offset is shared with the parent's descriptor, so it is set back to 0 for the program to
    // read its input from the start.
    if (lseek(in.Fd(), 0, SEEK_SET) < 0 || dup2(in.Fd(), 0) < 0 || dup2(outFd, 1) < 0 ||
        dup2(err.Fd(), 2) < 0)
      _exit(126);
    if (!options.WorkDir.empty() && chdir(options.WorkDir.c_str()) != 0) _exit(126);
    // execve returns only when it fails. The caller then sees exit code 127, not an exception; 126
    // stands for the streams or the working folder, 125 for the change of user.
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Only a descriptor opened for OutPath is closed here; the other one belongs to Out_.
  if (outFd != out.Fd()) close(outFd);
  Pid_ = pid;
}

TStartedProgram::~TStartedProgram() {
  if (Pid_ < 0) return;
  // A child that has ended but was not waited for keeps its pid, so this cannot hit another
  // process; the waitpid below then collects it.
  kill(Pid_, SIGKILL);
  int status = 0;
  while (waitpid(Pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// A second call returns the default result: exit code -1 and no output. After Kill() the exit code
// is 128 + 9 = 137. With OutPath set, Out stays empty.
TRunResult TStartedProgram::Wait() {
  TRunResult result;
  if (Pid_ < 0) return result;
  int status = 0;
  while (waitpid(Pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  Pid_ = -1;
  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.ExitCode = 128 + WTERMSIG(status);
  result.Out = Out_->ReadAll();
  result.Err = Err_->ReadAll();
  return result;
}

void TStartedProgram::Kill() {
  if (Pid_ >= 0) kill(Pid_, SIGKILL);
}

void TStartedProgram::Signal(int signal) {
  if (Pid_ >= 0) kill(Pid_, signal);
}

// Also works after Wait(), since the file lives as long as this object.
std::string TStartedProgram::ErrSoFar() const {
  return Err_->ReadAll();
}

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const TRunOptions& options) {
  // The temporary object lives to the end of this statement, so the output is read before its
  // files are removed.
  return TStartedProgram(program, args, options).Wait();
}

TCliUnderTest::TCliUnderTest(const TSandbox& sandbox) {
  const char* cli = std::getenv("TIDRO_CLI");
  if (!cli || !*cli) throw std::runtime_error("TIDRO_CLI does not name the tidro-cli to test");
  fs::create_directories(sandbox.Path("bin"));
  Path_ = sandbox.Path("bin/tidro-cli");
  fs::copy_file(cli, Path_, fs::copy_options::overwrite_existing);
  // Adds the owner's rights to those copied from the original, so the copy can be run and
  // replaced.
  fs::permissions(Path_, fs::perms::owner_all, fs::perm_options::add);
  sandbox.MakeDir("c");
  sandbox.MakeDir("home");
  // The runtime folder of the program's user, which only she may enter.
  chmod(sandbox.MakeDir("home/run").c_str(), 0700);
  Options.WorkDir = sandbox.Root();
  Options.Env = {{"TIDRO_DRIVES", "C=" + sandbox.Path("c")},
                 {"TIDRO_REGISTRY", sandbox.Path("registry")},
                 {"HOME", sandbox.Path("home")},
                 {"XDG_DATA_HOME", sandbox.Path("home/.local/share")},
                 {"XDG_CONFIG_HOME", sandbox.Path("home/.config")},
                 {"XDG_STATE_HOME", sandbox.Path("home/.local/state")},
                 {"XDG_RUNTIME_DIR", sandbox.Path("home/run")}};
}

std::string TCliUnderTest::ProgramFile(const std::string& ext) const {
  return fs::path(Path_).parent_path().string() + "/tidro" + ext;
}

std::unique_ptr<TStartedProgram> TCliUnderTest::Start(const std::vector<std::string>& args) const {
  return std::make_unique<TStartedProgram>(Path_, args, Options);
}

TRunResult TCliUnderTest::Run(const std::vector<std::string>& args,
                              const std::string& input) const {
  // Works on a copy, so the input of one run does not stay in Options for the next.
  TRunOptions options = Options;
  options.Input = input;
  return RunProgram(Path_, args, options);
}

}  // namespace tidro::test
