#include "vcl/Resources.h"

#include <map>
#include <string>

namespace vcl {
namespace {

std::map<std::string, std::string_view, std::less<>>& Table() {
  static std::map<std::string, std::string_view, std::less<>> table;
  return table;
}

}  // namespace

bool RegisterResource(std::string_view name, std::string_view data) {
  Table()[std::string(name)] = data;
  return true;
}

std::optional<std::string_view> FindLinkedResource(std::string_view name) {
  auto it = Table().find(name);
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

}  // namespace vcl
