/*
 * Tests the folder picker's tree against real directories in a sandbox, which a fake platform
 * presents as drives. The fixture builds the directories and drives first and the tree on first
 * use; its helpers then open paths, look up nodes and read back the resulting folder set. A
 * counting platform records which folders are listed and how many entries are examined, so tests
 * can show that loading is lazy. Most rules for marks and ticks sit in a scenario table: load a
 * set, apply steps, compare nodes and result, then load the result into a second tree.
 */
#include "junktypes/foldertree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/drives.h"
#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"

namespace tidro {

// Printed names of folder entries in failure messages.
void PrintTo(const FolderEntry& E, std::ostream* Os) {
  *Os << "{" << E.Path << ", " << E.Mode << "}";
}

namespace {

// Counts the directory reads and the records read from them, to show how little of the disk
// the tree touches.
class TCountingListing : public IFolderListing {
 public:
  // Takes ownership of Inner but only refers to Stats, which belongs to the platform. The count
  // therefore adds up over several listings, and a listing must not outlive the platform that made
  // it.
  TCountingListing(std::unique_ptr<IFolderListing> Inner, int& Stats)
      : Inner_(std::move(Inner)), Stats_(Stats) {}
  size_t Count() const override { return Inner_->Count(); }
  const std::string& Name(size_t i) const override { return Inner_->Name(i); }
  bool MayBeDirectory(size_t i) const override { return Inner_->MayBeDirectory(i); }
  // Only this call is counted. Names and MayBeDirectory pass through uncounted, since they are
  // answered from the directory read itself.
  bool Stat(size_t i, TFindData& Out) override {
    ++Stats_;
    return Inner_->Stat(i, Out);
  }

 private:
  std::unique_ptr<IFolderListing> Inner_;
  int& Stats_;
};

class TCountingPlatform : public TFakePlatform {
 public:
  std::vector<std::string> Listed;
  int Stats = 0;
  std::unique_ptr<IFolderListing> ListFolder(const std::string& Folder) override {
    // Recorded before the read, so a folder that cannot be listed appears too.
    Listed.push_back(Folder);
    auto Inner = TFakePlatform::ListFolder(Folder);
    // A failed listing stays null for the caller; wrapped, it would look like a success and crash
    // on the first call to Inner_.
    if (!Inner) return nullptr;
    return std::make_unique<TCountingListing>(std::move(Inner), Stats);
  }
};

// Drives C: and D: with folders, E: with a dot-folder and a file only (no folders shown).
class FolderTreeTest : public ::testing::Test {
 protected:
  // The names are picked for the edge cases: Tem is a prefix of Temp, apps sorts differently with
  // and without case, OnlyLink holds nothing but a link, and E: has only a dot-folder and a file.
  // F: shows the same directory as D: but is removable, so it must not appear in the tree.
  FolderTreeTest() {
    for (const char* Dir :
         {"c/Windows/Temp/a", "c/Windows/System32", "c/Temp", "c/Tem", "c/.hidden/inner",
          "c/Program Files/x", "c/OnlyLink", "d/Data", "d/apps", "d/Zeta/z", "e/.config/x"})
      Box.MakeDir(Dir);
    Box.WriteFile("c/file.txt");
    Box.WriteFile("c/Temp/junk.tmp");
    Box.WriteFile("e/readme.txt");
    // Links to a folder that does have subfolders. If links were followed, "link" would be listed
    // under C: and OnlyLink would get children.
    std::filesystem::create_directory_symlink(Box.Path("c/Windows"), Box.Path("c/link"));
    std::filesystem::create_directory_symlink(Box.Path("c/Windows"), Box.Path("c/OnlyLink/w"));
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    Platform.AddDrive('D', TDriveType::Fixed, Box.Path("d"));
    Platform.AddDrive('E', TDriveType::Fixed, Box.Path("e"));
    Platform.AddDrive('F', TDriveType::Removable, Box.Path("d"));
  }

