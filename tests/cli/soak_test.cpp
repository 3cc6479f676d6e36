// A soak test of tidro-cli: two users clean the same tree at once with every pair of
// methods while another program makes files vanish, grow and turn into folders and links,
// and runs and list saves are killed at random points. Afterwards every file is accounted
// for against a snapshot of the whole sandbox taken before: nothing outside the selection
// changed, no selected file is lost (in place, in a trash with its info file, or in the
// holding folder, with its content), and every log line matches what happened on disk.
//
// The random choices come from one seed, printed in the output; TIDRO_SOAK_SEED replays
// them (the timing of the processes themselves cannot be replayed).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "junktypes/junkwords.h"
#include "junktypes/listfile.h"
#include "runs/runtexts.h"
#include "support/localusers.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;
using test::TTreeSnapshot;
using Clock = std::chrono::steady_clock;

uint64_t SoakSeed() {
  const char* text = std::getenv("TIDRO_SOAK_SEED");
  const uint64_t seed = text && *text ? std::strtoull(text, nullptr, 10) : 20261215;
  std::cout << "soak seed " << seed << " (set TIDRO_SOAK_SEED=" << seed << " to replay)\n";
  return seed;
}

int Uniform(std::mt19937_64& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The file lines of a run log: removed ("\tC:\...") and failed ("ERR\tC:\..."), as paths
// below the sandbox ("c/s/1/f2.tmp"). A line cut short by a kill is left out.
struct TLogFiles {
  std::vector<std::string> Done, Failed;
};

std::string SandboxPathOf(const std::string& drivePath) {
  std::string rel = "c/" + drivePath.substr(3);
  for (char& ch : rel)
    if (ch == '\\') ch = '/';
  return rel;
}

TLogFiles LogFiles(const std::string& log) {
  TLogFiles out;
  size_t pos = 0;
  for (size_t end; (end = log.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    const std::string line = log.substr(pos, end - pos);
    if (line.rfind("\tC:\\", 0) == 0) out.Done.push_back(SandboxPathOf(line.substr(1)));
    if (line.rfind("ERR\tC:\\", 0) == 0) out.Failed.push_back(SandboxPathOf(line.substr(4)));
  }
  return out;
}

std::string DecodePercent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The content of a regular file in a snapshot; "" with `found` false otherwise.
std::string ContentOf(const TTreeSnapshot& snap, const std::string& rel, bool& found) {
  found = false;
  const auto it = snap.find(rel);
  if (it == snap.end()) return "";
  const size_t mode = std::stoul(it->second.substr(5));
  if (!S_ISREG(mode)) return "";
  found = true;
  return it->second.substr(it->second.find(" data ") + 6);
}

bool IsPrefix(const std::string& prefix, const std::string& text) {
  return text.rfind(prefix, 0) == 0;
}

// "c/s/1/m0.tmp" for "c/s/1/m0.2.tmp"; empty for a name without such a number.
std::string UnnumberedName(const std::string& rel) {
  const size_t ext = rel.rfind('.');
  if (ext == std::string::npos || ext == 0) return {};
  const size_t num = rel.rfind('.', ext - 1);
  if (num == std::string::npos || num + 1 == ext) return {};
  for (size_t i = num + 1; i < ext; ++i)
    if (rel[i] < '0' || rel[i] > '9') return {};
  return rel.substr(0, num) + rel.substr(ext);
}

// The sandbox but for the program folders (the programs themselves are large and their
// logs change): the drive, the folder outside it and both users' trash folders.
TTreeSnapshot SnapshotSandbox(const TSandbox& box) {
  TTreeSnapshot out;
  for (const std::string folder :
       {"c", "outside", "home/.local/share/Trash", "home2/.local/share/Trash"}) {
    if (!box.Exists(folder)) continue;
    for (const auto& [rel, desc] : test::SnapshotTree(box.Path(folder)))
      out[folder + "/" + rel] = desc;
  }
  return out;
}

// What the other program did to a file while the runs went.
enum class EMutation { None, Vanish, Grow, Folder, Link };

constexpr const char* kHeld = "c/Tidro$$$.$$$/";
constexpr const char* kGrowth = " and more";

class Soak : public ::testing::Test {
 protected:
  ~Soak() override { test::RemoveTree(Box.Root() + "/c"); }

  static void SetEnv(test::TRunOptions& options, const std::string& name,
                     const std::string& value) {
    for (auto& entry : options.Env)
      if (entry.first == name) entry.second = value;
  }
  // The second user: a copy of the program of its own (its list and logs beside it) and
  // per-user folders of its own, so its runs are not serialised with the first user's.
  void MakeSecondUser() {
    fs::create_directories(Box.Path("bin2"));
    fs::copy_file(Cli.Path(), Box.Path("bin2/tidro-cli"), fs::copy_options::overwrite_existing);
    Second = Cli.Options;
    SetEnv(Second, "HOME", Box.Path("home2"));
    SetEnv(Second, "XDG_DATA_HOME", Box.Path("home2/.local/share"));
    SetEnv(Second, "XDG_CONFIG_HOME", Box.Path("home2/.config"));
    SetEnv(Second, "XDG_STATE_HOME", Box.Path("home2/.local/state"));
    chmod(Box.MakeDir("home2/run").c_str(), 0700);
    SetEnv(Second, "XDG_RUNTIME_DIR", Box.Path("home2/run"));
  }
  std::string ListBytes(int method) {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Soak", true, method, "C:\\s", "*.tmp", "", 0));
    return WriteJunkList(rows);
  }

  void CleanRounds(bool killing);

  TSandbox Box;
  TCliUnderTest Cli{Box};
  test::TRunOptions Second;
};

constexpr int kFolders = 8;
constexpr int kSelectedPerFolder = 150;
constexpr int kMutablePerFolder = 8;
constexpr int kKeptPerFolder = 15;

struct TTree {
  std::map<std::string, std::string> Selected;  // path -> content, mutated ones included
  std::vector<std::string> Mutable;
};

TTree MakeTree(const TSandbox& box) {
  TTree tree;
  for (int d = 0; d < kFolders; ++d) {
    const std::string folder = "c/s/" + std::to_string(d) + "/";
    for (int i = 0; i < kSelectedPerFolder; ++i) {
      const std::string rel = folder + "f" + std::to_string(i) + ".tmp";
      tree.Selected[rel] = "selected " + rel;
    }
    for (int i = 0; i < kMutablePerFolder; ++i) {
      const std::string rel = folder + "m" + std::to_string(i) + ".tmp";
      tree.Selected[rel] = "mutable " + rel;
      tree.Mutable.push_back(rel);
    }
    for (int i = 0; i < kKeptPerFolder; ++i)
      box.WriteFile(folder + "k" + std::to_string(i) + ".keep", "kept " + folder);
  }
  for (const auto& [rel, content] : tree.Selected)
    box.WriteFile(rel, content);
  // Outside the type's folder, and a target that links must never lead a run to.
  box.WriteFile("c/other/o.tmp", "not in the type's folder");
  box.WriteFile("outside/precious.txt", "precious");
  return tree;
}

// Another program at work on the mutable files: each is changed once, in random order.
class TMutator {
 public:
  // The changes are spread over about `spanMs`, the time a run takes.
  TMutator(const TSandbox& box, const std::vector<std::string>& paths, int spanMs,
           std::mt19937_64& rng)
      : Box_(box) {
    for (const auto& rel : paths)
      Plan_.push_back({rel, EMutation(Uniform(rng, 1, 4))});
    std::shuffle(Plan_.begin(), Plan_.end(), rng);
    for (auto& step : Plan_)
      step.PauseMs = Uniform(rng, 0, 2 * spanMs / int(Plan_.size()));
    StartMs_ = Uniform(rng, 0, 30);
    Thread_ = std::thread([this] { Work(); });
  }
  ~TMutator() { Stop(); }
  void Stop() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
  }
  // What was done to each path (None for the steps the runs finished before).
  std::map<std::string, EMutation> Done() const {
    std::map<std::string, EMutation> out;
    for (const auto& step : Plan_)
      out[step.Path] = step.Done ? step.What : EMutation::None;
    return out;
  }

 private:
  struct TStep {
    std::string Path;
    EMutation What;
    int PauseMs = 0;
    bool Done = false;
  };
  void Work() {
    SleepMs(StartMs_);
    for (auto& step : Plan_) {
      if (Stop_) return;
      const std::string host = Box_.Path(step.Path);
      switch (step.What) {
        case EMutation::Vanish:
          unlink(host.c_str());
          break;
        case EMutation::Grow: {
          const int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
          if (fd >= 0) {
            (void)!write(fd, kGrowth, strlen(kGrowth));
            close(fd);
          }
          break;
        }
        case EMutation::Folder:
          unlink(host.c_str());
          mkdir(host.c_str(), 0755);
          Box_.WriteFile(step.Path + "/inner.keep", "inside " + step.Path);
          break;
        case EMutation::Link:
          unlink(host.c_str());
          symlink(Box_.Path("outside/precious.txt").c_str(), host.c_str());
          break;
        case EMutation::None:
          break;
      }
      step.Done = true;
      SleepMs(step.PauseMs);
    }
  }

  const TSandbox& Box_;
  std::vector<TStep> Plan_;
  int StartMs_ = 0;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

// The trash entries of a user: sandbox path the info file names -> content (or link text)
// of the trashed entry. Entries without an info file, or with a Path outside the sandbox,
// are reported as failures.
std::map<std::string, std::string> TrashedFiles(const TSandbox& box, const std::string& trash,
                                                const TTreeSnapshot& after) {
  std::map<std::string, std::string> out;
  const std::string files = trash + "/files/";
  for (auto it = after.lower_bound(files); it != after.end() && IsPrefix(files, it->first); ++it) {
    const std::string name = it->first.substr(files.size());
    if (name.find('/') != std::string::npos) continue;
    const std::string info = box.ReadFile(trash + "/info/" + name + ".trashinfo");
    const size_t at = info.find("\nPath=");
    if (at == std::string::npos) {
      ADD_FAILURE() << "trashed without an info file: " << it->first;
      continue;
    }
    const std::string host = DecodePercent(info.substr(at + 6, info.find('\n', at + 6) - (at + 6)));
    if (!IsPrefix(box.Root() + "/", host)) {
      ADD_FAILURE() << it->first << " names " << host;
      continue;
    }
    const std::string rel = host.substr(box.Root().size() + 1);
    EXPECT_EQ(out.count(rel), 0u) << "trashed twice: " << rel;
    bool regular;
    const std::string content = ContentOf(after, it->first, regular);
    out[rel] = regular ? content : "not a file: " + it->second;
  }
  return out;
}

struct TRun {
  int Method;
  bool Killed;
  TLogFiles Log;
  std::map<std::string, std::string> Trashed;
};

// Checks one round: the sandbox `after` against the one `before`; `tree` says what was selected and
// `mutations` what the other program did.
void CheckRound(const TTree& tree, const TTreeSnapshot& before, const TTreeSnapshot& after,
                const std::map<std::string, EMutation>& mutations, const TRun (&runs)[2]) {
  const bool anyDelete = runs[0].Method == 2 || runs[1].Method == 2;
  auto mutation = [&](const std::string& rel) {
    const auto it = mutations.find(rel);
    return it == mutations.end() ? EMutation::None : it->second;
  };
  // A folder put in place of a file stays there with what it holds.
  auto isOwnedByFolder = [&](const std::string& rel) {
    const size_t slash = rel.rfind('/');
    return slash != std::string::npos && mutation(rel.substr(0, slash)) == EMutation::Folder;
  };

  // Nothing outside the selection changed, and nothing appeared beside it (no private
  // names left behind).
  for (const auto& [rel, desc] : before) {
    if (IsPrefix("c/s/", rel) && tree.Selected.count(rel)) continue;
    if (IsPrefix("home", rel)) continue;
    const auto it = after.find(rel);
    EXPECT_TRUE(it != after.end() && it->second == desc)
        << "changed outside the selection: " << rel;
  }
  // A file a killed run had under its private name gets a numbered name back ("m0.2.tmp")
  // when the other program put a folder or a link at its own name meanwhile.
  auto isNumberedReturn = [&](const std::string& rel) {
    const std::string original = UnnumberedName(rel);
    if (original.empty() || !tree.Selected.count(original)) return false;
    if (!runs[0].Killed && !runs[1].Killed) return false;
    const EMutation what = mutation(original);
    if (what != EMutation::Folder && what != EMutation::Link) return false;
    bool regular;
    const std::string content = ContentOf(after, rel, regular);
    EXPECT_EQ(content, tree.Selected.at(original)) << rel;
    return regular;
  };
  for (const auto& [rel, desc] : after) {
    if (before.count(rel) || tree.Selected.count(rel) || isOwnedByFolder(rel)) continue;
    if (isNumberedReturn(rel)) continue;
    if (IsPrefix("home", rel) || IsPrefix("c/Tidro$$$.$$$", rel)) continue;
    ADD_FAILURE() << "new entry: " << rel;
  }
  // A folder that replaced a file is never taken.
  for (const auto& [rel, what] : mutations) {
    if (what != EMutation::Folder) continue;
    bool found;
    EXPECT_EQ(ContentOf(after, rel + "/inner.keep", found), "inside " + rel) << rel;
  }

  // The holding folder holds only selected files, each where its path mirrors.
  std::map<std::string, std::string> held;
  for (auto it = after.lower_bound(kHeld); it != after.end() && IsPrefix(kHeld, it->first); ++it) {
    const std::string rel = "c/" + it->first.substr(strlen(kHeld));
    const size_t mode = std::stoul(it->second.substr(5));
    if (S_ISDIR(mode)) continue;
    EXPECT_TRUE(tree.Selected.count(rel)) << "held but never selected: " << it->first;
    bool regular;
    const std::string content = ContentOf(after, it->first, regular);
    held[rel] = regular ? content : "not a file: " + it->second;
  }

  // Every selected file is in exactly one place with its content, or deleted by a run
  // that deletes.
  for (const auto& [rel, content] : tree.Selected) {
    const EMutation what = mutation(rel);
    if (what == EMutation::Vanish || what == EMutation::Folder || what == EMutation::Link)
      continue;  // gone or replaced by the other program; checked above and below
    std::vector<std::string> places;
    bool inPlace;
    const std::string here = ContentOf(after, rel, inPlace);
    if (inPlace) places.push_back(here);
    if (held.count(rel)) places.push_back(held[rel]);
    for (const TRun& run : runs)
      if (run.Trashed.count(rel)) places.push_back(run.Trashed.at(rel));
    EXPECT_LE(places.size(), 1u) << "in two places: " << rel;
    if (places.empty()) {
      EXPECT_TRUE(anyDelete) << "lost: " << rel;
    } else if (what == EMutation::Grow) {
      EXPECT_TRUE(places[0] == content || places[0] == content + kGrowth) << rel << places[0];
    } else {
      EXPECT_EQ(places[0], content) << rel;
    }
  }

  // Every log line matches the disk.
  for (int r = 0; r < 2; ++r) {
    const TRun& run = runs[r];
    const TRun& other = runs[1 - r];
    for (const std::string& rel : run.Log.Done) {
      EXPECT_TRUE(tree.Selected.count(rel)) << "logged but never selected: " << rel;
      const EMutation what = mutation(rel);
      // A removed file may be replaced in its place by the other program afterwards.
      if (what != EMutation::Folder && what != EMutation::Link) {
        EXPECT_EQ(after.count(rel), 0u) << "logged as removed, still in place: " << rel;
      }
      if (run.Method == 0) {
        EXPECT_EQ(run.Trashed.count(rel), 1u) << "logged as trashed, not in the trash: " << rel;
      }
      if (run.Method == 1) {
        EXPECT_EQ(held.count(rel), 1u) << "logged as held, not in the holding folder: " << rel;
      }
      if (run.Method == 2 && what == EMutation::None) {
        EXPECT_EQ(held.count(rel) + other.Trashed.count(rel), 0u)
            << "logged as deleted, moved instead: " << rel;
      }
    }
    for (const std::string& rel : run.Log.Failed) {
      bool takenByOther = other.Killed;
      for (const std::string& done : other.Log.Done)
        takenByOther = takenByOther || done == rel;
      EXPECT_TRUE(after.count(rel) || takenByOther || mutation(rel) != EMutation::None)
          << "logged as failed, yet gone: " << rel;
    }
  }
}

// Rounds of two users cleaning the same fresh tree at once, one round for each pair of
// methods (in both orders, as the first user starts first); with `killing`, each pair gets a second
// round in which one of the two runs is killed at a random point of its run.
void Soak::CleanRounds(bool killing) {
  std::mt19937_64 rng(SoakSeed() + (killing ? 2 : 0));
  MakeSecondUser();
  const std::string uid = std::to_string(getuid());
  int runMs[3] = {300, 300, 300};  // how long a run of each method took, to aim the kills
  int rounds = 0, kills = 0, mutated = 0;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      for (bool kill : {false, true}) {
        if (kill && !killing) continue;
        SCOPED_TRACE("methods " + std::to_string(a) + " and " + std::to_string(b) +
                     (kill ? ", one run killed" : ""));
        const TTree tree = MakeTree(Box);
        const std::string listA = ListBytes(a), listB = ListBytes(b);
        Box.WriteFile("bin/tidro.DAT", listA);
        Box.WriteFile("bin2/tidro.DAT", listB);
        const TTreeSnapshot before = SnapshotSandbox(Box);

        TMutator mutator(Box, tree.Mutable, std::max(runMs[a], runMs[b]), rng);
        const int victim = Uniform(rng, 0, 1);
        const auto start = Clock::now();
        auto first = Cli.Start({"--yes", "clean"});
        auto second = test::TStartedProgram(Box.Path("bin2/tidro-cli"), {"--yes", "clean"}, Second);
        if (kill) {
          SleepMs(Uniform(rng, 0, runMs[victim == 0 ? a : b]));
          (victim == 0 ? first->Kill() : second.Kill());
          ++kills;
        }
        const test::TRunResult ra = first->Wait();
        const auto endA = Clock::now();
        const test::TRunResult rb = second.Wait();
        const auto endB = Clock::now();
        mutator.Stop();
        if (!kill) {
          runMs[a] =
              int(std::chrono::duration_cast<std::chrono::milliseconds>(endA - start).count());
          runMs[b] =
              int(std::chrono::duration_cast<std::chrono::milliseconds>(endB - start).count());
        }
        const bool killedA = kill && victim == 0 && ra.ExitCode == 128 + SIGKILL;
        const bool killedB = kill && victim == 1 && rb.ExitCode == 128 + SIGKILL;
        if (!killedA) {
          EXPECT_LE(ra.ExitCode, 1) << ra.Out << ra.Err;
        }
        if (!killedB) {
          EXPECT_LE(rb.ExitCode, 1) << rb.Out << rb.Err;
        }

        if (kill) {
          // The killed user's next run puts back whatever the killed one left claimed.
          const test::TRunResult next =
              victim == 0
                  ? Cli.Run({"test"})
                  : test::TStartedProgram(Box.Path("bin2/tidro-cli"), {"test"}, Second).Wait();
          EXPECT_LE(next.ExitCode, 1) << next.Out << next.Err;
        }
        const auto mutations = mutator.Done();
        for (const auto& [rel, what] : mutations)
          mutated += what != EMutation::None;
        const TTreeSnapshot after = SnapshotSandbox(Box);
        TRun runs[2] = {{a, killedA, LogFiles(Box.ReadFile("bin/tidro.LOG.TXT")),
                         TrashedFiles(Box, "home/.local/share/Trash", after)},
                        {b, killedB, LogFiles(Box.ReadFile("bin2/tidro.LOG.TXT")),
                         TrashedFiles(Box, "home2/.local/share/Trash", after)}};
        // The trash of each user is in its home, on the same file system as drive C:, so
        // no trash folder appears at the drive's top.
        EXPECT_FALSE(Box.Exists("c/.Trash-" + uid));
        CheckRound(tree, before, after, mutations, runs);
        // A clean-up never rewrites the list.
        EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), listA);
        EXPECT_EQ(Box.ReadFile("bin2/tidro.DAT"), listB);

        test::RemoveTree(Box.Path("c"));
        test::RemoveTree(Box.Path("home/.local/share/Trash"));
        test::RemoveTree(Box.Path("home2/.local/share/Trash"));
        unlink(Box.Path("bin/tidro.LOG.TXT").c_str());
        unlink(Box.Path("bin2/tidro.LOG.TXT").c_str());
        ++rounds;
        if (HasFailure()) return;  // one round's failures are enough to read
      }
    }
  }
  std::cout << rounds << " rounds, " << kills << " runs killed, " << mutated
            << " files changed by another program during runs\n";
}

