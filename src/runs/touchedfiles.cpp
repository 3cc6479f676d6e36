/*
 * Keeps a set of device and file number pairs, one hash table per device. Insert finds or makes
 * the device's entry, grows its table before it gets too full, and lets Place probe for the
 * number; Contains walks the same probe path and changes nothing. File number 0 bypasses the
 * table.
 */
#include "runs/touchedfiles.h"

namespace tidro {

size_t TTouchedFiles::Home(uint64_t Inode, size_t Slots) {
  // File numbers often come in runs: mixed, so that a run does not fill one stretch.
  uint64_t h = Inode;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  // The mask works as a remainder only because table sizes are powers of two (16, then doubled).
  return size_t(h & (Slots - 1));
}

bool TTouchedFiles::Place(TDevice& Dev, uint64_t Inode) {
  const size_t mask = Dev.Slots.size() - 1;
  // Ends only because Insert keeps a quarter of the slots empty.
  for (size_t i = Home(Inode, Dev.Slots.size());; i = (i + 1) & mask) {
    if (Dev.Slots[i] == Inode) return false;
    if (Dev.Slots[i] == 0) {
      Dev.Slots[i] = Inode;
      ++Dev.Used;
      return true;
    }
  }
}

const TTouchedFiles::TDevice* TTouchedFiles::Find(uint64_t Device) const {
  for (const TDevice& d : Devices_)
    if (d.Device == Device) return &d;
  return nullptr;
}

bool TTouchedFiles::Insert(uint64_t Device, uint64_t Inode) {
  TDevice* dev = nullptr;
  for (TDevice& d : Devices_)
    if (d.Device == Device) dev = &d;
  if (!dev) {
    Devices_.emplace_back();
    dev = &Devices_.back();
    dev->Device = Device;
  }
  if (Inode == 0) {
    if (dev->HasZero) return false;
    dev->HasZero = true;
    ++Count_;
    return true;
  }
  // With 16 slots, 12 numbers fit (48 > 48 is false); the next call doubles the table, even for a
  // duplicate.
  if ((dev->Used + 1) * 4 > dev->Slots.size() * 3) {
    std::vector<uint64_t> old(dev->Slots.empty() ? 16 : dev->Slots.size() * 2);
    old.swap(dev->Slots);
    dev->Used = 0;
    for (uint64_t inode : old)
      if (inode != 0) Place(*dev, inode);
  }
  if (!Place(*dev, Inode)) return false;
  ++Count_;
  return true;
}

bool TTouchedFiles::Contains(uint64_t Device, uint64_t Inode) const {
  const TDevice* dev = Find(Device);
  if (!dev) return false;
  if (Inode == 0) return dev->HasZero;
  // A device that has seen only file number 0 has no slots to probe.
  if (dev->Slots.empty()) return false;
  const size_t mask = dev->Slots.size() - 1;
  for (size_t i = Home(Inode, dev->Slots.size());; i = (i + 1) & mask) {
    if (dev->Slots[i] == Inode) return true;
    if (dev->Slots[i] == 0) return false;
  }
}

}  // namespace tidro
