/*
 * Offers a label's text as runs of one style each, and parses the style tags and colour names that
 * produce them. Both kinds of label start from BaseRun; Text puts its whole string into that run,
 * while RichText hands it to ParseRichText. The parser keeps the open tags in a Style, closes the
 * current run whenever a tag is accepted, and joins equal neighbours at the end. VisibleText goes
 * through Runs as well, so accepted tags are absent from it.
 */
#include "platform/ui/text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/scene/fields.h"

namespace zl {

ZL_REGISTER(TextBase) {
  t.Base<Graphic>();
  t.Field("text", &TextBase::text);
  t.Field("fontSize", &TextBase::fontSize);
  t.Field("alignment", &TextBase::alignment);
  t.Field("bold", &TextBase::bold);
  t.Field("shadowColor", &TextBase::shadowColor);
  t.Field("shadowOffset", &TextBase::shadowOffset);
}
ZL_REGISTER(Text) { t.Base<TextBase>(); }
ZL_REGISTER(RichText) { t.Base<TextBase>(); }

std::string TextBase::VisibleText() const {
  std::string out;
  for (const auto& r : Runs()) out += r.text;
  return out;
}

// DrawColor already includes the tint, so untagged text follows a tinted button.
TextRun TextBase::BaseRun() const { return TextRun{"", DrawColor(), fontSize, bold, false}; }

void TextBase::OnPopulateMesh(VertexHelper* vh) {
  // Clearing keeps triangles from an earlier use of the helper from being drawn for this label,
  // and overriding at all avoids the default quad.
  if (vh) vh->Clear();
}

std::vector<TextRun> Text::Runs() const {
  TextRun r = BaseRun();
  r.text = text;
  return {r};
}

std::vector<TextRun> RichText::Runs() const { return ParseRichText(text, BaseRun()); }

// ---- Tags ----

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A decimal number, whole: no blanks, no leading "+", no hex, infinity or nan, nothing out of
// a float's range (strtof, as the browser build's library has no float from_chars).
bool ParseNumber(std::string_view s, float& out) {
  // strtof itself would skip leading blanks and accept a plus sign, so both are refused
  // beforehand.
  if (s.empty() || s.front() == '+' || std::isspace(static_cast<unsigned char>(s.front()))) return false;
  // Letting through no letter but the exponent's rules out "inf", "nan" and "0x10", which strtof
  // would accept.
  for (char c : s)
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return false;
  // strtof needs a terminating zero, which a string_view does not promise.
  const std::string text(s);
  char* end = nullptr;
  errno = 0;
  out = std::strtof(text.c_str(), &end);
  // The end check refuses trailing characters, as in "12 ", and input with no digits at all; errno
  // catches values out of range.
  return errno == 0 && end == text.c_str() + text.size();
}

// <size=..>: absolute units, a percentage or "em" of the base, or a change of the base.
bool ParseSize(std::string_view v, float base, float& out) {
  // With a base of 36, "150%" gives 54, "2em" gives 72, "+10" gives 46 and "40" gives 40. The
  // suffixes are tested before the sign, so "-50%" is read as a percentage and not as a change.
  v = Unquote(v);
  if (v.empty()) return false;
  float n;
  if (v.back() == '%') {
    if (!ParseNumber(v.substr(0, v.size() - 1), n)) return false;
    out = base * n / 100;
  } else if (v.size() > 2 && v.substr(v.size() - 2) == "em") {
    if (!ParseNumber(v.substr(0, v.size() - 2), n)) return false;
    out = base * n;
  } else if (v.front() == '+' || v.front() == '-') {
    if (!ParseNumber(v.substr(1), n)) return false;
    out = base + (v.front() == '+' ? n : -n);
  } else {
    if (!ParseNumber(v, n)) return false;
    out = n;
  }
  // A negative result makes the tag invalid: "-50" on a base of 36 comes to -14, and the tag is
  // then shown as text.
  return out >= 0;
}

// Colours and sizes are stacks, so a closing tag brings back the value of the enclosing one. Bold
// and italic only need a depth, as nesting them changes nothing visible.
struct Style {
  std::vector<Color> colors;
  std::vector<float> sizes;
  int bold = 0, italic = 0;
};

}  // namespace

