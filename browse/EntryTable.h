// The rows of the browser's list: an archive's entries in the order chosen,
// those that the search keeps. Sorting orders every entry once; a search
// then keeps the ones it takes in that order, so a keystroke costs one pass
// over the names, whatever the order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"

namespace browse {

enum class Column { Index, Name, Kind, Seconds, Rate, Channels, Size };
inline constexpr int kColumns = 7;

// What a search is: a plain part of the name (letters of either case alike,
// `/` for the `\` between folders), or, when it holds `*`, `?` or `[`, or
// begins `#` and a digit, a pattern of pcs2wav -e matched against the whole
// name or the index.
bool IsPattern(const std::string& query);

class EntryTable {
 public:
  // Every entry of `index`, which must outlive the table, in its order.
  void Reset(const engine::ArchiveIndex* index);

  // Orders the rows by `column`, entries alike in it by their index.
  void SortBy(Column column, bool ascending);
  Column SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }

  // Keeps the entries that `query` takes (all for an empty one). Returns
  // why a query is refused (a malformed index), and then keeps none.
  std::string Search(const std::string& query);

  std::size_t Entries() const { return names_.size(); }
  std::size_t Rows() const { return shown_.size(); }
  const engine::IndexedEntry& EntryAt(std::size_t row) const;
  const std::string& NameAt(std::size_t row) const { return names_[shown_[row]]; }
  // The row that shows entry `index`, or -1 when the search leaves it out.
  int RowOf(std::uint32_t index) const;

  // A cell's text; `word` gives a text in the user's language.
  std::string Cell(std::size_t row, Column column, std::string (*word)(const char*)) const;

 private:
  bool Takes(std::uint32_t index, const std::string& folded) const;

  const engine::ArchiveIndex* index_ = nullptr;
  std::vector<std::string> names_;    // readable, by entry
  std::vector<std::string> folded_;   // for a plain search: lower case, '\' as '/'
  std::vector<std::uint32_t> order_;  // every entry, sorted
  std::vector<std::uint32_t> shown_;  // those the search keeps, in order
  std::vector<int> rowOf_;            // by entry
  Column sortColumn_ = Column::Index;
  bool ascending_ = true;
  std::string query_;
};

}  // namespace browse
