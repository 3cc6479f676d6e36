#include "selection/packageprotection.h"

#include <algorithm>
#include <chrono>

namespace tidro {

std::string PackageSummaryFile(const std::string& RunFolder) {
  return RunFolder.empty() ? std::string() : RunFolder + "/tidro.package-names";
}

void TPackageProtection::SetStopping(std::function<bool()> Stopping) const {
  std::lock_guard<std::mutex> lock(Mutex_);
  Stopping_ = std::move(Stopping);
}

bool TPackageProtection::RunOnce(
    TOnce& Once, const std::function<bool(const std::function<bool()>&)>& Load) const {
  if (Once.Done.load(std::memory_order_acquire)) return true;
  std::unique_lock<std::mutex> lock(Mutex_);
  for (;;) {
    if (Once.Done.load(std::memory_order_relaxed)) return true;
    const std::function<bool()> stopping = Stopping_;
    if (!Once.Running) {
      Once.Running = true;
      lock.unlock();
      bool done = true;
      try {
        done = Load(stopping);
      } catch (...) {
        // What cannot be read protects nothing; the search goes on.
      }
      lock.lock();
      Once.Running = false;
      if (done) Once.Done.store(true, std::memory_order_release);
      Loaded_.notify_all();
      return done;
    }
    // Another thread loads. The thread that answers for the stop may be this one: it goes on
    // asking while it waits, so that the loading thread learns of a stop.
    Loaded_.wait_for(lock, std::chrono::milliseconds(5));
    if (Once.Done.load(std::memory_order_relaxed)) return true;
    if (stopping) {
      lock.unlock();
      const bool stop = stopping();
      lock.lock();
      if (stop) return false;
    }
  }
}

const TPackageFiles* TPackageProtection::Files(bool& Stopped) const {
  Stopped = !RunOnce(FilesOnce_, [this](const std::function<bool()>& Stopping) {
    auto files = Platform_.ReadPackageFiles(TPackageRead{Stopping, SummaryFile_});
    // A read that gave nothing because the search is stopping is no answer.
    if (!files && Stopping && Stopping()) return false;
    Files_ = std::move(files);
    return true;
  });
  return Stopped ? nullptr : Files_.get();
}

const TPackageFiles* TPackageProtection::Files() const {
  bool stopped = false;
  return Files(stopped);
}

bool TPackageProtection::MayBeListed(std::string_view Name) const {
  const bool known = RunOnce(NamesOnce_, [this](const std::function<bool()>& Stopping) {
    Names_ = Platform_.ReadPackageNames(TPackageRead{Stopping, SummaryFile_});
    return true;
  });
  return !known || !Names_ || Names_->MayHold(Name);
}

bool TPackageProtection::Covers(const TFileIdentity& Folder, std::string_view Name) const {
  if (!Folder.Known() || !MayBeListed(Name)) return false;
  bool stopped = false;
  const TPackageFiles* files = Files(stopped);
  // A stopped search takes nothing it has not judged.
  if (stopped) return true;
  if (!files || files->Folders.empty()) return false;
  const auto folder = std::lower_bound(
      files->Folders.begin(), files->Folders.end(), Folder, [](const auto& F, const auto& Id) {
        return F.Identity.Device != Id.Device ? F.Identity.Device < Id.Device
                                              : F.Identity.Inode < Id.Inode;
      });
  if (folder == files->Folders.end() || !folder->Identity.SameEntry(Folder)) return false;
  const auto first = files->Names.begin() + folder->First;
  const auto last = first + folder->Count;
  const auto nameAt = [files](uint32_t Offset) {
    return std::string_view(files->Text.data() + Offset);
  };
  const auto found = std::lower_bound(
      first, last, Name,
      [&](uint32_t Offset, std::string_view Wanted) { return nameAt(Offset) < Wanted; });
  return found != last && nameAt(*found) == Name;
}

bool TPackageProtection::Covers(const std::string& Folder, std::string_view Name) const {
  // Only a search that needs the files asks the folder's identity.
  if (!MayBeListed(Name)) return false;
  bool stopped = false;
  const TPackageFiles* files = Files(stopped);
  if (stopped) return true;
  if (!files || files->Folders.empty()) return false;
  const auto host = Platform_.ToHostPath(Folder.size() == 2 ? Folder + "\\" : Folder);
  if (!host) return false;
  const auto id = Platform_.HostIdentity(*host);
  return id && Covers(*id, Name);
}

}  // namespace tidro
