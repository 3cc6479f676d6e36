// tidro-fuzz-seeds: writes the seed corpora of the fuzz targets from the program's own
// writers. Usage: tidro-fuzz-seeds CORPUS_FOLDER (its subfolders must exist).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "junktypes/defaults.h"
#include "junktypes/listfile.h"
#include "platform/fake/fakeplatform.h"
#include "platform/posix/regstore.h"
#include "program/inifile.h"
#include "program/versioninfo.h"
#include "util/datetime.h"
#include "util/memstream.h"

using namespace tidro;
namespace fs = std::filesystem;

namespace {

// main sets this once from the command line before any seed is written; Save joins it with the
// target's subfolder and the file name.
fs::path Corpus;

// One check after the write is enough to notice a failed open too, for instance when the target's
// subfolder does not exist: such a stream is already in a failed state. The exception reaches
// main, which removes the temporary folder and returns 1.
void Save(const std::string& target, const std::string& name, const std::string& bytes) {
  std::ofstream out(Corpus / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (Corpus / target / name).string());
}

// A file that cannot be opened reads as an empty string, because the iterator is at its end from
// the start.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ListFiles(IPlatform& platform) {
  TJunkList defaults;
  AddDefaultTypes(platform, defaults, false);
  Save("listfile", "defaults.dat", WriteJunkList(defaults));

  // Two types chosen as opposites: the first has folders, patterns and limits filled in, the
  // second has empty lists and zeros. The long pattern has 304 characters, more than a one-byte
  // length can count; -70000 does not fit 16 bits, and 2000000000 still fits a signed 32-bit
  // integer.
  TJunkList varied;
  varied.push_back(TJunkFileObj::CreateFull(
      "Backups \xC3\xA9t\xC3\xA9", true, cmHoldingFolder,
      {{"C:\\Users\\x\\Documents", smFolderOnly}, {"D:\\Work", smSubfoldersOnly}},
      {"*.bak", "*.~*", std::string(300, 'a') + ".tmp"}, {"keep*.bak"}, true, ckBetween,
      EncodeDate(2001, 2, 3), EncodeDate(2024, 12, 31), true, ckNotBetween, as1Week, as1Year, true,
      ckAbove, -70000, 2000000000, suMB));
  varied.push_back(TJunkFileObj::CreateFull("Old logs", false, cmDelete, {}, {"*.log"}, {}, false,
                                            ckExactly, 0.0, 0.0, true, ckBelow, as3Months, 0, false,
                                            ckExactly, 0, 0, suBytes));
  Save("listfile", "varied.dat", WriteJunkList(varied));

  // The forms other writers use: UTF-16 text, whole-day dates, 16- and 32-bit integers.
  TMemoryStream s;
  // Each value is one type byte followed by its data; these two helpers write the forms by hand
  // where the program's own writers are not used.
  auto tag = [&](unsigned char t) { s.Write(&t, 1); };
  // Writes the n low bytes of v, lowest first: le(40000, 8) gives 40 9C and six zero bytes.
  auto le = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const unsigned char b = static_cast<unsigned char>(v >> (8 * i));
      s.Write(&b, 1);
    }
  };
  // The length counts UTF-16 units, so 3 stands before 6 bytes. The explicit size 6 is needed
  // because a plain literal would end at its first zero byte.
  tag(vaWString), le(3, 4), s.Write(std::string("T\0m\0p\0", 6));
  tag(vaTrue), tag(vaInt16), le(2, 2), tag(vaInt32), le(1, 4);
  // Here the length counts bytes: C, colon, backslash, T, E9 and m make 6. The escape ends before
  // the m only because m is no hexadecimal digit.
  tag(vaLString), le(6, 4), s.Write("C:\\T\xE9m"), WriteListInteger(s, 0);
  WriteListInteger(s, 1), WriteListString(s, "*.tmp"), WriteListInteger(s, 0);
  tag(vaFalse), WriteListInteger(s, 0), tag(vaInt64), le(40000, 8), WriteListDate(s, 0.5);
  tag(vaFalse), WriteListInteger(s, 0), WriteListInteger(s, 0), WriteListInteger(s, 0);
  tag(vaFalse), WriteListInteger(s, 0), WriteListInteger(s, 0), WriteListInteger(s, 0),
      WriteListInteger(s, 0);
  Save("listfile", "otherforms.dat", s.Bytes());
}