  // Built on first use because the constructor already looks into the drives. A test that changes
  // the disk or wants the initial reads must do so around its first call.
  TFolderTree& Tree() {
    if (!Tree_) Tree_ = std::make_unique<TFolderTree>(Platform, Drives);
    return *Tree_;
  }
  // Throws instead of returning null, so a mistyped or unloaded path fails the test with its name
  // and the callers can use the reference directly.
  TFolderNode& Node(const std::string& Path) {
    TFolderNode* N = Tree().FindNode(Path);
    if (!N) throw std::runtime_error("no node " + Path);
    return *N;
  }
  // Opens every folder on the way to Path and Path itself, and returns it.
  TFolderNode& Open(const std::string& Path) {
    // For "C:\Windows\" this expands the root, finds "C:\", expands it, finds "C:\Windows\" and
    // expands that after the loop. A parent has to be expanded before the lookup, as its children
    // enter the tree only then. Path must be empty, which gives the root, or end in a backslash:
    // without one, find returns npos, Slash + 1 wraps to 0 and the loop would start over forever.
    TFolderNode* N = &Tree().Root();
    size_t From = 0;
    while (From < Path.size()) {
      const size_t Slash = Path.find('\\', From);
      Tree().Expand(*N);
      N = &Node(Path.substr(0, Slash + 1));
      From = Slash + 1;
    }
    Tree().Expand(*N);
    return *N;
  }
  // Keeps the order of the tree, so comparing the names also checks the sorting.
  static std::vector<std::string> ChildNames(const TFolderNode& N) {
    std::vector<std::string> Names;
    for (size_t i = 0; i < N.ChildCount(); ++i)
      Names.push_back(N.Child(i).Name());
    return Names;
  }
  TFolderList Result() {
    // The stale entry shows that GetFolders replaces the list: scenarios that select nothing
    // expect an empty result, which appending could not give.
    TFolderList F{{"stale", 1}};
    Tree().GetFolders(F);
    return F;
  }