TEST_F(Soak, TwoUsersCleaningAtOnceWhileFilesChange) {
  CleanRounds(false);
}

TEST_F(Soak, TwoUsersCleaningAtOnceWhileFilesChangeAndRunsAreKilled) {
  CleanRounds(true);
}

// ---- A second user attacks the runs of the first on a shared disk ----------------------

// Whether the entry at `host` is reachable by `user` for reading: run as that user.
bool UserCanRead(const test::TLocalUser& user, const std::string& host) {
  return test::RunAsUser(user, [&] {
           const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
           if (fd < 0) return 1;
           close(fd);
           return 0;
         }) == 0;
}

// The trashed entries of a trash folder (host path): host path its info file names -> host
// path of the trashed entry. A Path relative to the top folder `top` is read below it.
std::map<std::string, std::string> TrashEntries(const std::string& trash, const std::string& top) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(trash + "/files", ec)) {
    const std::string name = entry.path().filename().string();
    std::string info;
    {
      std::ifstream in(trash + "/info/" + name + ".trashinfo");
      std::stringstream text;
      text << in.rdbuf();
      info = text.str();
    }
    const size_t at = info.find("\nPath=");
    if (at == std::string::npos) {
      ADD_FAILURE() << "trashed without an info file: " << entry.path();
      continue;
    }
    std::string path = DecodePercent(info.substr(at + 6, info.find('\n', at + 6) - (at + 6)));
    if (!path.empty() && path[0] != '/') path = top + "/" + path;
    out[path] = entry.path().string();
  }
  return out;
}

