// The man page, --help and the bash completion cover every command and option of tidro-cli.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::RunProgram;
using test::TCliUnderTest;
using test::TSandbox;

// Reads a file of the source tree, in binary so that its bytes come through unchanged.
// TIDRO_SOURCE_DIR names the tree; without it the path starts at the current directory. A file
// that can't be opened gives an empty string, so a search for a required phrase then fails.
std::string SourceFile(const std::string& Relative) {
  const char* top = std::getenv("TIDRO_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/" + Relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first words of the lines of a --help section.
std::set<std::string> Section(const std::string& Help, const std::string& Title) {
  std::set<std::string> words;
  std::istringstream in(Help);
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    // An empty or unindented line closes the section being read, and opens the wanted one only
    // when it equals Title in full, colon included.
    if (line.empty() || line[0] != ' ') {
      on = line == Title;
      continue;
    }
    // Entries start in column 2. A space there marks the deeper-indented continuation of a
    // description, which must not count as an entry.
    if (!on || line.size() < 3 || line[2] == ' ') continue;
    // "  --name=TEXT  ..." has its next space at 13, so 11 characters from column 2 are kept:
    // "--name=TEXT". With no further space the length is huge and substr stops at the end of the
    // line.
    words.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return words;
}

// A set, so order and repeats don't matter to the comparisons. Blank lines are dropped because
// printf in the completion script prints one when COMPREPLY is empty; no offers thus become an
// empty set.
std::set<std::string> Lines(const std::string& Text) {
  std::set<std::string> lines;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.insert(line);
  return lines;
}

class CliDocs : public ::testing::Test {
 protected:
  // What the completion offers for the words (the last one is being completed). The library
  // of bash completion is replaced by the little the script needs.
  std::set<std::string> Complete(const std::vector<std::string>& Words) {
    // Each word is put in single quotes, so an empty last word still counts as one, as when Tab is
    // pressed after a space. The words themselves must hold no single quote.
    std::string words;
    for (const auto& w : Words)
      words += " '" + w + "'";
    // The stubs must be defined before the script is sourced. COMP_WORDS starts with the program,
    // and COMP_CWORD is the last index: for add, --method, d there are four words, the index is 3,
    // cur is "d" and prev is "--method". The stub doesn't split at "=", so "--method=d" reaches
    // the script as one word.
    const std::string script =
        "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; "
        "cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }\n"
        "_filedir() { COMPREPLY=(FILES); }\ncompopt() { :; }\ncomplete() { :; }\n"
        "source \"$1\"\nCOMP_WORDS=(\"$2\"" +
        words +
        ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_tidro_cli \"$2\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // After -c and the script, bash takes the next argument as $0, so the completion file becomes
    // $1 and the program under test $2.
    const auto r = RunProgram(
        "/bin/bash",
        {"-c", script, "bash",
         std::string(std::getenv("TIDRO_SOURCE_DIR")) + "/data/completion/tidro-cli", Cli.Path()},
        Cli.Options);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return Lines(r.Out);
  }

  // Box must stay ahead of Cli: members are initialized in the order of declaration, and Cli is
  // built from Box.
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

// The whole sets are compared, value names included, so an option that is added, dropped or
// renamed in either command's help fails here until this list is changed too.
TEST_F(CliDocs, AddAndEditHaveAnOptionForEveryField) {
  const std::set<std::string> fields = {"--name=TEXT",
                                        "--enable",
                                        "--disable",
                                        "--method=METHOD",
                                        "--folder=DIR",
                                        "--folder-only=DIR",
                                        "--subfolders-only=DIR",
                                        "--all-drives",
                                        "--spec=SPEC",
                                        "--protect=SPEC|FILE",
                                        "--no-protect",
                                        "--date=RULE",
                                        "--age=RULE",
                                        "--no-date",
                                        "--no-age",
                                        "--size=RULE",
                                        "--no-size",
                                        "--help"};
  for (const char* command : {"add", "edit"}) {
    const auto r = Cli.Run({command, "--help"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(Section(r.Out, "Options:"), fields) << command;
  }
}

TEST_F(CliDocs, TheManPageAndTheCompletionCoverEveryCommandAndOption) {
  std::string man = SourceFile("data/tidro-cli.1");
  // The man page source writes a hyphen as "\-". Turning each into "-" makes "\-\-name" searchable
  // as "--name".
  for (size_t at; (at = man.find("\\-")) != std::string::npos;)
    man.replace(at, 2, "-");
  const auto help = Cli.Run({"--help"});
  const std::set<std::string> commands = Section(help.Out, "Commands:");
  // Guards the loop below: if the Commands section were not recognized, the set would be empty and
  // the loop would check nothing.
  for (const char* listCommand : {"add", "edit", "remove", "move", "rename", "check", "uncheck",
                                  "method", "add-default", "import"})
    EXPECT_EQ(commands.count(listCommand), 1u) << listCommand;
  EXPECT_EQ(Complete({""}), commands);
  for (const auto& command : commands) {
    SCOPED_TRACE(command);
    // A command's entry in the man page: a line that begins with it, in bold.
    EXPECT_TRUE(man.find("\n.B " + command + "\n") != std::string::npos ||
                man.find("\n.BR " + command + " ") != std::string::npos ||
                man.find("\n.BI \"" + command + " ") != std::string::npos)
        << "no entry in the man page";
    const auto r = Cli.Run({command, "--help"});
    // Built from the help in the form the completion offers: "--name=TEXT" becomes "--name=",
    // while "--help", which takes no value, stays as it is.
    std::set<std::string> completed;
    for (const auto& option : Section(r.Out, "Options:")) {
      const std::string name = option.substr(0, option.find('='));
      EXPECT_NE(man.find(name), std::string::npos) << name << " is not in the man page";
      completed.insert(option.find('=') == std::string::npos ? option : name + "=");
    }
    EXPECT_EQ(Complete({command, "--"}), completed);
  }
  EXPECT_EQ(Complete({"method", "3", ""}), (std::set<std::string>{"recycle", "hold", "delete"}));
  EXPECT_EQ(Complete({"add", "--method", "d"}), (std::set<std::string>{"delete"}));
  // FILES is the marker that the stub of _filedir returns. It shows that the script asked for file
  // names, whatever files the disk holds.
  EXPECT_EQ(Complete({"import", ""}), (std::set<std::string>{"FILES"}));
  // After "--option=" the value is completed, not the option again.
  EXPECT_EQ(Complete({"add", "--method=d"}), (std::set<std::string>{"delete"}));
  EXPECT_EQ(Complete({"edit", "1", "--folder="}), (std::set<std::string>{"FILES"}));
  EXPECT_EQ(Complete({"--list="}), (std::set<std::string>{"FILES"}));
}

TEST_F(CliDocs, EveryHelpFitsEightyColumns) {
  // Starts with the general help; the help of every command it lists is added below.
  std::vector<std::vector<std::string>> runs = {{"--help"}};
  for (const auto& command : Section(Cli.Run({"--help"}).Out, "Commands:"))
    runs.push_back({command, "--help"});
  for (const auto& args : runs) {
    const auto r = Cli.Run(args);
    ASSERT_EQ(r.ExitCode, 0) << args[0];
    std::istringstream in(r.Out);
    std::string line;
    // At most 79 characters pass, so a line never fills the last column of an 80-column terminal.
    // size() counts bytes, so a non-ASCII character counts more than once.
    while (std::getline(in, line))
      EXPECT_LT(line.size(), 80u) << args[0] << ": " << line;
  }
  // Where an installed program keeps its list, its settings and its logs.
  const std::string help = Cli.Run({"--help"}).Out;
  // These phrases are searched in the raw output, line breaks included, so wrapping the help text
  // differently breaks the match as surely as changing a path.
  for (const char* place : {"$XDG_DATA_HOME/tidro, by default ~/.local/share/tidro",
                            "settings in $XDG_CONFIG_HOME/tidro\n(by default ~/.config/tidro)",
                            "logs in $XDG_STATE_HOME/tidro (by default\n~/.local/state/tidro)"})
    EXPECT_NE(help.find(place), std::string::npos) << place;
}

// The README and the man page name the built-in types of Linux, their number, and which
// of them take only old files, as the program has them.
TEST_F(CliDocs, TheDocumentsNameTheBuiltInTypesAndTheirAges) {
  // The temporary folder and the thumbnail cache on the sandbox drive, as / is on a machine.
  Box.MakeDir("c/tmp");
  Box.MakeDir("c/cache/thumbnails");
  // Set before the first run, since the list of names and the later add-default calls must see the
  // same environment.
  Cli.Options.Env.push_back({"TMPDIR", Box.Path("c/tmp")});
  Cli.Options.Env.push_back({"XDG_CACHE_HOME", Box.Path("c/cache")});
  const auto defaults = Cli.Run({"defaults"});
  ASSERT_EQ(defaults.ExitCode, 0) << defaults.Err;
  std::vector<std::string> names;
  std::istringstream in(defaults.Out);
  // The name is what follows the last tab. On a line without a tab, rfind gives npos, adding 1
  // wraps it to 0, and the whole line is taken.
  for (std::string line; std::getline(in, line);)
    names.push_back(line.substr(line.rfind('\t') + 1));
  const std::string readme = SourceFile("README.md"), man = SourceFile("data/tidro.1");
  // The number comes from the program's own output, so a new built-in type fails the test until
  // both documents are updated.
  const std::string count = std::to_string(names.size());
  EXPECT_NE(readme.find("are these " + count + ":"), std::string::npos) << count;
  EXPECT_NE(man.find("On Linux there are " + count + " built-in"), std::string::npos) << count;
  std::map<std::string, std::string> ages;  // name -> "1 week"
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Names may break across lines in the documents.
    auto flat = [](std::string text) {
      // Line breaks become spaces first, then runs of spaces shrink to one, so a name broken
      // before an indented line still matches: "Old\n  files" ends as "Old files".
      for (char& c : text)
        if (c == '\n') c = ' ';
      for (size_t at; (at = text.find("  ")) != std::string::npos;)
        text.erase(at, 1);
      return text;
    };
    EXPECT_NE(flat(readme).find(names[i]), std::string::npos) << "not in the README";
    EXPECT_NE(flat(man).find(names[i]), std::string::npos) << "not in tidro.1";
    // Positions count from 1. Every pass adds one type to the same d.dat, so after pass i the new
    // type is expected as row i + 1, which is the row described next.
    ASSERT_EQ(Cli.Run({"--list=d.dat", "add-default", std::to_string(i + 1)}).ExitCode, 0);
    const std::string described = Cli.Run({"--list=d.dat", "describe", std::to_string(i + 1)}).Out;
    const std::string older = "File must be older than ";
    // The search for " old" starts behind the phrase, so the "older" within it can't match. "File
    // must be older than 1 week old" gives "1 week". Types without the phrase get no entry in
    // ages.
    if (const size_t at = described.find(older); at != std::string::npos) {
      const size_t begin = at + older.size();
      ages[names[i]] = described.substr(begin, described.find(" old", begin) - begin);
    }
  }
  // Also catches a change in the wording of describe, which would leave the map empty and the loop
  // below without work.
  EXPECT_EQ(ages.size(), 3u);
  for (const auto& [name, age] : ages) {
    // The README's entry for the type: "- Name (...): older than AGE. Why ...".
    const size_t entry = readme.find("- " + name);
    ASSERT_NE(entry, std::string::npos) << name;
    // The entry runs to the next line that begins with "- ", or to the end of the text for the
    // last one. The README is not flattened here, so the name and the "older than" phrase must
    // each stand on one line.
    const std::string text = readme.substr(entry, readme.find("\n- ", entry + 1) - entry);
    EXPECT_NE(text.find("older than " + age), std::string::npos) << name << ": " << age;
  }
}

// What the documents say of the logs, the popup menu and Esc.
TEST_F(CliDocs, TheDocumentsSayWhatTheLogsAndKeysDo) {
  const std::string readme = SourceFile("README.md"), man = SourceFile("data/tidro.1");
  for (const std::string* text : {&readme, &man}) {
    EXPECT_EQ(text->find("log of the last clean-up"), std::string::npos);
    EXPECT_NE(text->find("Defaults"), std::string::npos);
    EXPECT_NE(text->find("Esc"), std::string::npos);
  }
  EXPECT_NE(readme.find("`tidro.LOG.TXT` collects every clean-up and every restore"),
            std::string::npos);
  EXPECT_EQ(SourceFile("data/tidro-cli.1").find("log of the last clean-up"), std::string::npos);
  // The clean-up log keeps what was there; the test log starts again.
  Box.WriteFile("c/t/a.zzz", "1");
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 2, "C:\\t", "*.zzz", "", 0));
  Box.WriteFile("one.dat", WriteJunkList(rows));
  // Both logs get earlier content before the runs, so that what is kept and what is replaced can
  // be told apart afterwards.
  Box.WriteFile("bin/tidro.LOG.TXT", "earlier clean-up\r\n");
  Box.WriteFile("bin/tidro.TEST.TXT", "earlier test\r\n");
  ASSERT_EQ(Cli.Run({"--list=one.dat", "test"}).ExitCode, 0);
  ASSERT_EQ(Cli.Run({"--list=one.dat", "clean"}).ExitCode, 0);
  // rfind with position 0 matches only at the very start, so the old text must still stand first
  // in the clean-up log. In the test log it must be gone altogether.
  EXPECT_EQ(Box.ReadFile("bin/tidro.LOG.TXT").rfind("earlier clean-up\r\n", 0), 0u);
  EXPECT_EQ(Box.ReadFile("bin/tidro.TEST.TXT").find("earlier test"), std::string::npos);
}

TEST_F(CliDocs, VersionGivesTheCopyrightAndTheLicence) {
  const auto r = Cli.Run({"--version"});
  EXPECT_EQ(r.ExitCode, 0);
  std::vector<std::string> ordered;
  std::istringstream in(r.Out);
  for (std::string line; std::getline(in, line);)
    ordered.push_back(line);
  // ASSERT, because the lines below index into the vector. A line added to the version text needs
  // a new count here.
  ASSERT_EQ(ordered.size(), 5u) << r.Out;
  EXPECT_EQ(ordered[0].rfind("tidro-cli ", 0), 0u);
  EXPECT_EQ(ordered[1].rfind("Copyright ", 0), 0u);
  EXPECT_EQ(ordered[2],
            "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.");
  // The licence the program says it has is the one it ships with.
  EXPECT_NE(
      SourceFile("LICENSE").find("GNU GENERAL PUBLIC LICENSE\n                       Version 3"),
      std::string::npos);
}

}  // namespace
}  // namespace tidro
