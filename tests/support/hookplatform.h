// A platform double for the run tests: passes every call on to an inner platform (the fake)
// and lets a test watch or replace a few of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tidro::test {

// A folder read that calls the hook before each subfolder read through it, so that a test
// sees every folder the walk reads, however it opens them.
class THookListing : public IFolderListing {
 public:
  // Takes over the inner listing but keeps only a reference to the hook, so that function object
  // must outlive this listing and those opened from it.
  THookListing(std::unique_ptr<IFolderListing> Inner, std::string Folder,
               const std::function<void(const std::string&)>& Hook)
      : Inner_(std::move(Inner)), Folder_(std::move(Folder)), Hook_(Hook) {}
  size_t Count() const override { return Inner_->Count(); }
  const std::string& Name(size_t i) const override { return Inner_->Name(i); }
  bool MayBeDirectory(size_t i) const override { return Inner_->MayBeDirectory(i); }
  bool Stat(size_t i, TFindData& out) override { return Inner_->Stat(i, out); }
  TFileIdentity FolderIdentity() const override { return Inner_->FolderIdentity(); }
  bool IsFileSystemTop() const override { return Inner_->IsFileSystemTop(); }
  bool OpensSubfolders() const override { return Inner_->OpensSubfolders(); }
  // The hook runs before the folder is opened, and so also for one that then fails to open. It
  // gets the full path, built from the stored folder and the entry's name: folder C:\Temp and
  // entry a give C:\Temp\a.
  std::unique_ptr<IFolderListing> ListSubfolder(size_t i) override {
    const std::string folder = Folder_ + "\\" + Inner_->Name(i);
    if (Hook_) Hook_(folder);
    auto inner = Inner_->ListSubfolder(i);
    // A failed open stays null, so the caller can see it; a wrapper around null would crash at its
    // first forwarded call.
    if (!inner) return nullptr;
    // Wrapping the result again, with its own full path, keeps the hook working at every depth.
    return std::make_unique<THookListing>(std::move(inner), folder, Hook_);
  }

 private:
  std::unique_ptr<IFolderListing> Inner_;
  std::string Folder_;
  // For listings made by THookPlatform this refers to its OnListFolder, so replacing that function
  // also changes what listings already open will call.
  const std::function<void(const std::string&)>& Hook_;
};

// The inner platform is held by reference and must live longer than this object. An interface
// method with a default body has to be overridden here too, or the default would run and the inner
// platform would not be asked. The hooks are read without a lock, so set them before other threads
// use the object.
class THookPlatform : public IPlatform {
 public:
  explicit THookPlatform(IPlatform& Inner) : Inner_(Inner) {}

  // Replaces the trash batch when set; batches are recorded (as paths) either way.
  std::function<std::vector<int>(const std::vector<TTrashItem>&)> TrashHook;
  // Called (on the calling thread) before the call is passed on.
  std::function<void(const std::string&)> OnFileExists, OnDeleteFile, OnListFolder, OnShortPathName;

  // Replaces the making of scratch files when set.
  std::function<std::unique_ptr<IScratchFile>(const std::string&, int&)> ScratchHook;

  // When set, the registry is this map of binary values (any key), not the inner one.
  bool FakeRegistry = false;
  // Looked up by value name alone, so the same name under two keys or roots is one value.
  std::map<std::string, std::string> RegValues;

  // Returns a copy made under the lock, so a test can keep and read it while another thread adds a
  // batch.
  std::vector<std::vector<std::string>> TrashBatches() {
    std::lock_guard<std::mutex> lock(Mutex_);
    return TrashBatches_;
  }