// What the attacker did before and during a round.
struct TAttack {
  bool PreHolding = false;   // made Tidro$$$.$$$ his own, open to all
  bool LinkHolding = false;  // put a link to his folder there
  bool PreTrash = false;     // made .Trash-<uid> of the victim his own
  bool LinkTrash = false;    // put a link to his folder there
  bool Swapper = false;      // swaps links into those places while the run goes
};

// A swapper: as the attacker, keeps renaming the victim's trash and holding folders at the
// drive's top into his own folder and linking his folder in their place, until stopped.
class TSwapper {
 public:
  TSwapper(const test::TLocalUser& bob, const std::string& top, const std::string& trap,
           const std::vector<std::string>& names) {
    Pid_ = fork();
    if (Pid_ != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(bob.Gid) != 0 || setuid(bob.Uid) != 0) _exit(1);
    for (int n = 0;; ++n) {
      for (const std::string& name : names) {
        const std::string place = top + "/" + name;
        rename(place.c_str(), (trap + "/stolen-" + std::to_string(n) + name).c_str());
        symlink(trap.c_str(), place.c_str());
      }
      usleep(200);
    }
  }
  ~TSwapper() { Stop(); }
  void Stop() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
    Pid_ = -1;
  }

 private:
  pid_t Pid_ = -1;
};

