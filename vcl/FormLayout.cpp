/*
 * Turns the text of a stored layout into a tree of LayoutObject by recursive descent. Parse reads
 * the root's header, ParseObject gathers properties and nested objects up to the matching 'end',
 * and ParseValue sorts a value into one of four kinds. Parse and ParseObject take their lines from
 * NextLine, whose position only moves forward, so a Parser serves for one pass. An error ends the
 * parse with an exception naming the line reached.
 */
#include "vcl/FormLayout.h"

#include <cctype>
#include <charconv>

#include "platform/TextCodec.h"
#include "vcl/SysUtils.h"

namespace vcl {
namespace {

// The result is a view into the same text, not a copy. The casts are needed because std::isspace
// is undefined for negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  LayoutObject Parse() {
    std::string_view line = NextLine();
    LayoutObject root = ParseObject(line);
    if (!NextLine().empty()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Exception("form layout, line " + std::to_string(lineNumber_) + ": " + what);
  }

  // The next non-blank line, trimmed; empty at the end of the text.
  std::string_view NextLine() {
    while (pos_ < text_.size()) {
      std::size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = Trim(text_.substr(pos_, end - pos_));
      // After a last line without a line break this is one past the size, which still ends the
      // loop.
      pos_ = end + 1;
      // Blank lines count too, so that an error names the line's real place in the text.
      ++lineNumber_;
      if (!line.empty()) return line;
    }
    return {};
  }

  LayoutObject ParseObject(std::string_view header) {
    if (!header.starts_with("object ")) Fail("'object' expected");
    header.remove_prefix(7);
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) Fail("'name: class' expected");
    LayoutObject object;
    object.Name = std::string(Trim(header.substr(0, colon)));
    object.ClassName = std::string(Trim(header.substr(colon + 1)));
    while (true) {
      std::string_view line = NextLine();
      // NextLine skips blank lines, so an empty one means that the text ended inside this object.
      if (line.empty()) Fail("'end' expected");
      if (line == "end") return object;
      if (line.starts_with("object ")) {
        // The nested call consumes the child's own 'end', so the next line read here belongs to
        // this object again.
        object.Children.push_back(ParseObject(line));
        continue;
      }
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail("'property = value' expected");
      object.Properties.emplace_back(std::string(Trim(line.substr(0, eq))),
                                     ParseValue(Trim(line.substr(eq + 1))));
    }
  }

  LayoutValue ParseValue(std::string_view v) {
    LayoutValue value;
    if (v.empty()) Fail("value expected");
    if (v.front() == '[') {
      if (v.back() != ']') Fail("']' expected");
      value.Kind = LayoutValueKind::Set;
      std::string_view items = v.substr(1, v.size() - 2);
      // "[biSystemMenu, biMinimize]" gives two items and "[]" none.
      while (!Trim(items).empty()) {
        const std::size_t comma = items.find(',');
        value.Items.emplace_back(Trim(items.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        items.remove_prefix(comma + 1);
      }
      return value;
    }
    if (v.front() == '\'' || v.front() == '#') {
      value.Kind = LayoutValueKind::String;
      std::size_t i = 0;
      // Quoted pieces and character codes may follow one another directly: 'a'#66'c' gives aBc.
      while (i < v.size()) {
        if (v[i] == '\'') {
          ++i;
          while (true) {
            if (i >= v.size()) Fail("unterminated string");
            if (v[i] == '\'') {
              // A doubled quote adds one quote and the string goes on: 'it''s' gives it's.
              if (i + 1 < v.size() && v[i + 1] == '\'') {
                value.Text += '\'';
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            value.Text += v[i++];
          }
        } else if (v[i] == '#') {
          unsigned long cp = 0;
          auto [end, ec] = std::from_chars(v.data() + i + 1, v.data() + v.size(), cp);
          if (ec != std::errc() || cp > 0x10FFFF) Fail("bad character code");
          platform::AppendUtf8(value.Text, static_cast<char32_t>(cp));
          i = static_cast<std::size_t>(end - v.data());
        } else {
          Fail("bad string");
        }
      }
      return value;
    }
    if (v.front() == '-' || std::isdigit(static_cast<unsigned char>(v.front()))) {
      value.Kind = LayoutValueKind::Integer;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value.Integer);
      // The number must fill the whole value and fit a long long; "12px" is refused.
      if (ec != std::errc() || end != v.data() + v.size()) Fail("bad number");
      return value;
    }
    value.Kind = LayoutValueKind::Identifier;
    value.Text = std::string(v);
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int lineNumber_ = 0;
};

}  // namespace

LayoutObject ParseLayout(std::string_view text) { return Parser(text).Parse(); }

}  // namespace vcl
