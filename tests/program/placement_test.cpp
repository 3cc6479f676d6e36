/*
 * Checks how window placements are computed, stored in an ini file and brought back. Most tests
 * put settings text into an in-memory platform, call LoadPlacement and compare the rectangle, or
 * call SavePlacement and compare the exact file text. Size and position pass through one chain:
 * stored keys, else a centred default, then a correction to the work area for sizable windows
 * only. Two further groups need no settings: placing a window beside its owner, and fitting a
 * framed window on the screen.
 */
#include "program/placement.h"

#include <gtest/gtest.h>

#include "memhostfiles.h"

namespace tidro {
namespace {

constexpr char kIni[] = "/prog/tidro.INI";

// The test framework builds a new fixture for each test, so files, write counts and write limits
// never carry over from one test to the next.
class PlacementTest : public ::testing::Test {
 protected:
  test::TMemHostFiles Platform;
  // Must stay below Platform: members are initialised in declaration order, and this one is
  // constructed from it.
  TIniFile Ini{Platform, kIni};

  // The current placement record of a freshly created window: designed size 400 x 300 at
  // (5, 7), with recognisable minimized and maximized positions and flags.
  static TWindowPlacement Current() {
    // ShowCmd is nonzero here so that a 0 after loading proves the load set it, and the odd
    // positions show whether a value came from this record or from a stored key.
    TWindowPlacement p;
    p.Flags = 2;
    p.ShowCmd = 1;
    p.MinPosition = {-1, -2};
    p.MaxPosition = {-8, -9};
    p.NormalPosition = {5, 7, 405, 307};
    return p;
  }
};

TEST_F(PlacementTest, RestoredRectangles) {
  struct Case {
    const char* Name;
    const char* Section;  // the settings text of "MainForm Settings"; "" = none
    TRect WorkArea;
    int Width, Height;
    bool Sizable;
    TRect Expected;
  };
  // Centring adds half the spare room to the work area's corner: (1000 - 400) / 2 = 300 and (800 -
  // 300) / 2 = 250. A window of 401 in a width of 300 gives -101 / 2 = -50; rounding down would
  // give -51. Correction first shifts a window back from the right or bottom edge and then cuts
  // what sticks out at the left or top: 50..1100 moves to -50..1000 and ends as 0..1000.
  const Case cases[] = {
      {"nothing stored: centred, designed size",
       "",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {300, 250, 700, 550}},
      {"nothing stored, fixed size", "", {0, 0, 1000, 800}, 400, 300, false, {300, 250, 700, 550}},
      {"centring truncates toward zero, in an offset work area",
       "",
       {10, 20, 411, 321},
       400,
       300,
       false,
       {10, 20, 410, 320}},
      {"window larger than the work area: negative halves truncate toward zero",
       "",
       {0, 0, 300, 200},
       401,
       301,
       false,
       {-50, -50, 351, 251}},
      {"same window sizable: pulled into the work area",
       "",
       {0, 0, 300, 200},
       401,
       301,
       true,
       {0, 0, 300, 200}},
      {"stored rectangle",
       "Left=10\nTop=20\nRight=510\nBottom=420\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {10, 20, 510, 420}},
      {"100 pixels past the right edge: moved left, same size",
       "Left=200\nTop=20\nRight=1100\nBottom=420\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {100, 20, 1000, 420}},
      {"past the bottom edge: moved up",
       "Left=10\nTop=500\nRight=510\nBottom=900\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {10, 400, 510, 800}},
      {"left -50 after the move: left 0, 50 narrower",
       "Left=50\nTop=-30\nRight=1100\nBottom=420\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {0, 0, 1000, 420}},
      {"fixed size ignores Right and Bottom and is not corrected",
       "Left=900\nTop=-30\nRight=5000\nBottom=6000\n",
       {0, 0, 1000, 800},
       400,
       300,
       false,
       {900, -30, 1300, 270}},
      {"sizable without Right and Bottom: the centred window's edges",
       "Left=10\nTop=20\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {10, 20, 700, 550}},
      {"invalid integers give the defaults",
       "Left=abc\nTop=\nRight=1e3\nBottom=550\n",
       {0, 0, 1000, 800},
       400,
       300,
       true,
       {300, 250, 700, 550}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Platform.Files.clear();
    // An empty section text leaves no file at all, so those cases run on defaults alone. The
    // header is in lower case while the window name is not, which also holds the lookup to
    // ignoring case.
    if (*c.Section) Platform.Files[kIni] = std::string("[mainform settings]\n") + c.Section;
    const TWindowPlacement p =
        LoadPlacement(Ini, "MainForm", c.WorkArea, c.Width, c.Height, Current(), c.Sizable);
    EXPECT_EQ(p.NormalPosition, c.Expected);
    EXPECT_EQ(p.ShowCmd, 0);
  }
}

TEST(BesidePlacement, RightOfTheOwnerWhereTheWorkAreaAllows) {
  // The right side is taken when the owner's right edge plus the width stays within 1000, equality
  // included: 700 + 300 fits. Otherwise the left is tried: 400 - 300 = 100. When neither fits, the
  // side with more room wins and the window overlaps its owner: 250 on the right against 200 on
  // the left gives 1000 - 300 = 700. A width of 1200 would give -200, which is raised to 0. The
  // top follows the owner's, held between 0 and 700 - 200 = 500.
  const TRect work{0, 0, 1000, 700};
  struct {
    const char* Name;
    TRect Owner;
    int W, H;
    TPoint Expected;
  } cases[] = {
      {"room on the right", {100, 50, 500, 450}, 300, 200, {500, 50}},
      {"exactly enough room on the right", {100, 50, 700, 450}, 300, 200, {700, 50}},
      {"only room on the left", {400, 50, 800, 450}, 300, 200, {100, 50}},
      {"no room: the right side has more", {200, 0, 750, 300}, 300, 200, {700, 0}},
      {"no room: the left side has more", {260, 0, 900, 300}, 300, 200, {0, 0}},
      {"owner low on the screen", {100, 600, 500, 690}, 300, 200, {500, 500}},
      {"owner above the work area", {100, -40, 500, 300}, 300, 200, {500, 0}},
      {"window wider than the work area", {0, 0, 100, 100}, 1200, 200, {0, 0}},
  };
  for (const auto& c : cases) {
    const TPoint p = BesidePosition(work, c.Owner, c.W, c.H);
    EXPECT_EQ(p.X, c.Expected.X) << c.Name;
    EXPECT_EQ(p.Y, c.Expected.Y) << c.Name;
  }
}

TEST_F(PlacementTest, StoredPlacementIsOneWithAPosition) {
  EXPECT_FALSE(HasStoredPlacement(Ini, "LegendForm"));
  // Neither another key of the same section nor a Left in a different section makes a placement
  // count as stored.
  Platform.Files[kIni] = "[LegendForm Settings]\nShowCmd=1\n[Other Settings]\nLeft=5\n";
  EXPECT_FALSE(HasStoredPlacement(Ini, "LegendForm"));
  Platform.Files[kIni] = "[LegendForm Settings]\nLeft=x\n";
  EXPECT_FALSE(HasStoredPlacement(Ini, "LegendForm"));
  // Negative coordinates are valid positions, so a negative number cannot serve as the sign of a
  // missing key.
  Platform.Files[kIni] = "[LegendForm Settings]\nLeft=-20\nTop=7\n";
  EXPECT_TRUE(HasStoredPlacement(Ini, "LegendForm"));
}

TEST_F(PlacementTest, OtherMembersFromKeysOrCurrentRecord) {
  // No file exists yet, so these members can only come from the current record passed in.
  TWindowPlacement p = LoadPlacement(Ini, "PropForm", {0, 0, 1000, 800}, 400, 300, Current(), true);
  EXPECT_EQ(p.MinPosition, (TPoint{-1, -2}));
  EXPECT_EQ(p.MaxPosition, (TPoint{-8, -9}));
  EXPECT_EQ(p.Flags, 2);

  Platform.Files[kIni] =
      "[PropForm Settings]\nMinX=3\nMinY=4\nMaxX=5\nMaxY=6\nShowCmd=3\nflags=0\n";
  p = LoadPlacement(Ini, "PropForm", {0, 0, 1000, 800}, 400, 300, Current(), true);
  EXPECT_EQ(p.MinPosition, (TPoint{3, 4}));
  EXPECT_EQ(p.MaxPosition, (TPoint{5, 6}));
  EXPECT_EQ(p.Flags, 0);
  EXPECT_EQ(p.ShowCmd, 0);  // a stored maximized state is not restored
}

TEST_F(PlacementTest, SaveWritesKeysInOrder) {
  TWindowPlacement p;
  p.Flags = 2;
  p.ShowCmd = 3;
  p.MinPosition = {-32000, -32000};
  p.MaxPosition = {-4, -4};
  p.NormalPosition = {10, 20, 510, 420};
  // The last argument says whether the window is sizable; without it Right and Bottom are left
  // out, since loading a fixed window ignores them.
  SavePlacement(Ini, "MainForm", p, true);
  SavePlacement(Ini, "SpecForm", p, false);
  EXPECT_EQ(Platform.Files[kIni],
            "[MainForm Settings]\r\nLeft=10\r\nTop=20\r\nRight=510\r\nBottom=420\r\n"
            "MinX=-32000\r\nMinY=-32000\r\nMaxX=-4\r\nMaxY=-4\r\nShowCmd=3\r\nflags=2\r\n"
            "\r\n"
            "[SpecForm Settings]\r\nLeft=10\r\nTop=20\r\n"
            "MinX=-32000\r\nMinY=-32000\r\nMaxX=-4\r\nMaxY=-4\r\nShowCmd=3\r\nflags=2\r\n");

  // A maximized window saved, then restored: normal state at the stored rectangle.
  const TWindowPlacement back =
      LoadPlacement(Ini, "MainForm", {0, 0, 1000, 800}, 400, 300, Current(), true);
  // The saved rectangle lies inside the work area, so it must come back without any correction.
  EXPECT_EQ(back.NormalPosition, p.NormalPosition);
  EXPECT_EQ(back.MinPosition, p.MinPosition);
  EXPECT_EQ(back.MaxPosition, p.MaxPosition);
  EXPECT_EQ(back.Flags, p.Flags);
  EXPECT_EQ(back.ShowCmd, 0);
}

TEST_F(PlacementTest, FailedWriteNamesTheFileAndStops) {
  // Every key is a complete write of the file, so two writes store Left and Top and the third one
  // throws.
  Platform.WritesLeft = 2;
  try {
    SavePlacement(Ini, "MainForm", Current(), true);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The platform's own error text holds no path, so finding it here shows that the error was
    // reworded on the way up.
    EXPECT_NE(std::string(e.what()).find(kIni), std::string::npos) << e.what();
  }
  EXPECT_EQ(Platform.Writes, 2);
  // The keys already written stay in place; a failed save is not rolled back.
  EXPECT_EQ(Platform.Files[kIni], "[MainForm Settings]\r\nLeft=5\r\nTop=7\r\n");
}

TEST_F(PlacementTest, ProgramFileFormUsesTheIniBesideIt) {
  TWindowPlacement p = Current();
  p.NormalPosition = {1, 2, 3, 4};
  // A program name without an extension gains .INI, while the .EXE below is replaced by it.
  SavePlacement(Platform, "/prog/tidro", "DefaultForm", p, true);
  SavePlacement(Platform, "/tools/CLEAN.EXE", "DefaultForm", p, false);
  EXPECT_TRUE(Platform.Files.count("/prog/tidro.INI"));
  EXPECT_TRUE(Platform.Files.count("/tools/CLEAN.INI"));
  const TWindowPlacement back = LoadPlacement(Platform, "/prog/tidro", "DefaultForm",
                                              {0, 0, 1000, 800}, 400, 300, Current(), true);
  EXPECT_EQ(back.NormalPosition, (TRect{1, 2, 3, 4}));
}

// A window with its frame (title bar 60, borders 4: a frame at scale 2) is kept inside an
// 800 x 600 work area that starts below a 30-pixel panel.
TEST(FitFrameInWorkArea, KeepsTheTitleBarAndTheBottomEdgeOnTheScreen) {
  const TRect work{0, 30, 800, 600};
  // Margins are left, top, right and bottom, and they shrink the room for the client area to
  // 4..796 across and 90..596 down.
  const TFrameMargins frame{4, 60, 4, 4};
  struct {
    const char* what;
    TRect client;
    bool sizable;
    TRect expected;
  } cases[] = {
      {"already inside", {100, 100, 500, 400}, true, {100, 100, 500, 400}},
      {"title bar above the work area", {100, 30, 500, 330}, false, {100, 90, 500, 390}},
      {"bottom edge below it", {100, 400, 500, 700}, false, {100, 296, 500, 596}},
      {"right edge beyond it", {600, 100, 1000, 400}, false, {396, 100, 796, 400}},
      {"left of it", {-50, 100, 350, 400}, false, {4, 100, 404, 400}},
      // Taller than the work area: a fixed window keeps its size, its title bar wins.
      {"fixed and too tall", {100, 0, 500, 700}, false, {100, 90, 500, 790}},
      // A sizable one is made as large as the work area holds, frame included.
      {"sizable and too tall", {100, 0, 500, 700}, true, {100, 90, 500, 596}},
      {"sizable and too wide", {0, 100, 1000, 400}, true, {4, 100, 796, 400}},
  };
  // For the fixed window of height 700, pulling the bottom edge up to 596 would put its top at
  // -104, so the top limit must have the last word: 90..790.
  for (const auto& c : cases)
    EXPECT_EQ(FitFrameInWorkArea(c.client, frame, work, c.sizable), c.expected) << c.what;
  // Without a frame the client area itself stays inside.
  EXPECT_EQ(FitFrameInWorkArea({10, 0, 110, 100}, {}, work, false), (TRect{10, 30, 110, 130}));
}

}  // namespace
}  // namespace tidro