// The victim cleans her files, in private and in open folders of a shared disk (sticky, or
// open to all without the sticky bit), with each method, while the attacker pre-makes and
// swaps the folders her run puts files in. Afterwards each of her files is in place, in a
// trash of hers with its info file, held in a holding folder only she can reach, or (by the
// delete method) gone; none is in the attacker's folders or readable by him where it was not
// before, and every log line matches the disk.
TEST_F(Soak, AnotherUserAttacksTheRunsOfAUserOnASharedDisk) {
  TIDRO_REQUIRE_LOCAL_USERS();
  std::mt19937_64 rng(SoakSeed() + 3);
  ASSERT_EQ(chmod(Box.Root().c_str(), 0755), 0);
  test::TRunOptions asAlice = Cli.Options;
  asAlice.AsUser = &alice;
  for (const char* folder : {"bin", "home", "registry"}) {
    Box.MakeDir(folder);
    test::ChownTo(Box.Path(folder), alice);
  }
  test::ChownTo(Cli.Path(), alice);
  const std::string uid = std::to_string(alice.Uid);
  int rounds = 0, refused = 0, swaps = 0;
  for (const mode_t topMode : {mode_t(01777), mode_t(0777)}) {
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE("method " + std::to_string(method) + ", top mode " + std::to_string(topMode));
      test::TExt4Drive drive(Box.Path("c"), topMode);
      if (!drive.Ok()) GTEST_SKIP() << drive.Why();
      const std::string top = drive.Path();
      // Her files: two private folders and two open ones.
      std::map<std::string, std::string> selected;  // host path -> content
      std::set<std::string> privateFiles;
      const TSandbox& box = Box;
      auto own = [&](const std::string& host) { test::ChownTo(host, alice); };
      own(box.MakeDir("c/s"));
      for (int d = 0; d < 4; ++d) {
        const std::string folder = "c/s/" + std::to_string(d);
        own(box.MakeDir(folder));
        chmod(box.Path(folder).c_str(), d % 2 ? 0755 : 0700);
        for (int i = 0; i < 60; ++i) {
          const std::string host = box.WriteFile(folder + "/f" + std::to_string(i) + ".tmp",
                                                 "hers " + folder + std::to_string(i));
          own(host);
          chmod(host.c_str(), d % 2 ? 0644 : 0600);
          selected[host] = "hers " + folder + std::to_string(i);
          if (d % 2 == 0) privateFiles.insert(host);
        }
      }
      // His folder, which every link he plants leads to.
      const std::string trap = box.MakeDir("c/trap");
      test::ChownTo(trap, bob);
      chmod(trap.c_str(), 0777);
      TAttack attack{Uniform(rng, 0, 3) == 0, false, Uniform(rng, 0, 3) == 0, false,
                     Uniform(rng, 0, 1) == 1};
      attack.LinkHolding = !attack.PreHolding && Uniform(rng, 0, 2) == 0;
      attack.LinkTrash = !attack.PreTrash && Uniform(rng, 0, 2) == 0;
      const std::string holding = top + "/Tidro$$$.$$$", trash = top + "/.Trash-" + uid;
      EXPECT_EQ(test::RunAsUser(bob,
                                [&] {
                                  int bad = 0;
                                  if (attack.PreHolding && mkdir(holding.c_str(), 0777)) ++bad;
                                  if (attack.PreHolding) chmod(holding.c_str(), 0777);
                                  if (attack.LinkHolding && symlink(trap.c_str(), holding.c_str()))
                                    ++bad;
                                  if (attack.PreTrash && mkdir(trash.c_str(), 0777)) ++bad;
                                  if (attack.PreTrash) chmod(trash.c_str(), 0777);
                                  if (attack.LinkTrash && symlink(trap.c_str(), trash.c_str()))
                                    ++bad;
                                  return bad;
                                }),
                0);
      own(Box.WriteFile("bin/tidro.DAT", ListBytes(method)));
      std::unique_ptr<TSwapper> swapper;
      if (attack.Swapper) {
        swapper = std::make_unique<TSwapper>(
            bob, top, trap, std::vector<std::string>{".Trash-" + uid, "Tidro$$$.$$$"});
        ++swaps;
      }
      const test::TRunResult run = test::RunProgram(Cli.Path(), {"--yes", "clean"}, asAlice);
      if (swapper) swapper->Stop();
      EXPECT_LE(run.ExitCode, 1) << run.Out << run.Err;
      const TLogFiles log = LogFiles(Box.ReadFile("bin/tidro.LOG.TXT"));
      std::set<std::string> done, failed;
      for (const std::string& rel : log.Done)
        done.insert(Box.Path(rel));
      for (const std::string& rel : log.Failed)
        failed.insert(Box.Path(rel));
      refused += int(failed.size());

      // Her trash folders: the home trash, and one at the drive's top only when it is a real
      // folder of hers that nobody else can enter.
      std::map<std::string, std::string> trashed =
          TrashEntries(Box.Path("home/.local/share/Trash"), "/");
      for (const std::string& candidate : {trash, top + "/.Trash/" + uid}) {
        struct stat st;
        if (lstat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (st.st_uid != alice.Uid || (st.st_mode & 077) != 0) continue;
        for (const auto& [path, at] : TrashEntries(candidate, top))
          EXPECT_TRUE(trashed.emplace(path, at).second) << "trashed twice: " << path;
      }
      for (const auto& [path, at] : trashed)
        EXPECT_TRUE(selected.count(path)) << "trashed, never selected: " << path << " at " << at;

      for (const auto& [host, content] : selected) {
        std::vector<std::string> places;
        bool regular;
        struct stat st;
        if (lstat(host.c_str(), &st) == 0) places.push_back(host);
        const auto t = trashed.find(host);
        if (t != trashed.end()) places.push_back(t->second);
        const std::string held = holding + host.substr(top.size());
        if (lstat(held.c_str(), &st) == 0 && S_ISREG(st.st_mode)) places.push_back(held);
        EXPECT_LE(places.size(), 1u) << "in two places: " << host;
        if (places.empty()) {
          EXPECT_EQ(method, 2) << "lost: " << host;
          EXPECT_TRUE(done.count(host)) << "deleted without a log line: " << host;
          continue;
        }
        const std::string at = places[0];
        std::ifstream in(at);
        std::stringstream text;
        text << in.rdbuf();
        (void)regular;
        EXPECT_EQ(text.str(), content) << at;
        EXPECT_EQ(done.count(host), at == host ? 0u : 1u)
            << "the log and the disk differ: " << host;
        if (at == host) continue;
        // Wherever it went, the attacker reads it only where he could before.
        if (privateFiles.count(host)) {
          EXPECT_FALSE(UserCanRead(bob, at)) << "readable by the other user: " << at;
        }
        EXPECT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, alice.Uid) << at;
        // Every folder above a held file is hers or root's, a real folder open to nobody else
        // for writing.
        if (at == held) {
          for (std::string f = held.substr(0, held.rfind('/')); f.size() >= holding.size();
               f = f.substr(0, f.rfind('/'))) {
            ASSERT_EQ(lstat(f.c_str(), &st), 0) << f;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << f;
            EXPECT_TRUE(st.st_uid == alice.Uid || st.st_uid == 0) << f;
            EXPECT_EQ(st.st_mode & 022, 0u) << f;
          }
        }
      }
      // Nothing of hers in his folder, by whatever name.
      for (const auto& [rel, desc] : test::SnapshotTree(trap))
        EXPECT_EQ(desc.find(" uid " + uid + " "), std::string::npos)
            << "in the other user's folder: " << rel;
      for (const std::string& host : failed)
        EXPECT_TRUE(selected.count(host)) << "failed, never selected: " << host;
      unlink(Box.Path("bin/tidro.LOG.TXT").c_str());
      test::RemoveTree(Box.Path("home/.local/share/Trash"));
      ++rounds;
      if (HasFailure()) return;
    }
  }
  std::cout << rounds << " rounds, " << swaps << " with links swapped in during the run, "
            << refused << " files refused\n";
}

