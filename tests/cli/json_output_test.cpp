// tidro-cli --json and --null: the documents parse, agree with the log of the same run, and
// give host paths beside the drive form; --null gives the exact bytes of each host path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using nlohmann::json;
using test::TCliUnderTest;
using test::TSandbox;

// Fixture for the JSON and NUL-separated output tests. The constructor saves a list of three types
// and a small tree under c/t. Each test then runs the program against them and compares the parsed
// document with fixed values, with the log that run wrote, or with the command's plain text. The
// expected sizes, counts and type positions in the tests all derive from the constructor, so a
// change there has to be carried into them.
class CliJson : public ::testing::Test {
 protected:
  // The order of the rows matters: ro.tmp matches both *.tmp and ro.*, so "Temp" meets it first
  // and "Read-only" second. That overlap yields the dupe in the test run and the second attempt in
  // the clean run. "Off" is disabled, so it appears in list and describe but not in a run.
  CliJson() {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 2, "C:\\t", "*.tmp", "", 0));
    rows.push_back(TJunkFileObj::CreateFromTexts("Read-only", true, 1, "C:\\t", "ro.*", "", 0));
    rows.push_back(TJunkFileObj::CreateFromTexts("Off", false, 0, "C:\\t", "*.off", "", 0));
    // Age and size limits are set on the objects after creation, and must be in place before
    // WriteJunkList turns the rows into the saved list.
    rows[2]->RestrictAge = true;
    rows[2]->AgeCompare = ckBelow;
    rows[2]->Age1 = as1Week;
    rows[1]->RestrictSize = true;
    rows[1]->SizeCompare = ckBetween;
    // With the unit KB the range is 1 to 5 KB, so the 2048 bytes of ro.tmp fall inside it.
    rows[1]->Size1 = 1;
    rows[1]->Size2 = 5;
    rows[1]->SizeUnits = suKB;
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
    Box.WriteFile("c/t/a.tmp", "aa");
    Box.WriteFile("c/t/b.tmp", "bbb");
    // This name holds a line break and a byte that is not valid UTF-8. A JSON string cannot carry
    // that byte, so the document needs an escaped form and the log needs one to stay at one line
    // per file.
    Box.WriteFile("c/t/new\nline\xff.tmp", "x");
    // Mode 0444 makes the delete type fail on this file. Unlinking normally depends on the
    // folder's permissions and not the file's, so the refusal the clean test expects comes from
    // the program.
    chmod(Box.WriteFile("c/t/ro.tmp", std::string(2048, 'r')).c_str(), 0444);
    Box.WriteFile("c/t/keep.txt", "keep");
  }
  // Runs before the members are destroyed, so Box can still give the path.
  ~CliJson() override { test::RemoveTree(Box.Path("c")); }

  // The file lines of the log between the header of type `name` and the next empty line or
  // rule.
  static std::string LogSection(const std::string& log, const std::string& name) {
    const size_t header = log.find("\"" + name + "\" files");
    EXPECT_NE(header, std::string::npos) << name;
    // The file lines start after the line of dashes that follows the header, so the search skips
    // to the end of that line.
    const size_t start = log.find("\r\n", log.find(std::string(60, '-'), header)) + 2;
    const size_t blank = log.find("\r\n\r\n", start);
    const size_t rule = log.find(std::string(60, '*'), start);
    // The position of the blank line is the CRLF that ends the last file line; adding 2 keeps that
    // CRLF, as LogLinesOf ends its lines with one too. A rule starts on a line of its own, so
    // nothing is added there. If neither is found, the section runs to the end of the log.
    const size_t end = blank < rule ? blank + 2 : rule;
    return log.substr(start, end - start);
  }
  // The log lines the files of one type of the document stand for.
  static std::string LogLinesOf(const json& type) {
    // Lines are built in document order, so comparing them with LogSection also checks that the
    // log and the document list the files in the same order. A failed file stands for two lines:
    // the path after ERR, then the reason.
    std::string lines;
    for (const auto& f : type["files"]) {
      const std::string path = f["path"];
      if (f["outcome"] == "dupe")
        lines += "\t(" + path + ") dupe\r\n";
      else if (f["outcome"] == "failed")
        lines += "ERR\t" + path + "\r\n\t* " + f["reason"].get<std::string>() + "\r\n";
      else
        lines += "\t" + path + "\r\n";
    }
    return lines;
  }
  // Drive path -> size, outcome and host path, for comparing without the walk's order.
  static std::set<std::string> FileFacts(const json& type) {
    // A set folds identical entries into one; the counters compared beside it in the test hold the
    // number of files.
    std::set<std::string> facts;
    for (const auto& f : type["files"])
      facts.insert(f["path"].get<std::string>() + " " + f["host_path"].get<std::string>() + " " +
                   std::to_string(f["size"].get<int64_t>()) + " " +
                   f["outcome"].get<std::string>());
    return facts;
  }

  // Box must stay declared before Cli, which is constructed from it.
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(CliJson, TestAndCleanDocumentsAgreeWithTheirLogs) {
  // The doubled backslashes make these literal escape texts, not control bytes. Both forms in the
  // document are escaped, so oddHost is a text to compare with and no file of that name exists.
  const std::string odd = "C:\\t\\new\\x0aline\\xff.tmp";
  const std::string oddHost = Box.Path("c/t/new\\x0aline\\xff.tmp");
  auto r = Cli.Run({"test", "--json"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  json doc = json::parse(r.Out);
  EXPECT_EQ(doc["command"], "test");
  EXPECT_EQ(doc["started"], true);
  EXPECT_EQ(doc["stopped"], false);
  EXPECT_EQ(doc["log"], Cli.ProgramFile(".TEST.TXT"));
  // Two and not three, as the disabled type is left out. The check is fatal because the lines
  // below index both entries.
  ASSERT_EQ(doc["types"].size(), 2u);
  const std::string testLog = Box.ReadFile("bin/tidro.TEST.TXT");
  for (const auto& type : doc["types"])
    EXPECT_EQ(LogLinesOf(type), LogSection(testLog, type["name"])) << type["name"];
  EXPECT_EQ(doc["types"][0]["index"], 1);
  EXPECT_EQ(doc["types"][0]["method_name"], "delete");
  EXPECT_EQ(FileFacts(doc["types"][0]),
            (std::set<std::string>{"C:\\t\\a.tmp " + Box.Path("c/t/a.tmp") + " 2 listed",
                                   "C:\\t\\b.tmp " + Box.Path("c/t/b.tmp") + " 3 listed",
                                   odd + " " + oddHost + " 1 listed",
                                   "C:\\t\\ro.tmp " + Box.Path("c/t/ro.tmp") + " 2048 listed"}));
  // 2 + 3 + 1 + 2048 = 2054 bytes.
  EXPECT_EQ(doc["types"][0]["counters"],
            json({{"files", 4}, {"bytes", 2054}, {"failed", 0}, {"dupes", 0}}));
  EXPECT_EQ(FileFacts(doc["types"][1]),
            (std::set<std::string>{"C:\\t\\ro.tmp " + Box.Path("c/t/ro.tmp") + " 2048 dupe"}));
  // A dupe adds nothing to files or bytes, so the totals count ro.tmp once.
  EXPECT_EQ(doc["types"][1]["counters"],
            json({{"files", 0}, {"bytes", 0}, {"failed", 0}, {"dupes", 1}}));
  EXPECT_EQ(doc["totals"], json({{"types_processed", 2},
                                 {"files", 4},
                                 {"files_recoverable", 0},
                                 {"files_failed", 0},
                                 {"bytes", 2054}}));
  // The name that is no UTF-8 has its exact bytes beside the escaped form.
  for (const auto& f : doc["types"][0]["files"]) {
    if (f["path"] != odd) {
      EXPECT_FALSE(f.contains("host_path_hex")) << f["path"];
      continue;
    }
    std::string bytes;
    const std::string hex = f["host_path_hex"];
    // Each pair of hex digits gives one byte: "0a" becomes the line break and "ff" the byte 255.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(bytes, Box.Path("c/t/new\nline\xff.tmp"));
  }
  // Standard output holds the document alone.
  EXPECT_NE(r.Err.find("Log: " + Cli.ProgramFile(".TEST.TXT") + "\n"), std::string::npos) << r.Err;

  r = Cli.Run({"clean", "--json"});
  // One file that could not be removed is enough for exit code 1, although the later type takes
  // it.
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  doc = json::parse(r.Out);
  EXPECT_EQ(doc["command"], "clean");
  EXPECT_EQ(doc["log"], Cli.ProgramFile(".LOG.TXT"));
  const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
  for (const auto& type : doc["types"])
    EXPECT_EQ(LogLinesOf(type), LogSection(log, type["name"])) << type["name"];
  // The read-only file is not deleted; the holding-folder type then takes it.
  EXPECT_EQ(FileFacts(doc["types"][0]),
            (std::set<std::string>{"C:\\t\\a.tmp " + Box.Path("c/t/a.tmp") + " 2 removed",
                                   "C:\\t\\b.tmp " + Box.Path("c/t/b.tmp") + " 3 removed",
                                   odd + " " + oddHost + " 1 removed",
                                   "C:\\t\\ro.tmp " + Box.Path("c/t/ro.tmp") + " 2048 failed"}));
  // Only the removed files count: 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(doc["types"][0]["counters"],
            json({{"files", 3}, {"bytes", 6}, {"failed", 1}, {"dupes", 0}}));
  // The outcome is removed and not dupe: a file an earlier type failed on is still open to a later
  // one.
  EXPECT_EQ(FileFacts(doc["types"][1]),
            (std::set<std::string>{"C:\\t\\ro.tmp " + Box.Path("c/t/ro.tmp") + " 2048 removed"}));
  // ro.tmp counts twice here, as failed for the first type and as removed for the second: files
  // are 3 + 1, bytes 6 + 2048. It is the one recoverable file, since it went to the holding
  // folder.
  EXPECT_EQ(doc["totals"], json({{"types_processed", 2},
                                 {"files", 4},
                                 {"files_recoverable", 1},
                                 {"files_failed", 1},
                                 {"bytes", 2054}}));
  EXPECT_EQ(doc["summary"],
            "Tidro processed 2 junk file types and removed 4 junk files. 1 files could not be "
            "removed. Check the log for details.\nWhen all of these files are permanently "
            "deleted, you will realize a savings of at least 2054 bytes");
  // The failure list on standard error names the host path.
  EXPECT_NE(r.Err.find("tidro-cli: 1 file could not be removed:\ntidro-cli: " +
                       Box.Path("c/t/ro.tmp") + ": Permission denied\n"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/t/ro.tmp"), std::string(2048, 'r'));
}

TEST_F(CliJson, NullGivesTheExactHostPathsOfATestRunOnceEach) {
  const auto before = test::SnapshotTree(Box.Root());
  auto r = Cli.Run({"test", "--null"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Fatal, because back() on an empty string is undefined.
  ASSERT_FALSE(r.Out.empty());
  // NUL ends every path, the last included, so the loop below leaves no remainder unread.
  EXPECT_EQ(r.Out.back(), '\0');
  // A multiset, so that a path printed twice would show; ro.tmp matches two types but must come
  // once.
  std::multiset<std::string> paths;
  for (size_t pos = 0, end; (end = r.Out.find('\0', pos)) != std::string::npos; pos = end + 1)
    paths.insert(r.Out.substr(pos, end - pos));
  EXPECT_EQ(paths, (std::multiset<std::string>{Box.Path("c/t/a.tmp"), Box.Path("c/t/b.tmp"),
                                               Box.Path("c/t/new\nline\xff.tmp"),
                                               Box.Path("c/t/ro.tmp")}));
  // The summary goes to standard error; nothing changed.
  EXPECT_NE(r.Err.find("Tidro tested 2 junk file types and found 4 junk files."),
            std::string::npos);
  // The run writes its log below bin and its own state below home, so both are left out.
  EXPECT_EQ(test::TreeChanges(before, test::SnapshotTree(Box.Root()), {"bin/", "home/"}),
            std::vector<std::string>{});

  // Each of these combinations is refused as a usage error, with nothing on standard output that a
  // reader could take for a result.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"test", "--json", "--null"},
                                               {"clean", "--null"},
                                               {"count", "--null", "1"}}) {
    r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args[0];
    EXPECT_EQ(r.Out, "");
  }
}

TEST_F(CliJson, ListDescribeAndCount) {
  auto r = Cli.Run({"list", "--json"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Both sides are parsed, so spacing and key order do not matter, while the order of the types
  // does.
  EXPECT_EQ(json::parse(r.Out), json::parse(R"({"types": [
    {"index": 1, "name": "Temp", "enabled": true, "method": 2, "method_name": "delete"},
    {"index": 2, "name": "Read-only", "enabled": true, "method": 1,
     "method_name": "holding_folder"},
    {"index": 3, "name": "Off", "enabled": false, "method": 0, "method_name": "recycle_bin"}]})"));

  r = Cli.Run({"describe", "--json", "2"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  json doc = json::parse(r.Out);
  EXPECT_EQ(doc["name"], "Read-only");
  EXPECT_EQ(doc["all_drives"], false);
  EXPECT_EQ(doc["folders"], json::array({{{"path", "C:\\t"},
                                          {"host_path", Box.Path("c/t")},
                                          {"mode", 0},
                                          {"mode_name", "folder_and_subfolders"}}}));
  EXPECT_EQ(doc["file_specs"], json::array({"ro.*"}));
  EXPECT_EQ(doc["protections"], json::array());
  EXPECT_EQ(doc["date"], nullptr);
  EXPECT_EQ(doc["age"], nullptr);
  EXPECT_EQ(doc["size"], json({{"compare", 3},
                               {"compare_name", "between"},
                               {"value1", 1},
                               {"value2", 5},
                               {"unit", "KB"}}));
  // The description is the text describe prints.
  EXPECT_EQ(doc["description"], Cli.Run({"describe", "2"}).Out);
  r = Cli.Run({"describe", "--json", "3"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // ckBelow reads as "older than" for an age. It needs a single value, so there is no value2 as in
  // the size range above.
  EXPECT_EQ(json::parse(r.Out)["age"],
            json({{"compare", 1}, {"compare_name", "older than"}, {"value1", "1 week"}}));
  EXPECT_EQ(json::parse(r.Out)["size"], nullptr);

  r = Cli.Run({"count", "--json", "1"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  doc = json::parse(r.Out);
  EXPECT_EQ(doc["type"]["name"], "Temp");
  EXPECT_EQ(doc["folders_searched"], 1);
  // The four .tmp files; keep.txt does not match. No restriction or protection holds any back, so
  // all four are processed.
  EXPECT_EQ(doc["files_matched"], 4);
  EXPECT_EQ(doc["bytes_matched"], 2054);
  EXPECT_EQ(doc["files_restricted"], 0);
  EXPECT_EQ(doc["files_protected"], 0);
  EXPECT_EQ(doc["files_processed"], 4);

  // The built-in types as list prints a list: the same rows as the text of defaults.
  r = Cli.Run({"defaults", "--json"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  doc = json::parse(r.Out);
  ASSERT_FALSE(doc["types"].empty()) << r.Out;
  EXPECT_EQ(doc["types"][0]["name"], "Backup files");
  // Rebuilds the tab-separated rows from the document, with x for enabled and - for disabled, to
  // compare them with the plain output whole.
  std::string rows;
  for (const auto& t : doc["types"])
    rows += std::to_string(t["index"].get<int>()) + "\t" + (t["enabled"].get<bool>() ? "x" : "-") +
            "\t" + std::to_string(t["method"].get<int>()) + "\t" + t["name"].get<std::string>() +
            "\n";
  EXPECT_EQ(rows, Cli.Run({"defaults"}).Out);

  // A damaged list: what could be read goes to standard error, not into the document.
  Box.WriteFile("bad.dat", "not a list");
  r = Cli.Run({"--list=bad.dat", "list", "--json"});
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "");
}

}  // namespace
}  // namespace tidro