// The first seed is what TIniFile puts on disk, read back while the object still lives, so its
// writes must have reached the file by then. The second is typed out to hold a byte order mark, a
// comment, spaces round the equals sign, quoted and hexadecimal numbers, and the section Main
// again in another case.
void IniFiles(IPlatform& platform, const fs::path& temp) {
  const std::string path = (temp / "tidro.INI").string();
  TIniFile ini(platform, path);
  ini.WriteInteger("Main", "Left", 120);
  ini.WriteInteger("Main", "Top", -8);
  ini.WriteInteger("Main", "State", 2);
  ini.WriteString("Wizard", "Caption", "a \"quoted\" text");
  ini.WriteInteger("Picker", "Width", 640);
  Save("inifile", "written.ini", ReadAll(path));
  Save("inifile", "by-hand.ini",
       "\xEF\xBB\xBF; settings\n[Main]\nLeft = 0x10\nTop='$FF'\n\n[Other]\nx=\"y\"\n[main]\n"
       "Left=3\n");
}

void RegFiles(const fs::path& temp) {
  TRegStore store((temp / "registry").string());
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket";
  // The block states its own length, 68, in its first byte; apart from the 10 at offset 4 the rest
  // stays zero.
  std::string purge(68, '\0');
  purge[0] = 68;
  purge[4] = 10;
  store.WriteBinary(TRegRoot::LocalMachine, key, "PurgeInfo", purge);
  store.WriteDword(TRegRoot::LocalMachine, key, "Percent", 10);
  store.WriteString(TRegRoot::LocalMachine, key + "\\C", "", "a \"quoted\" \\ text");
  // The explicit length 8 keeps the closing zero byte in the data: three letters, a line feed,
  // three letters and the zero. The value after it is stored without one.
  store.WriteValue(TRegRoot::LocalMachine, "SOFTWARE\\Tidro",
                   {"Lines", uint32_t(TRegType::String), std::string("one\ntwo\0", 8)});
  store.WriteValue(TRegRoot::LocalMachine, "SOFTWARE\\Tidro",
                   {"Path", uint32_t(TRegType::ExpandString), "%TEMP%\\x"});
  // A key without values. It is the one write under CurrentUser here, so user.reg holds nothing
  // else from this function.
  store.CreateKey(TRegRoot::CurrentUser, "Software\\Tidro\\Empty");
  Save("regstore", "machine.reg", ReadAll(store.FileOf(TRegRoot::LocalMachine)));
  Save("regstore", "user.reg", ReadAll(store.FileOf(TRegRoot::CurrentUser)));
}

// A block with all its parts: fixed numbers, one string for each name in VersionEntryNames, and a
// translation pair for US English (0x0409) with code page 1200 (0x04B0). The ELF seeds embed the
// same block.
std::string ProgramBlock() {
  const auto numbers = ParseVersionNumbers("0.1.0");
  TVersionBlockSpec spec;
  spec.Fixed = MakeFixedFileInfo(numbers, numbers, VS_FF_PRERELEASE);
  TVersionStringTable table;
  for (const char* name : VersionEntryNames)
    table.Strings.emplace_back(name, std::string("Tidro ") + name);
  spec.StringTables.push_back(table);
  spec.Translations = std::vector<std::pair<uint16_t, uint16_t>>{{0x0409, 0x04B0}};
  return BuildVersionBlock(spec);
}