  uint32_t LogicalDrives() override { return Inner_.LogicalDrives(); }
  TDriveType DriveType(char l) override { return Inner_.DriveType(l); }
  std::string QueryDosDevice(char l, int& e) override { return Inner_.QueryDosDevice(l, e); }
  std::optional<uint32_t> VolumeSerial(char l) override { return Inner_.VolumeSerial(l); }
  std::optional<uint64_t> DriveTotalSize(char l) override { return Inner_.DriveTotalSize(l); }
  bool IsNTPlatform() override { return Inner_.IsNTPlatform(); }
  std::optional<std::string> ToHostPath(const std::string& p) override {
    return Inner_.ToHostPath(p);
  }
  std::optional<std::string> ToDrivePath(const std::string& p) override {
    return Inner_.ToDrivePath(p);
  }
  std::unique_ptr<IFolderListing> ListFolder(const std::string& f) override {
    // Called before the read, so the hook can still change what the inner platform will list.
    if (OnListFolder) OnListFolder(f);
    auto inner = Inner_.ListFolder(f);
    if (!inner) return nullptr;
    // The listing refers to OnListFolder itself, so this platform must outlive it. That is how the
    // hook also sees subfolders that are opened through the listing and do not come through this
    // method.
    return std::make_unique<THookListing>(std::move(inner), f, OnListFolder);
  }
  std::optional<TFindData> FindFile(const std::string& p) override { return Inner_.FindFile(p); }
  int DeleteFile(const std::string& p, const TFileIdentity& id = {}) override {
    // Runs before the removal, so a hook can still change the file or the inner platform at the
    // last moment.
    if (OnDeleteFile) OnDeleteFile(p);
    return Inner_.DeleteFile(p, id);
  }
  // C++ takes default arguments from the static type used in the call, so these apply to calls
  // made through THookPlatform itself.
  int MoveFile(const std::string& f, const std::string& t, const TFileIdentity& id = {},
               bool replace = false) override {
    return Inner_.MoveFile(f, t, id, replace);
  }
  int SetFileAttributes(const std::string& p, uint32_t a) override {
    return Inner_.SetFileAttributes(p, a);
  }
  int ForceDirectories(const std::string& f) override { return Inner_.ForceDirectories(f); }
  int RemoveEmptyFolder(const std::string& f) override { return Inner_.RemoveEmptyFolder(f); }
  bool FileExists(const std::string& p) override {
    if (OnFileExists) OnFileExists(p);
    return Inner_.FileExists(p);
  }
  bool SameEntry(const std::string& a, const std::string& b) override {
    return Inner_.SameEntry(a, b);
  }
  std::optional<std::string> GetShortPathName(const std::string& p) override {
    if (OnShortPathName) OnShortPathName(p);
    return Inner_.GetShortPathName(p);
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& items) override {
    {
      // The lock covers the recording only, and its scope ends before the hook or the inner
      // platform is called. Held any longer, a hook that calls TrashBatches would lock the same
      // non-recursive mutex twice and could hang.
      std::lock_guard<std::mutex> lock(Mutex_);
      // The batch is added first and filled afterwards, so a call without items is recorded too,
      // as an empty batch.
      TrashBatches_.emplace_back();
      for (const auto& item : items)
        TrashBatches_.back().push_back(item.Path);
    }
    // With a hook nothing is passed on, and the codes it returns go to the caller as they are.
    return TrashHook ? TrashHook(items) : Inner_.TrashFiles(items);
  }
  std::string SysErrorMessage(int c) override { return Inner_.SysErrorMessage(c); }
  std::optional<std::string> TempPath() override { return Inner_.TempPath(); }
  std::optional<std::string> InternetCachePath() override { return Inner_.InternetCachePath(); }
  std::optional<std::string> HomeTrashFolder() override { return Inner_.HomeTrashFolder(); }
  std::optional<TFileIdentity> HostIdentity(const std::string& p) override {
    return Inner_.HostIdentity(p);
  }
  std::optional<TFileIdentity> HomeTrashIdentity() override { return Inner_.HomeTrashIdentity(); }
  void BeginRemovals() override { Inner_.BeginRemovals(); }
  void EndRemovals() override { Inner_.EndRemovals(); }
  std::optional<std::string> WindowsPath() override { return Inner_.WindowsPath(); }
  std::optional<std::string> ThumbnailCachePath() override { return Inner_.ThumbnailCachePath(); }
  std::string ExePath() override { return Inner_.ExePath(); }
  bool HostFileExists(const std::string& p) override { return Inner_.HostFileExists(p); }
  std::string ReadHostFile(const std::string& p) override { return Inner_.ReadHostFile(p); }
  void WriteHostFileAtomic(const std::string& p, const std::string& b) override {
    Inner_.WriteHostFileAtomic(p, b);
  }
  int DeleteHostFile(const std::string& p) override { return Inner_.DeleteHostFile(p); }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string& p, bool a) override {
    return Inner_.OpenOutFile(p, a);
  }
  std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& f, int& e) override {
    // The hook receives e by reference and has to report a failure through it, because the inner
    // platform is not called.
    if (ScratchHook) return ScratchHook(f, e);
    return Inner_.CreateScratchFile(f, e);
  }
  std::string ReadVersionBlock(const std::string& p) override { return Inner_.ReadVersionBlock(p); }
  bool HostEntryExists(const std::string& p) override { return Inner_.HostEntryExists(p); }
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& p, int& e) override {
    return Inner_.TryLockHostFile(p, e);
  }
  bool RegKeyExists(TRegRoot r, const std::string& k) override {
    // With the fake registry the root and key are ignored: any key exists once the map holds a
    // value, and none does while it is empty.
    return FakeRegistry ? !RegValues.empty() : Inner_.RegKeyExists(r, k);
  }
  void RegCreateKey(TRegRoot r, const std::string& k) override { Inner_.RegCreateKey(r, k); }
  void RegDeleteKey(TRegRoot r, const std::string& k) override { Inner_.RegDeleteKey(r, k); }
  bool RegValueExists(TRegRoot r, const std::string& k, const std::string& n) override {
    return FakeRegistry ? RegValues.count(n) > 0 : Inner_.RegValueExists(r, k, n);
  }
  std::optional<std::string> RegReadBinary(TRegRoot r, const std::string& k, const std::string& n,
                                           size_t m) override {
    if (!FakeRegistry) return Inner_.RegReadBinary(r, k, n, m);
    auto it = RegValues.find(n);
    // A name the map lacks reads as no value, in agreement with RegValueExists.
    if (it == RegValues.end()) return std::nullopt;
    return it->second;
  }
  void RegWriteBinary(TRegRoot r, const std::string& k, const std::string& n,
                      const std::string& b) override {
    Inner_.RegWriteBinary(r, k, n, b);
  }
  std::optional<TCivilTime> FileTimeToLocal(uint64_t t) override {
    return Inner_.FileTimeToLocal(t);
  }
  TCivilTime Now() override { return Inner_.Now(); }
  TLocaleInfo Locale() override { return Inner_.Locale(); }
  int ShellOpen(const std::string& p) override { return Inner_.ShellOpen(p); }
  int OpenHelpTopic(const std::string& p, const std::string& a) override {
    return Inner_.OpenHelpTopic(p, a);
  }
  void LowerThreadPriority() override { Inner_.LowerThreadPriority(); }

 private:
  IPlatform& Inner_;
  // Guards TrashBatches_ and nothing else.
  std::mutex Mutex_;
  std::vector<std::vector<std::string>> TrashBatches_;
};

}  // namespace tidro::test
