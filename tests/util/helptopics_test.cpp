// The help topics: the anchor of each help context, its place in the shipped help file, and
// the file URL that hands a topic to a browser.
#include "util/helptopics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tidro {
namespace {

TEST(HelpTopics, AnchorOfEachContext) {
  const struct {
    int Context;
    const char* Anchor;
  } cases[] = {{kHelpContents, ""}, {-1, ""},          {3, "context3"},  {8, "context8"},
               {12, "context12"},   {13, "context13"}, {14, "context14"}};
  for (const auto& c : cases)
    EXPECT_EQ(HelpAnchor(c.Context), c.Anchor) << c.Context;
}

// Every context a window or message opens lands on a topic of its own in the help file that
// both desktop programs ship.
TEST(HelpTopics, EveryContextHasItsAnchorInTheHelpFile) {
  const char* source = std::getenv("TIDRO_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "TIDRO_SOURCE_DIR names the source tree";
  std::ifstream in(std::string(source) + "/src/app/tidro.html", std::ios::binary);
  ASSERT_TRUE(in) << "the help file cannot be read";
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<int> expected{3, 4, 5, 6, 7, 8, 12, 13, 14};
  EXPECT_EQ(std::vector<int>(HelpContexts().begin(), HelpContexts().end()), expected);
  for (int context : HelpContexts())
    EXPECT_NE(text.str().find("<a name=\"" + HelpAnchor(context) + "\">"), std::string::npos)
        << "no topic for context " << context;
}

TEST(HelpTopics, FileUrlKeepsEveryNameWhole) {
  const struct {
    const char* Path;
    const char* Url;
  } cases[] = {
      {"/home/u/tidro.HLP", "file:///home/u/tidro.HLP"},
      {"C:/Tools/tidro.html", "file:///C:/Tools/tidro.html"},
      {"C:\\Tools\\tidro.html", "file:///C:/Tools/tidro.html"},
      {"d:/My Tools/tidro.html", "file:///d:/My%20Tools/tidro.html"},
      // A '#', '?' or '%' in a folder name must not end the path or start an escape.
      {"C:/a#b/c?d/50%/tidro.html", "file:///C:/a%23b/c%3Fd/50%25/tidro.html"},
      // A ':' past the drive letter is no drive.
      {"C:/x:y/t.html", "file:///C:/x%3Ay/t.html"},
      {"/opt/caf\xC3\xA9/t.html", "file:///opt/caf%C3%A9/t.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileUrl(c.Path), c.Url) << c.Path;
}

TEST(HelpTopics, TopicUrlCarriesTheAnchor) {
  EXPECT_EQ(HelpTopicUrl("C:/Tools/tidro.html", kHelpRecycleBin),
            "file:///C:/Tools/tidro.html#context12");
  EXPECT_EQ(HelpTopicUrl("C:/Tools/tidro.html", kHelpContents), "file:///C:/Tools/tidro.html");
}

}  // namespace
}  // namespace tidro