// The second block gets neither fixed numbers nor translations, and two language tables that
// disagree on FileVersion (2.0 and 2.1).
void VersionBlocks() {
  Save("versioninfo", "program.bin", ProgramBlock());
  TVersionBlockSpec spec;
  TVersionStringTable german{0x0407, 0x04E4, {{"FileVersion", "2.0"}, {"CompanyName", "Fa"}}};
  TVersionStringTable english{0x0809, 0x04E4, {{"FileVersion", "2.1"}}};
  spec.StringTables = {german, english};
  Save("versioninfo", "no-fixed-info.bin", BuildVersionBlock(spec));
}

// A small relocatable ELF file: a null section, the version block and the section names.
std::string ElfFile(bool is64, const std::string& content) {
  // Section headers refer to names by offset in this table: .tidro_version starts at 1, and its 14
  // characters and zero byte put .shstrtab at 16. Renaming a section means correcting the size 26
  // and the offsets passed to section below.
  const std::string names = std::string("\0.tidro_version\0.shstrtab\0", 26);
  const size_t ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40;
  const size_t contentOff = ehsize, namesOff = contentOff + content.size();
  // Rounds up to a multiple of 8 for the section headers. With 100 bytes of content in a 64-bit
  // file the names end at 190, so the headers start at 192.
  const size_t shoff = (namesOff + names.size() + 7) & ~size_t(7);
  // Filled with zeros, so fields not set below are zero and header 0 is already the null section.
  std::string out(shoff + 3 * shentsize, '\0');
  auto put = [&](size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
      out[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::memcpy(out.data(),
              "\x7F"
              "ELF",
              4);
  out[4] = is64 ? 2 : 1;  // class
  out[5] = 1;             // little-endian
  out[6] = 1;             // version
  put(16, 1, 2);          // relocatable
  // The machine: 62 is x86-64, 3 is 32-bit x86.
  put(18, is64 ? 62 : 3, 2);
  put(20, 1, 4);
  put(is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4);
  const size_t at = is64 ? 0x34 : 0x28;  // e_ehsize, e_phentsize, e_phnum, e_shentsize...
  put(at, ehsize, 2);
  put(at + 6, shentsize, 2);
  // Three section headers, counting the null one; the next field says that header 2 holds the
  // names.
  put(at + 8, 3, 2);
  put(at + 10, 2, 2);
  content.copy(out.data() + contentOff, content.size());
  names.copy(out.data() + namesOff, names.size());
  // Fills one section header. Flags and address lie between type and offset and are 8 bytes each
  // in a 64-bit file, 4 in a 32-bit one, hence offset 24 or 16.
  auto section = [&](int index, uint32_t name, uint32_t type, uint64_t off, uint64_t size) {
    const size_t s = shoff + index * shentsize;
    put(s, name, 4);
    put(s + 4, type, 4);
    put(s + (is64 ? 24 : 16), off, is64 ? 8 : 4);
    put(s + (is64 ? 32 : 20), size, is64 ? 8 : 4);
  };
  section(1, 1, 1, contentOff, content.size());  // PROGBITS
  section(2, 16, 3, namesOff, names.size());     // STRTAB
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tidro-fuzz-seeds CORPUS_FOLDER\n";
    return 2;
  }
  Corpus = argv[1];
  // mkdtemp replaces the six X characters in place, so this must be a writable array.
  char name[] = "/tmp/tidro-fuzz-seeds-XXXXXX";
  if (!mkdtemp(name)) return 1;
  const fs::path temp = name;
  try {
    TFakePlatform platform;
    // Both drives lead to the same temporary folder. They are added before ListFiles hands the
    // platform to AddDefaultTypes.
    platform.AddDrive('C', TDriveType::Fixed, temp.string());
    platform.AddDrive('D', TDriveType::Fixed, temp.string());
    ListFiles(platform);
    IniFiles(platform, temp);
    RegFiles(temp);
    VersionBlocks();
    Save("elfsection", "elf64.o", ElfFile(true, ProgramBlock()));
    Save("elfsection", "elf32.o", ElfFile(false, ProgramBlock()));
  } catch (const std::exception& e) {
    std::cerr << "tidro-fuzz-seeds: " << e.what() << "\n";
    fs::remove_all(temp);
    return 1;
  }
  fs::remove_all(temp);
  return 0;
}
