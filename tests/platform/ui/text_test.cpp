/*
 * Checks how rich text is split into styled runs and how text labels load from scene data. The
 * parser takes a string and a base style and returns runs in reading order, each with its full
 * style, so a table of inputs and expected runs covers the tag rules. The label tests go through
 * the scene loader instead, comparing a plain label, which keeps its tags as text, with a rich
 * one, which applies them.
 */
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include "platform/scene/loader.h"
#include "support/scene_error.h"

using namespace zl;

namespace {

TextRun Base() { return TextRun{"", Color::White(), 40, false, false}; }
// The defaults repeat the style of Base(), so an expected run spells out only what its tags
// change. Keep the two in step, or the untagged cases will fail.
TextRun Run(const char* text, Color color = Color::White(), float size = 40, bool bold = false, bool italic = false) {
  return TextRun{text, color, size, bold, italic};
}

struct RichCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* text;
  std::vector<TextRun> runs;
};

class RichTextTags : public ::testing::TestWithParam<RichCase> {};

}  // namespace

namespace zl {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of TextRun;
// in the unnamed namespace above it would not be found and a failure would not show the runs in
// this form.
void PrintTo(const TextRun& r, std::ostream* os) {
  *os << "{\"" << r.text << "\" " << r.color.r << "," << r.color.g << "," << r.color.b << "," << r.color.a << " size "
      << r.size << (r.bold ? " bold" : "") << (r.italic ? " italic" : "") << "}";
}
}  // namespace zl

TEST_P(RichTextTags, ParseIntoStyledRuns) {
  const RichCase& c = GetParam();
  EXPECT_EQ(ParseRichText(c.text, Base()), c.runs);
}

// Short hex doubles each digit, so #0F08 is green with alpha 0x88 / 255. Sizes work from the base
// of 40: 50% gives 20, +8 gives 48 and -8 gives 32. A closing tag restores the style outside it,
// as "c" in the nested case returns to white at 40 but stays bold. A tag with an unknown name or a
// bad value stays in the text and does not split the run. Number parsers often accept "inf" and
// "0x10", so those have cases of their own.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextTags,
    ::testing::Values(RichCase{"Plain", "120%", {Run("120%")}},
                      RichCase{"Bold", "Lv.<b>3</b>", {Run("Lv."), Run("3", Color::White(), 40, true)}},
                      RichCase{"HexColour", "<color=#FF0000>5</color>s", {Run("5", Color::Red()), Run("s")}},
                      RichCase{"ShortHexAndAlpha", "<color=#0F08>x", {Run("x", Color{0, 1, 0, 0x88 / 255.0f})}},
                      RichCase{"NamedQuotedColour", "<color=\"green\">ok</color>", {Run("ok", Color::Green())}},
                      RichCase{"AbsoluteSize", "<size=60>BIG</size>", {Run("BIG", Color::White(), 60)}},
                      RichCase{"PercentSize", "<size=50%>small</size>", {Run("small", Color::White(), 20)}},
                      RichCase{"RelativeSize",
                               "<size=+8>up</size><size=-8>down",
                               {Run("up", Color::White(), 48), Run("down", Color::White(), 32)}},
                      RichCase{"Nested",
                               "<b><color=#0000FF>a<size=80>b</size></color>c</b>",
                               {Run("a", Color{0, 0, 1, 1}, 40, true), Run("b", Color{0, 0, 1, 1}, 80, true),
                                Run("c", Color::White(), 40, true)}},
                      RichCase{"Italic", "<i>lean</i>", {Run("lean", Color::White(), 40, false, true)}},
                      RichCase{"UnknownTagIsText", "a<wave>b", {Run("a<wave>b")}},
                      RichCase{"BadColourIsText", "<color=#GG0000>x", {Run("<color=#GG0000>x")}},
                      RichCase{"BadSizeIsText", "<size=big>x", {Run("<size=big>x")}},
                      RichCase{"EndlessSizeIsText", "<size=inf>x", {Run("<size=inf>x")}},
                      RichCase{"SizeBeyondAFloatIsText", "<size=1e50>x", {Run("<size=1e50>x")}},
                      RichCase{"HexSizeIsText", "<size=0x10>x", {Run("<size=0x10>x")}},
                      RichCase{"UnclosedBracketIsText", "1 < 2", {Run("1 < 2")}},
                      RichCase{"StrayCloseIsDropped", "a</b></color>b", {Run("ab")}},
                      RichCase{"UnclosedTagLastsToTheEnd", "<b>all", {Run("all", Color::White(), 40, true)}},
                      RichCase{"OnlyTags", "<b></b>", {}}, RichCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichText, KeepsTheLabelsAlphaForColoursWithoutOne) {
  TextRun base = Base();
  base.color = {1, 1, 1, 0.5f};
  // Six hex digits carry no alpha, so the 0.5 of the base remains; an opaque red here would make a
  // half-faded label jump to full strength at the tag.
  auto runs = ParseRichText("<color=#FF0000>x", base);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].color, (Color{1, 0, 0, 0.5f}));
}

TEST(TextLabels, PlainAndRichAreDifferentKindsAndComeFromSceneData) {
  Engine engine;
  auto roots = LoadSceneText(R"({"nodes": [{"name": "Labels", "children": [
      {"name": "TextStageName", "components": [{"type": "Text", "text": "<b>Stage</b>", "fontSize": 50,
                                                "alignment": "UpperLeft", "color": "#00FF00"}]},
      {"name": "TMP_Money", "components": [{"type": "RichText", "text": "<b>40</b>", "alignment": 8}]}]}]})",
                             "labels.json");
  Node* plain = roots[0]->Find("TextStageName");
  Node* rich = roots[0]->Find("TMP_Money");
  // Each kind must be invisible to a lookup for the other, so code that asks for a Text never
  // receives a RichText by way of a shared base.
  EXPECT_NE(plain->GetComponent<Text>(), nullptr);
  EXPECT_EQ(plain->GetComponent<RichText>(), nullptr);
  EXPECT_EQ(rich->GetComponent<Text>(), nullptr);
  ASSERT_NE(rich->GetComponent<RichText>(), nullptr);

  auto* t = plain->GetComponent<Text>();
  EXPECT_EQ(t->alignment, TextAnchor::UpperLeft);
  EXPECT_EQ(t->VisibleText(), "<b>Stage</b>");  // a plain label shows tags as they stand
  ASSERT_EQ(t->Runs().size(), 1u);
  EXPECT_EQ(t->Runs()[0].color, Color::Green());
  EXPECT_FLOAT_EQ(t->Runs()[0].size, 50);
  auto* r = rich->GetComponent<RichText>();
  // Scene data may give the alignment as a number as well as a name; 8 is LowerRight.
  EXPECT_EQ(r->alignment, TextAnchor::LowerRight);
  EXPECT_EQ(r->VisibleText(), "40");
  EXPECT_TRUE(r->Runs()[0].bold);
}

TEST(TextLabels, UnknownAlignmentNamesTheChoices) {
  Engine engine;
  {
    // "Middle" is close to a valid name but must be refused rather than guessed at. The message
    // has to lead to the mistake: the file, the field and the names that are accepted.
    std::string m = testing_support::SceneLoadError(
        R"({"nodes": [{"name": "L", "components": [{"type": "Text", "alignment": "Middle"}]}]})", "bad.json");
    EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
    EXPECT_NE(m.find("alignment"), std::string::npos) << m;
    EXPECT_NE(m.find("MiddleCenter"), std::string::npos) << m;
  }
}