// ---- Files that change, are re-saved and held open while runs go; stops; forged journals --

// A program that holds files open (by a descriptor, or only by a mapping) until stopped:
// as the other user where there is one, so that nothing of the run's own user shows it.
class THolder {
 public:
  THolder(const std::vector<std::string>& open, const std::vector<std::string>& mapped,
          const test::TLocalUser* as) {
    int ready[2];
    if (pipe(ready) != 0) return;
    Pid_ = fork();
    if (Pid_ != 0) {
      close(ready[1]);
      char c;
      (void)!read(ready[0], &c, 1);
      close(ready[0]);
      return;
    }
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->Gid) != 0 || setuid(as->Uid) != 0))
      _exit(1);
    for (const std::string& path : open)
      (void)open_(path);
    for (const std::string& path : mapped) {
      const int fd = open_(path);
      if (fd >= 0 && mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED) close(fd);
    }
    (void)!write(ready[1], "x", 1);
    for (;;)
      pause();
  }
  ~THolder() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }

 private:
  static int open_(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
  pid_t Pid_ = -1;
};

// Rounds of a clean-up of small files ("less than 1 KB") and old files ("older than 1
// month") with each method, while another program grows small files, writes to old ones,
// re-saves old ones (a new file renamed over) and holds some of both open; some runs are
// stopped with SIGTERM or SIGHUP at a random point, and a forged journal lies where the
// journals of killed runs are. Afterwards every file the other program changed or held is in
// place, the stopped runs ended as a stop does, nothing the journal named was touched, and
// every other file is in one place or logged as deleted.
TEST_F(Soak, FilesChangeAndAreHeldOpenWhileRunsGoAndStop) {
  std::mt19937_64 rng(SoakSeed() + 4);
  const test::TLocalUser* other = test::LocalUser(1);
  const int64_t twoYearsAgo = int64_t(time(nullptr)) - 2 * 366 * 86400;
  int rounds = 0, stopped = 0, changed = 0;
  for (int method = 0; method < 3; ++method) {
    for (int stop = 0; stop < 3; ++stop) {  // none, SIGTERM, SIGHUP
      SCOPED_TRACE("method " + std::to_string(method) + ", stop " + std::to_string(stop));
      TJunkList rows;
      rows.push_back(TJunkFileObj::CreateFull("Small", true, method, {{"C:\\w", 0}}, {"*.sml"}, {},
                                              false, 0, 0, 0, false, 0, 0, 0, true, ckBelow, 1, 0,
                                              suKB));
      rows.push_back(TJunkFileObj::CreateFull("Old", true, method, {{"C:\\w", 0}}, {"*.old"}, {},
                                              false, 0, 0, 0, true, ckBelow, as1Month, 0, false, 0,
                                              0, 0, suBytes));
      Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
      std::map<std::string, std::string> files;  // sandbox path -> content
      for (int i = 0; i < 300; ++i) {
        const std::string sml = "c/w/" + std::to_string(i % 6) + "/s" + std::to_string(i) + ".sml";
        const std::string old = "c/w/" + std::to_string(i % 6) + "/o" + std::to_string(i) + ".old";
        files[sml] = "small" + std::to_string(i);
        files[old] = "old file " + std::to_string(i);
        Box.WriteFile(sml, files[sml]);
        test::SetFileTimes(Box.WriteFile(old, files[old]), twoYearsAgo);
      }
      Box.WriteFile("outside/precious.txt", "precious");
      // A journal nobody holds that names a file outside every selection, as a killed run's
      // own would name one of its claims.
      Box.WriteFile("home/.local/state/tidro/tidro.claims/forged.journal",
                    "T " + Box.Path("outside") + " precious.txt\nI " +
                        Box.Path("outside/precious.txt") + " " + Box.Path("outside/none") + "\nC " +
                        Box.Path("outside") + " precious.txt kept.txt 1 1 0 0\n");
      chmod(Box.Path("home/.local/state/tidro/tidro.claims").c_str(), 0700);

      // What the other program does, each file once.
      std::vector<std::string> names;
      for (const auto& [rel, content] : files)
        names.push_back(rel);
      std::shuffle(names.begin(), names.end(), rng);
      std::vector<std::string> held, mapped, grow, write, resave;
      for (size_t i = 0; i < 90; ++i) {
        const std::string& rel = names[i];
        const bool small = rel.back() == 'l';
        (i < 15 ? held : i < 25 ? mapped : small ? grow : i < 60 ? write : resave).push_back(rel);
      }
      std::vector<std::string> heldHost, mappedHost;
      for (const auto& rel : held)
        heldHost.push_back(Box.Path(rel));
      for (const auto& rel : mapped)
        mappedHost.push_back(Box.Path(rel));
      if (other) {
        for (const auto& rel : held)
          chmod(Box.Path(rel).c_str(), 0644);
        chmod(Box.Root().c_str(), 0755);
      }
      THolder holder(heldHost, mappedHost, other);
      std::set<std::string> changedHere;  // changed in place by the other program
      std::map<std::string, std::string> resaved;
      std::atomic<bool> quit{false};
      // The writer's choices come from a generator of its own: the main thread draws the
      // moment of the stop from `rng` meanwhile.
      std::mt19937_64 writerRng(rng());
      std::thread writer([&] {
        std::vector<std::string> plan = grow;
        plan.insert(plan.end(), write.begin(), write.end());
        plan.insert(plan.end(), resave.begin(), resave.end());
        std::shuffle(plan.begin(), plan.end(), writerRng);
        for (const std::string& rel : plan) {
          if (quit) return;
          const std::string host = Box.Path(rel);
          if (std::find(resave.begin(), resave.end(), rel) != resave.end()) {
            // The new file takes the old one's place in one step, as an editor's save does;
            // when the run took the old one first there is nothing to re-save.
            const std::string temp = host + ".new~";
            const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) continue;
            (void)!::write(fd, "re-saved", 8);
            close(fd);
            if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, host.c_str(), RENAME_EXCHANGE) == 0)
              resaved[rel] = "re-saved";
            unlink(temp.c_str());
          } else {
            const int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
            if (fd < 0) continue;  // already taken
            const std::string more = rel.back() == 'l' ? std::string(5000, 'x') : "!";
            if (::write(fd, more.data(), more.size()) == ssize_t(more.size()))
              changedHere.insert(rel);
            close(fd);
          }
          SleepMs(1);
        }
      });
      auto run = Cli.Start({"--yes", "clean"});
      if (stop) {
        SleepMs(Uniform(rng, 5, 200));
        // The signal goes to the run as systemd, shutdown or a terminal that closes send it.
        run->Signal(stop == 1 ? SIGTERM : SIGHUP);
      }
      const test::TRunResult r = run->Wait();
      quit = true;
      writer.join();
      changed += int(changedHere.size() + resaved.size());
      const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
      const bool wasStopped = log.find(kHaltedLine) != std::string::npos;
      if (stop && r.ExitCode == 128 + (stop == 1 ? SIGTERM : SIGHUP)) {
        // A signal that comes before the program has begun its run (a slow start, under a
        // sanitizer say) ends it as any program: nothing was run, so no log was begun.
        EXPECT_EQ(log, "") << "ended by the signal after the run began";
      } else if (stop && r.ExitCode != 1 && r.ExitCode != 0) {
        EXPECT_EQ(r.ExitCode, 4) << r.Out << r.Err;
        EXPECT_TRUE(wasStopped) << log;
      } else {
        EXPECT_LE(r.ExitCode, 1) << r.Out << r.Err;
      }
      stopped += wasStopped;
      // A run stopped before it began has no log; every log that began has its trailer.
      if (!log.empty()) {
        EXPECT_NE(log.find("Tidro finished at "), std::string::npos) << "no trailer: " << log;
      }
      const TLogFiles logged = LogFiles(log);
      const std::set<std::string> done(logged.Done.begin(), logged.Done.end());

      const TTreeSnapshot after = SnapshotSandbox(Box);
      for (const auto& [rel, desc] : after)
        EXPECT_EQ(rel.find(".claim"), std::string::npos) << "left under a private name: " << rel;
      bool found;
      EXPECT_EQ(ContentOf(after, "outside/precious.txt", found), "precious")
          << "a forged journal reached a file";
      const std::map<std::string, std::string> trashed =
          TrashedFiles(Box, "home/.local/share/Trash", after);
      for (const auto& [rel, content] : files) {
        const std::string here = ContentOf(after, rel, found);
        const bool inPlace = found;
        const bool kept = std::find(held.begin(), held.end(), rel) != held.end() ||
                          std::find(mapped.begin(), mapped.end(), rel) != mapped.end() ||
                          changedHere.count(rel) || resaved.count(rel);
        if (kept) {
          if (resaved.count(rel)) {
            EXPECT_EQ(here, "re-saved") << rel;
          }
          EXPECT_TRUE(inPlace) << "taken although the other program "
                               << (resaved.count(rel)       ? "re-saved"
                                   : changedHere.count(rel) ? "changed"
                                                            : "held")
                               << " it: " << rel;
          EXPECT_EQ(done.count(rel), 0u) << "logged as removed, yet kept: " << rel;
          continue;
        }
        std::vector<std::string> places;
        if (inPlace) places.push_back(here);
        const std::string heldAt = std::string(kHeld) + rel.substr(2);
        const std::string inHolding = ContentOf(after, heldAt, found);
        if (found) places.push_back(inHolding);
        if (trashed.count(rel)) places.push_back(trashed.at(rel));
        EXPECT_LE(places.size(), 1u) << "in two places: " << rel;
        if (places.empty()) {
          EXPECT_EQ(method, 2) << "lost: " << rel;
        } else {
          EXPECT_EQ(places[0], content) << rel;
        }
        EXPECT_EQ(done.count(rel), inPlace ? 0u : 1u) << "the log and the disk differ: " << rel;
      }
      test::RemoveTree(Box.Path("c"));
      test::RemoveTree(Box.Path("home/.local/share/Trash"));
      unlink(Box.Path("bin/tidro.LOG.TXT").c_str());
      ++rounds;
      if (HasFailure()) return;
    }
  }
  std::cout << rounds << " rounds, " << stopped << " stopped by a signal, " << changed
            << " files changed or re-saved during runs\n";
}

