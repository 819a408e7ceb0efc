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

struct LayoutValue {
  enum class Kind { Integer, Identifier, String, Set };
  Kind kind = Kind::Integer;
  long long integer = 0;
  std::string text;                // identifier or string
  std::vector<std::string> items;  // set members
};

struct LayoutObject {
  std::string name;
  std::string className;
  std::vector<std::pair<std::string, LayoutValue>> properties;
  std::vector<LayoutObject> children;
};

// Throws vcl::Exception naming the line of the first error.
LayoutObject ParseLayout(std::string_view text);

}  // namespace vcl
