#pragma once
// Text labels. A label is a Graphic whose glyphs the renderer lays out with its font inside
// the label's rectangle; the label itself offers its text as runs of one style each.
//
// Text is a plain label: the whole text in one style. RichText accepts style tags:
//   <b>..</b>  <i>..</i>  <color=#RRGGBB>..</color> (also #RGB, #RRGGBBAA, "red" and the
//   other common names)  <size=40> (canvas units), <size=150%>, <size=+10> ..</size>
// Anything else in angle brackets is shown as it stands. A closing tag with nothing open
// is dropped; an open tag with no closing one lasts to the end. Plain Text and RichText
// are separate kinds: code that looks for a Text does not find a RichText.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/enums.h"
#include "platform/ui/graphic.h"

namespace zl {

enum class TextAnchor : int32_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct FieldCodec<TextAnchor> : NamedEnumCodec<TextAnchor, FieldCodec<TextAnchor>> {
  static constexpr NamedEnumEntry<TextAnchor> names[] = {
      {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
      {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
      {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
      {"LowerRight", TextAnchor::LowerRight}};
};

// A stretch of text in one style; `size` is in canvas units.
struct TextRun {
  std::string text;
  Color color;
  float size = 36;
  bool bold = false;
  bool italic = false;
  bool operator==(const TextRun&) const = default;
};

class TextBase : public Graphic {
  ZL_COMPONENT(TextBase)
 public:
  std::string text;
  float fontSize = 36;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  // A copy of the glyphs in this colour drawn under them, `shadowOffset` canvas units away
  // (right and down by default); none while its alpha is 0. Keeps light text readable on
  // light or busy ground.
  Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{3, -3};

  // The text as styled runs; runs without a colour tag carry the label's colour and tint.
  virtual std::vector<TextRun> Runs() const = 0;
  // What a reader sees: the runs' texts joined.
  std::string VisibleText() const;

 protected:
  TextBase() = default;
  TextRun BaseRun() const;
  // Glyphs come from the renderer's font; the label adds no quads of its own.
  void OnPopulateMesh(VertexHelper* vh) override;
};

class Text : public TextBase {
  ZL_COMPONENT(Text)
 public:
  std::vector<TextRun> Runs() const override;
};

class RichText : public TextBase {
  ZL_COMPONENT(RichText)
 public:
  std::vector<TextRun> Runs() const override;
};

// The runs of a tagged text, starting in the style `base`.
std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base);
// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name; false when it is none of them. Without
// an alpha of its own the colour keeps `keep_alpha`.
bool ParseColorText(std::string_view s, Color& out, float keep_alpha = 1);

}  // namespace zl