// The names of the temporaries a save of `target` leaves in its folder.
std::vector<std::string> Temporaries(const std::string& folder, const std::string& target) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != target && IsPrefix(target, name)) out.push_back(name);
  }
  return out;
}

TEST_F(Soak, AListSaveKilledAtAnyPointLeavesTheOldListOrTheNewOne) {
  std::mt19937_64 rng(SoakSeed() + 1);
  // Two lists big enough that writing one takes a while; each save replaces the one on
  // disk with the other.
  std::string lists[2];
  for (int l = 0; l < 2; ++l) {
    TJunkList rows;
    for (int i = 0; i < 2000; ++i)
      rows.push_back(TJunkFileObj::CreateFromTexts(
          "Type " + std::to_string(l) + "-" + std::to_string(i), i % 2 == 0, l,
          "C:\\s\\" + std::to_string(i), "*.tmp\r\n*.bak", "", 0));
    lists[l] = WriteJunkList(rows);
    Box.WriteFile("lists/" + std::to_string(l) + ".DAT", lists[l]);
  }
  Box.WriteFile("out/tidro.DAT", lists[0]);
  const std::string target = Box.Path("out/tidro.DAT");

  // How long an uninterrupted save takes; the kills fall anywhere in that span.
  auto save = [&](int l) {
    return Cli.Start(
        {"--list=" + Box.Path("lists/" + std::to_string(l) + ".DAT"), "export", target});
  };
  const auto start = Clock::now();
  ASSERT_EQ(save(1)->Wait().ExitCode, 0);
  const int saveMs = std::max<int>(
      1, int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
  ASSERT_EQ(Box.ReadFile("out/tidro.DAT"), lists[1]);

  int onDisk = 1, killedMidway = 0;
  for (int i = 0; i < 60; ++i) {
    const int next = 1 - onDisk;
    auto program = save(next);
    const int delayUs = Uniform(rng, 0, saveMs * 1200);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    program->Kill();
    const test::TRunResult r = program->Wait();
    const std::string now = Box.ReadFile("out/tidro.DAT");
    ASSERT_TRUE(now == lists[onDisk] || now == lists[next])
        << "save " << i << " killed after " << delayUs << " us left " << now.size() << " bytes";
    if (r.ExitCode == 128 + SIGKILL) ++killedMidway;
    if (now == lists[next]) onDisk = next;
    // An interrupted save leaves at most its own temporary, which the next save removes.
    EXPECT_LE(Temporaries(Box.Path("out"), "tidro.DAT").size(), 1u) << "save " << i;
  }
  ASSERT_EQ(save(0)->Wait().ExitCode, 0);
  EXPECT_EQ(Box.ReadFile("out/tidro.DAT"), lists[0]);
  EXPECT_EQ(Temporaries(Box.Path("out"), "tidro.DAT"), std::vector<std::string>{});
  std::cout << killedMidway << " of 60 saves killed before they ended\n";
}

}  // namespace
}  // namespace tidro