  // The order of these members matters. Drives is built from Platform, and the tree, which uses
  // both, comes last so that it is destroyed first. Drives exists before the constructor body adds
  // the drives, which works because it asks the platform only when called.
  test::TSandbox Box;
  TCountingPlatform Platform;
  TDrives Drives{Platform, false};
  std::unique_ptr<TFolderTree> Tree_;
};

TEST_F(FolderTreeTest, StartsWithEveryFixedDriveTickedWithAllSubfolders) {
  TFolderNode& Root = Tree().Root();
  EXPECT_EQ(Root.Name(), "Local Drives");
  EXPECT_EQ(TFolderTree::NodePath(Root), "");
  EXPECT_EQ(Root.Mark(), fmAllSubs);
  EXPECT_FALSE(Root.Checked());
  EXPECT_TRUE(Root.Expanded());
  ASSERT_EQ(ChildNames(Root), (std::vector<std::string>{"C:", "D:", "E:"}));
  // The drives start unloaded, yet the tree already knows whether they have children from a look
  // at their roots. E: also starts with fmAllSubs although it shows no subfolder; ordinary folders
  // without subfolders get fmNoSubfolders instead.
  for (size_t i = 0; i < Root.ChildCount(); ++i) {
    const TFolderNode& Drive = Root.Child(i);
    EXPECT_EQ(Drive.Mark(), fmAllSubs) << Drive.Name();
    EXPECT_TRUE(Drive.Checked()) << Drive.Name();
    EXPECT_FALSE(Drive.Loaded()) << Drive.Name();
  }
  EXPECT_TRUE(Node("C:\\").HasChildren());
  EXPECT_FALSE(Node("E:\\").HasChildren()) << "a dot-folder is no subfolder";
  EXPECT_EQ(Tree().DriveListText(), "C:,D:,E:");
  EXPECT_EQ(Result(), (TFolderList{{"Local drives (C:,D:,E:)", 0}}));
  EXPECT_TRUE(Tree().OkEnabled());
}

TEST_F(FolderTreeTest, ExpandingListsFoldersOnlySortedWithoutDotFoldersOrLinks) {
  TFolderNode& C = Open("C:\\");
  EXPECT_TRUE(C.Expanded());
  // Left out of C: are .hidden, link and file.txt.
  EXPECT_EQ(ChildNames(C),
            (std::vector<std::string>{"OnlyLink", "Program Files", "Tem", "Temp", "Windows"}));
  EXPECT_EQ(TFolderTree::NodePath(Open("C:\\Windows\\Temp\\")), "C:\\Windows\\Temp\\");
  // Case does not decide the order.
  EXPECT_EQ(ChildNames(Open("D:\\")), (std::vector<std::string>{"apps", "Data", "Zeta"}));

  struct TRow {
    const char* Path;
    bool HasChildren;
  };
  for (const TRow& R : {TRow{"C:\\Windows\\", true}, TRow{"C:\\Temp\\", false},
                        TRow{"C:\\OnlyLink\\", false}, TRow{"C:\\Program Files\\", true}}) {
    const TFolderNode& N = Node(R.Path);
    EXPECT_EQ(N.HasChildren(), R.HasChildren) << R.Path;
    // Newly loaded children inherit from C:, which is ticked with all subfolders. A folder with no
    // subfolders cannot carry that mark and gets fmNoSubfolders, but it is still ticked.
    EXPECT_EQ(N.Mark(), R.HasChildren ? fmAllSubs : fmNoSubfolders) << R.Path;
    EXPECT_TRUE(N.Checked()) << R.Path;
  }
}

TEST_F(FolderTreeTest, ReadsOnlyWhatIsOpenedAndStopsAtTheFirstSubfolder) {
  Box.MakeDir("d/Data/one");
  Box.MakeDir("d/Data/two");
  Box.MakeDir("d/Data/three");
  for (int i = 0; i < 20; ++i)
    Box.WriteFile("d/Data/f" + std::to_string(i));
  // Building the tree reads the three drive roots and nothing below them.
  Tree();
  EXPECT_EQ(Platform.Listed, (std::vector<std::string>{"C:\\", "D:\\", "E:\\"}));

  Platform.Listed.clear();
  // Of the 23 entries in Data, the 20 files are ruled out without Stat, and the first real folder
  // settles the answer.
  Platform.Stats = 0;
  EXPECT_TRUE(Tree().HasSubfolders("D:\\Data"));
  EXPECT_EQ(Platform.Stats, 1) << "files are known from the directory read; one folder is enough";

  Platform.Listed.clear();
  Open("D:\\");
  // Opening D: reads D: itself and looks once into each of its three folders to decide on their
  // buttons. Sorted because the order of those looks is not what is tested; std::sort goes by
  // bytes, which puts "apps" after the capitals.
  std::sort(Platform.Listed.begin(), Platform.Listed.end());
  EXPECT_EQ(Platform.Listed,
            (std::vector<std::string>{"D:\\", "D:\\Data\\", "D:\\Zeta\\", "D:\\apps\\"}));
  Platform.Listed.clear();
  Tree().Expand(Node("D:\\"));  // already loaded
  Tree().Collapse(Node("D:\\"));
  Tree().Expand(Node("D:\\"));
  EXPECT_TRUE(Platform.Listed.empty());
}

TEST_F(FolderTreeTest, ExpandingAFolderWhoseSubfoldersVanishedRemovesItsButton) {
  Open("C:\\Windows\\");
  TFolderNode& Temp = Node("C:\\Windows\\Temp\\");
  ASSERT_TRUE(Temp.HasChildren());
  // The node learned of its subfolder when Windows was loaded. Removing it on disk leaves that
  // knowledge out of date until Expand reads the folder itself.
  std::filesystem::remove(Box.Path("c/Windows/Temp/a"));
  Tree().Expand(Temp);
  EXPECT_FALSE(Temp.HasChildren());
  EXPECT_FALSE(Temp.Expanded());
  EXPECT_EQ(Temp.ChildCount(), 0u);
}

TEST_F(FolderTreeTest, RootCannotCollapse) {
  // The return value tells whether the node was collapsed. The root refuses and stays open.
  EXPECT_FALSE(Tree().Collapse(Tree().Root()));
  EXPECT_TRUE(Tree().Root().Expanded());
  TFolderNode& C = Open("C:\\");
  EXPECT_TRUE(Tree().Collapse(C));
  EXPECT_FALSE(C.Expanded());
}

// One step of a scenario.
enum class TOp { Untick, Tick, Toggle, Mark, Listed, Open };
struct TStep {
  TOp Op;
  std::string Path;
  // Read only by TOp::Mark; the other steps ignore it.
  int Mark = 0;
};
// Expected mark and check of a node.
struct TNodeState {
  std::string Path;
  int Mark;
  bool Checked;
};
// An empty Load means that SetFolders is not called at all, so the tree keeps its start with every
// drive ticked. Ok is the expected OkEnabled; in the table it is false exactly where Expected is
// empty.
struct TScenario {
  const char* Name;
  TFolderList Load;  // given to SetFolders first when not empty
  std::vector<TStep> Steps;
  std::vector<TNodeState> States;
  TFolderList Expected;
  bool Ok;
};

// In Load and Expected, mode 0 is a folder with all its subfolders, 1 the folder alone, 2 its
// subfolders without the folder itself. Unticking C: keeps its mark fmAllSubs and so gives
// {"C:\\", 2}. Folders below one marked fmAllSubs get no entry of their own. The "Local drives"
// entry comes back only while the root is marked fmAllSubs: unticking and ticking C: again leaves
// fmListedSubs and one entry per drive. Plain marks 2 and 4 in the states are fmListedSubs and
// fmNoSubfolders.
const TScenario kScenarios[] = {
    {"AllDrivesEntryKeepsTheStart",
     {{"Local drives (C:)", 0}},
     {},
     {{"", fmAllSubs, false}, {"C:\\", fmAllSubs, true}},
     {{"Local drives (C:,D:,E:)", 0}},
     true},
    {"UntickingADrive",
     {},
     {{TOp::Untick, "C:\\"}},
     {{"", fmSomeSubs, false}, {"C:\\", fmAllSubs, false}},
     {{"C:\\", 2}, {"D:\\", 0}, {"E:\\", 0}},
     true},
    {"UntickingAndTickingADrive",
     {},
     {{TOp::Untick, "C:\\"}, {TOp::Tick, "C:\\"}},
     {{"", fmListedSubs, false}, {"C:\\", fmAllSubs, true}},
     {{"C:\\", 0}, {"D:\\", 0}, {"E:\\", 0}},
     true},
    {"NoSubfoldersOnTheRoot",
     {},
     {{TOp::Open, "C:\\Windows\\"}, {TOp::Mark, "", fmNoSubs}},
     {{"", fmNoSubs, false},
      {"C:\\", fmNoSubs, false},
      {"E:\\", fmNoSubfolders, false},
      {"C:\\Windows\\", fmNoSubs, false},
      {"C:\\Windows\\System32\\", fmNoSubfolders, false}},
     {},
     false},
    {"ListedSubfoldersOnTheRoot",
     {{"D:\\Data\\", 1}},
     {{TOp::Listed, ""}},
     {{"", fmListedSubs, false},
      {"C:\\", fmAllSubs, true},
      {"D:\\", fmAllSubs, true},
      {"D:\\Data\\", fmNoSubfolders, true},
      {"E:\\", fmNoSubfolders, true}},
     {{"C:\\", 0}, {"D:\\", 0}, {"E:\\", 1}},
     true},
    {"ListedSubfoldersOnAFolderWithSubfolders",
     {{"C:\\Windows\\", 1}},
     {{TOp::Listed, "C:\\Windows\\"}},
     {{"", fmSomeSubs, false},
      {"C:\\", fmSomeSubs, false},
      {"C:\\Windows\\", fmListedSubs, true},
      {"C:\\Windows\\Temp\\", fmAllSubs, true},
      {"C:\\Windows\\System32\\", fmNoSubfolders, true}},
     {{"C:\\Windows\\", 1}, {"C:\\Windows\\System32\\", 1}, {"C:\\Windows\\Temp\\", 0}},
     true},
    {"ListedSubfoldersUnderAllSubfoldersAncestors",
     {},
     {{TOp::Open, "C:\\Windows\\"}, {TOp::Listed, "C:\\Windows\\"}},
     {{"", fmListedSubs, false}, {"C:\\", fmListedSubs, true}, {"C:\\Windows\\", 2, true}},
     {{"C:\\", 1},
      {"C:\\OnlyLink\\", 1},
      {"C:\\Program Files\\", 0},
      {"C:\\Tem\\", 1},
      {"C:\\Temp\\", 1},
      {"C:\\Windows\\", 1},
      {"C:\\Windows\\System32\\", 1},
      {"C:\\Windows\\Temp\\", 0},
      {"D:\\", 0},
      {"E:\\", 0}},
     true},
    {"ListedSubfoldersOnALeaf",
     {{"C:\\Temp\\", 1}},
     {{TOp::Listed, "C:\\Temp\\"}},
     {{"C:\\Temp\\", fmNoSubfolders, true}},
     {{"C:\\Temp\\", 1}},
     true},
    // The leaf's own files stay unsearched, so nothing is selected even though its
    // ancestors no longer say "no subfolders": an empty set would mean every drive.
    {"ListedSubfoldersOnAnUntickedLeafSelectsNothing",
     {{"D:\\Data\\", 1}},
     {{TOp::Untick, "D:\\Data\\"}, {TOp::Listed, "C:\\Tem\\"}},
     {{"", fmSomeSubs, false}, {"C:\\", fmSomeSubs, false}, {"C:\\Tem\\", 4, false}},
     {},
     false},
    {"LoadingAFolderWithAllSubfolders",
     {{"C:\\Windows\\Temp\\", 0}},
     {},
     {{"", fmSomeSubs, false},
      {"C:\\", fmSomeSubs, false},
      {"C:\\Windows\\", fmSomeSubs, false},
      {"C:\\Windows\\Temp\\", fmAllSubs, true},
      {"C:\\Windows\\System32\\", fmNoSubfolders, false},
      {"C:\\Temp\\", fmNoSubfolders, false},
      {"D:\\", fmNoSubs, false}},
     {{"C:\\Windows\\Temp\\", 0}},
     true},
    {"LoadingEveryModeInTreeOrder",
     {{"C:\\Windows\\", 1}, {"C:\\Windows\\Temp\\", 0}, {"D:\\", 2}},
     {},
     {{"C:\\Windows\\", fmSomeSubs, true}, {"D:\\", fmAllSubs, false}},
     {{"C:\\Windows\\", 1}, {"C:\\Windows\\Temp\\", 0}, {"D:\\", 2}},
     true},
    {"LoadingPathsThatMatchNothing",
     {{"C:\\Gone\\", 0}, {"c:\\windows\\", 1}, {"C:\\Windows\\Temp\\a\\b\\", 0}, {"Q:\\", 0}},
     {},
     {{"", fmNoSubs, false}, {"C:\\Windows\\Temp\\a\\", fmNoSubfolders, false}},
     {},
     false},
    {"EntriesThatMatchNothingAreDropped",
     {{"C:\\Gone\\", 0}, {"D:\\Data\\", 1}},
     {},
     {{"", fmSomeSubs, false}, {"D:\\", fmSomeSubs, false}, {"D:\\Data\\", 4, true}},
     {{"D:\\Data\\", 1}},
     true},
    {"TempIsNotTem",
     {{"C:\\Temp", 1}},
     {},
     {{"C:\\Temp\\", fmNoSubfolders, true}, {"C:\\Tem\\", fmNoSubfolders, false}},
     {{"C:\\Temp\\", 1}},
     true},
    {"TemIsNotTemp",
     {{"C:\\Tem", 0}},
     {},
     {{"C:\\Temp\\", fmNoSubfolders, false}, {"C:\\Tem\\", fmAllSubs, true}},
     {{"C:\\Tem\\", 0}},
     true},
    {"DriveWithoutFinalBackslash",
     {{"E:", 2}},
     {},
     {{"E:\\", fmAllSubs, false}},
     {{"E:\\", 2}},
     true},
    {"HiddenFolderCannotBeLoaded", {{"C:\\.hidden\\", 0}}, {}, {{"", fmNoSubs, false}}, {}, false},
    {"TickingTheLastFolderMakesTheParentComplete",
     {{"C:\\Windows\\Temp\\", 0}},
     {{TOp::Tick, "C:\\Windows\\System32\\"}},
     {{"C:\\Windows\\", fmListedSubs, false}, {"C:\\", fmSomeSubs, false}},
     {{"C:\\Windows\\System32\\", 1}, {"C:\\Windows\\Temp\\", 0}},
     true},
    {"UntickingTheOnlyFolderClearsEveryAncestor",
     {{"C:\\Windows\\System32\\", 1}},
     {{TOp::Toggle, "C:\\Windows\\System32\\"}},
     {{"", fmNoSubs, false}, {"C:\\", fmNoSubs, false}, {"C:\\Windows\\", fmNoSubs, false}},
     {},
     false},
    {"AllSubfoldersSpreadsOverLoadedFoldersOnly",
     {{"C:\\Windows\\System32\\", 1}},
     {{TOp::Mark, "C:\\", fmAllSubs}},
     {{"C:\\", fmAllSubs, false},
      {"C:\\Windows\\", fmAllSubs, true},
      {"C:\\Windows\\Temp\\", fmAllSubs, true},
      {"C:\\Temp\\", fmNoSubfolders, true},
      {"", fmSomeSubs, false}},
     {{"C:\\", 2}},
     true},
    {"UnloadedFoldersTakeTheirParentsMarkWhenOpened",
     {{"C:\\Program Files\\", 2}},
     {{TOp::Open, "C:\\Program Files\\x\\"}, {TOp::Open, "C:\\Windows\\Temp\\a\\"}},
     {{"C:\\Program Files\\x\\", fmNoSubfolders, true},
      {"C:\\Windows\\Temp\\", fmNoSubs, false},
      {"C:\\Windows\\Temp\\a\\", fmNoSubfolders, false}},
     {{"C:\\Program Files\\", 2}},
     true},
};

// Without this, GoogleTest would print the raw bytes of the parameter. It is found through the
// type's namespace, so it has to stay beside TScenario.
void PrintTo(const TScenario& S, std::ostream* Os) {
  *Os << S.Name;
}

// Joins the fixture with the table, so each scenario runs on a fresh sandbox and a fresh tree.
class FolderTreeScenario : public FolderTreeTest,
                           public ::testing::WithParamInterface<TScenario> {};

TEST_P(FolderTreeScenario, MarksAndFolderSet) {
  const TScenario& S = GetParam();
  if (!S.Load.empty()) Tree().SetFolders(S.Load);
  for (const TStep& Step : S.Steps) {
    // Opening comes before the operation, so a step also loads its folder and the way to it. The
    // mark then has loaded children to spread to, and lookups further down depend on it.
    TFolderNode& N = Open(Step.Path);
    switch (Step.Op) {
      case TOp::Untick:
        Tree().ToggleFolder(N, TToggleHow::Untick);
        break;
      case TOp::Tick:
        Tree().ToggleFolder(N, TToggleHow::Tick);
        break;
      case TOp::Toggle:
        Tree().ToggleFolder(N, TToggleHow::Toggle);
        break;
      case TOp::Mark:
        Tree().SetSubfolderMark(N, Step.Mark);
        break;
      case TOp::Listed:
        Tree().ListedSubfolders(N);
        break;
      // The call to Open above was the whole step.
      case TOp::Open:
        break;
    }
  }
  for (const TNodeState& State : S.States) {
    // Looks up without opening, so that checking cannot change the tree. States may name only
    // folders that the load or the steps have brought in; a missing one ends the test before N is
    // used.
    const TFolderNode* N = Tree().FindNode(State.Path);
    ASSERT_NE(N, nullptr) << State.Path;
    EXPECT_EQ(N->Mark(), State.Mark) << State.Path;
    EXPECT_EQ(N->Checked(), State.Checked) << State.Path;
  }
  EXPECT_EQ(Result(), S.Expected);
  EXPECT_EQ(Tree().OkEnabled(), S.Ok);

  // What OK hands back loads into the same set again.
  if (S.Ok) {
    // A second tree over the same disk must turn the set into itself. For {"C:\\", 0}, {"D:\\",
    // 0}, {"E:\\", 0} this means three entries again, not a merge into the "Local drives" entry.
    // It is skipped when OK is off, as no set is handed back then.
    TFolderTree Again(Platform, Drives);
    Again.SetFolders(S.Expected);
    TFolderList Back;
    Again.GetFolders(Back);
    EXPECT_EQ(Back, S.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderTreeScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FolderTreeTest, SetSubfolderMarkIgnoresUnknownMarksAndKeepsTheOwnCheck) {
  TFolderNode& C = Node("C:\\");
  // Both numbers lie outside the marks, which run from 0 to 4, so the mark must stay as it was.
  Tree().SetSubfolderMark(C, 5);
  Tree().SetSubfolderMark(C, -1);
  EXPECT_EQ(C.Mark(), fmAllSubs);
  Tree().SetSubfolderMark(C, fmNoSubs);
  EXPECT_EQ(C.Mark(), fmNoSubs);
  // The mark concerns subfolders only; whether the folder's own files are searched is a separate
  // choice.
  EXPECT_TRUE(C.Checked());
}

TEST_F(FolderTreeTest, ToggleDoesNothingOnTheRoot) {
  // The root has no files of its own to search, so ticking it must change neither its check nor
  // its mark.
  Tree().ToggleFolder(Tree().Root(), TToggleHow::Tick);
  Tree().ToggleFolder(Tree().Root(), TToggleHow::Toggle);
  EXPECT_FALSE(Tree().Root().Checked());
  EXPECT_EQ(Tree().Root().Mark(), fmAllSubs);
}

// With V true the question is whether the children are all ticked with nothing left out below
// them; with V false, whether nothing in them is selected. Marks count as well as ticks: under C:
// the folder Windows is unticked, but its mark fmSomeSubs makes the answer for false come out
// false. A folder without children answers yes to both.
TEST_F(FolderTreeTest, ChildrenUniform) {
  Tree().SetFolders({{"C:\\Windows\\Temp\\", 0}});
  struct TRow {
    const char* Path;
    bool V;
    bool Uniform;
  };
  for (const TRow& R : {TRow{"C:\\Windows\\Temp\\", true, true},    // all ticked, mark 0
                        TRow{"C:\\Windows\\Temp\\", false, false},  //
                        TRow{"C:\\Windows\\", true, false},         // System32 unticked
                        TRow{"C:\\Windows\\", false, false},        // Temp ticked
                        TRow{"C:\\", false, false},                 // Windows has mark 3
                        TRow{"C:\\Temp\\", true, true},             // no children
                        TRow{"C:\\Temp\\", false, true}}) {
    // Opened first so that the children to compare are in the tree.
    Open(R.Path);
    EXPECT_EQ(TFolderTree::ChildrenUniform(Node(R.Path), R.V), R.Uniform) << R.Path << R.V;
  }
  // apps and Data are ticked, Zeta is not. This mixture is neither all nor nothing, so D: gets
  // fmSomeSubs.
  Tree().SetFolders({{"D:\\apps\\", 1}, {"D:\\Data\\", 1}});
  EXPECT_FALSE(TFolderTree::ChildrenUniform(Node("D:\\"), true)) << "Zeta keeps mark 1";
  EXPECT_EQ(Node("D:\\").Mark(), fmSomeSubs);
}

TEST_F(FolderTreeTest, ActionStates) {
  Tree().SetFolders({{"C:\\Windows\\", 0}, {"D:\\Data\\", 1}});
  // The set takes Windows as a whole, so its children are opened explicitly for the System32 row
  // to find its node.
  Open("C:\\Windows\\");
  using S = TPickActionStates;
  struct TRow {
    const char* Path;  // nullptr: nothing selected
    S Expected;        // Folder enabled, checked, ALL, NO, Listed
  };
  // The root cannot be ticked, so its Folder action is off while the three subfolder actions stay
  // on. For a leaf, NO is off because there is nothing to exclude. ALL remains on for D:\Data,
  // whose parent does not take every subfolder, since it would also cover subfolders created
  // later.
  for (const TRow& R : {
           TRow{nullptr, S{false, false, false, false, false}},
           TRow{"", S{false, false, true, true, true}},
           TRow{"C:\\", S{true, false, true, true, true}},
           TRow{"C:\\Windows\\", S{true, true, true, true, true}},
           // A leaf under a folder that takes every subfolder: ALL would say nothing new.
           TRow{"C:\\Windows\\System32\\", S{true, true, false, false, true}},
           TRow{"D:\\Data\\", S{true, true, true, false, true}},
       }) {
    const TFolderNode* N = R.Path ? &Node(R.Path) : nullptr;
    EXPECT_EQ(TFolderTree::ActionStates(N), R.Expected) << (R.Path ? R.Path : "none");
  }
}

TEST_F(FolderTreeTest, NoFixedDrives) {
  // Uses its own platform because the fixture's already has fixed drives. The removable drive has
  // folders but must not count.
  TFakePlatform Empty;
  Empty.AddDrive('A', TDriveType::Removable, Box.Path("d"));
  TDrives NoDrives(Empty, false);
  TFolderTree T(Empty, NoDrives);
  EXPECT_EQ(T.Root().ChildCount(), 0u);
  TFolderList F;
  T.GetFolders(F);
  // Even without drives the untouched tree returns the all-drives entry, with an empty list of
  // letters.
  EXPECT_EQ(F, (TFolderList{{"Local drives ()", 0}}));
  // Nothing exists to be listed, so the root ends with fmNoSubfolders and not fmListedSubs.
  T.ListedSubfolders(T.Root());
  EXPECT_EQ(T.Root().Mark(), fmNoSubfolders);
}

TEST(FolderMarkWords, EachMarkAndTheLegendSayTheSame) {
  const struct {
    int Mark;
    const char* Words;
  } kCases[] = {
      {fmAllSubs, "Search all subfolders that exist at clean-up time"},
      {fmNoSubs, "Search no subfolders"},
      {fmListedSubs, "Search all subfolders that exist now"},
      {fmSomeSubs, "Search some subfolders, not all"},
      {fmNoSubfolders, "Folder has no subfolders"},
  };
  for (const auto& C : kCases)
    EXPECT_STREQ(MarkWords(C.Mark), C.Words) << C.Mark;
  // The legend names every mark once, mark 0 through its state-icon copy, in this order.
  const std::vector<int> Expected{fmListedSubs, kImageAllSubsState, fmNoSubs, fmSomeSubs,
                                  fmNoSubfolders};
  std::vector<int> Images;
  for (const TLegendEntry& E : LegendEntries()) {
    Images.push_back(E.Image);
    // An image number is also the mark's number, except for fmAllSubs, which the legend shows
    // through kImageAllSubsState. It is turned back here before its words are looked up.
    const int Mark = E.Image == kImageAllSubsState ? fmAllSubs : E.Image;
    EXPECT_STREQ(E.Text, MarkWords(Mark)) << E.Image;
  }
  // Comparing the whole list catches a missing, doubled or misplaced entry, which the loop over
  // the words alone would let through.
  EXPECT_EQ(Images, Expected);
}

}  // namespace
}  // namespace tidro