bool ParseColorText(std::string_view s, Color& out, float keep_alpha) {
  s = Unquote(s);
  static const struct {
    const char* name;
    Color c;
  } kNames[] = {{"white", {1, 1, 1}},         {"black", {0, 0, 0}},
                {"red", {1, 0, 0}},           {"green", {0, 1, 0}},
                {"blue", {0, 0, 1}},          {"yellow", {1, 0.92156863f, 0.015686275f}},
                {"orange", {1, 0.5f, 0}},     {"purple", {0.627f, 0.125f, 0.941f}},
                {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}}};
  for (const auto& n : kNames)
    if (s == n.name) {
      out = n.c;
      out.a = keep_alpha;
      return true;
    }
  if (s.empty() || s[0] != '#') return false;
  std::string_view h = s.substr(1);
  // Checking every digit first means the two helpers below never meet HexDigit's -1.
  for (char c : h)
    if (HexDigit(c) < 0) return false;
  auto byte = [&](size_t i) { return static_cast<float>(HexDigit(h[i]) * 16 + HexDigit(h[i + 1])) / 255.0f; };
  // Multiplying by 17 doubles the digit: "8" becomes 136, the same as "88", and "f" becomes 255.
  auto nibble = [&](size_t i) { return static_cast<float>(HexDigit(h[i]) * 17) / 255.0f; };
  switch (h.size()) {
    case 3:
      out = {nibble(0), nibble(1), nibble(2), keep_alpha};
      return true;
    case 4:
      out = {nibble(0), nibble(1), nibble(2), nibble(3)};
      return true;
    case 6:
      out = {byte(0), byte(2), byte(4), keep_alpha};
      return true;
    case 8:
      out = {byte(0), byte(2), byte(4), byte(6)};
      return true;
    default:
      return false;
  }
}

std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base) {
  std::vector<TextRun> runs;
  Style st;
  TextRun current = base;
  current.text.clear();
  // Rebuilds the style from the base and the open tags, then starts a new run. Text gathered so
  // far is stored under the old style; an empty run is dropped, so "<b><i>x" yields a single run.
  auto restyle = [&] {
    TextRun next = base;
    next.text.clear();
    if (!st.colors.empty()) next.color = st.colors.back();
    if (!st.sizes.empty()) next.size = st.sizes.back();
    next.bold = base.bold || st.bold > 0;
    next.italic = base.italic || st.italic > 0;
    if (!current.text.empty()) runs.push_back(std::move(current));
    current = std::move(next);
  };
  // Applies one tag's content; false when it is not a tag we know (it is shown as text).
  auto apply = [&](std::string_view tag) {
    auto pop = [](auto& stack) {
      if (!stack.empty()) stack.pop_back();
    };
    if (tag == "b")
      ++st.bold;
    else if (tag == "/b")
      st.bold = st.bold > 0 ? st.bold - 1 : 0;
    else if (tag == "i")
      ++st.italic;
    else if (tag == "/i")
      st.italic = st.italic > 0 ? st.italic - 1 : 0;
    else if (tag == "/color")
      pop(st.colors);
    else if (tag == "/size")
      pop(st.sizes);
    else if (tag.substr(0, 6) == "color=") {
      Color c;
      // Failing here happens before any stack or run is touched, so a bad colour leaves the style
      // as it was.
      if (!ParseColorText(tag.substr(6), c, base.color.a)) return false;
      // The tag's colour replaces the label's; without its own alpha it keeps the label's.
      st.colors.push_back(c);
    } else if (tag.substr(0, 5) == "size=") {
      float size;
      if (!ParseSize(tag.substr(5), base.size, size)) return false;
      st.sizes.push_back(size);
    } else {
      return false;
    }
    restyle();
    return true;
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i + 1);
      // When the tag is refused, only its "<" is copied and scanning resumes at the next
      // character. In "<<b>x" the first bracket therefore shows as text and "<b>" still takes
      // effect.
      if (close != std::string_view::npos && apply(text.substr(i + 1, close - i - 1))) {
        i = close + 1;
        continue;
      }
    }
    current.text += text[i++];
  }
  if (!current.text.empty()) runs.push_back(std::move(current));
  // Neighbours of one style are one run.
  std::vector<TextRun> merged;
  for (auto& r : runs) {
    if (!merged.empty()) {
      // Giving the probe the previous run's text makes the comparison depend on style alone.
      // "a<b></b>b" leaves two plain runs here, which become "ab".
      TextRun probe = r;
      probe.text = merged.back().text;
      if (probe == merged.back()) {
        merged.back().text += r.text;
        continue;
      }
    }
    merged.push_back(std::move(r));
  }
  return merged;
}

}  // namespace zl
