// Stored form layouts, in the class library's text form:
//
//   object Form1: TForm1
//     Caption = 'text'
//     ClientWidth = 357
//     BorderIcons = [biSystemMenu, biMinimize]
//     Font.Name = 'name'
//     object StartButton: TButton
//       OnClick = StartButtonClick
//     end
//   end
//
// Strings are UTF-8 between single quotes ('' is a quote); #nnn adds the
// character with that code point.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/Backend.h"

namespace vcl {

enum class LayoutValueKind { Integer, Identifier, String, Set };

struct LayoutValue {
  LayoutValueKind Kind = LayoutValueKind::Integer;
  long long Integer = 0;
  std::string Text;                // identifier or string
  std::vector<std::string> Items;  // set members
};

struct LayoutObject {
  std::string Name;
  std::string ClassName;
  std::vector<std::pair<std::string, LayoutValue>> Properties;
  std::vector<LayoutObject> Children;
};

// Throws vcl::Exception naming the line of the first error.
LayoutObject ParseLayout(std::string_view text);

}  // namespace vcl
