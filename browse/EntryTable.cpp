#include "browse/EntryTable.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/archive/EntryName.h"
#include "engine/archive/EntrySelection.h"
#include "messages/Duration.h"
#include "messages/EntryKindWord.h"
#include "messages/FaultText.h"

namespace browse {
namespace {

std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

bool IsPattern(const std::string& query) {
  if (query.find_first_of("*?[") != std::string::npos) return true;
  return query.size() >= 2 && query[0] == '#' && query[1] >= '0' && query[1] <= '9';
}

void EntryTable::Reset(const engine::ArchiveIndex* index) {
  index_ = index;
  names_.clear();
  folded_.clear();
  order_.clear();
  query_.clear();
  if (index_) {
    const auto entries = index_->Entries();
    names_.reserve(entries.size());
    folded_.reserve(entries.size());
    for (const engine::IndexedEntry& entry : entries) {
      names_.push_back(engine::ReadableName(entry.Name()));
      folded_.push_back(Fold(names_.back()));
    }
    order_.resize(entries.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  }
  sortColumn_ = Column::Index;
  ascending_ = true;
  shown_ = order_;
  rowOf_.assign(order_.size(), 0);
  for (std::size_t row = 0; row < shown_.size(); ++row) rowOf_[shown_[row]] = static_cast<int>(row);
}

void EntryTable::SortBy(Column column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  const auto entries = index_ ? index_->Entries() : std::span<const engine::IndexedEntry>();
  // Compares two entries by the column alone: -1, 0 or 1.
  auto compare = [&](std::uint32_t a, std::uint32_t b) -> int {
    const engine::IndexedEntry& x = entries[a];
    const engine::IndexedEntry& y = entries[b];
    auto three = [](auto p, auto q) { return p < q ? -1 : q < p ? 1 : 0; };
    switch (column) {
      case Column::Index:
        return three(a, b);
      case Column::Name:
        return names_[a].compare(names_[b]) < 0 ? -1 : names_[a] == names_[b] ? 0 : 1;
      case Column::Kind:
        return three(static_cast<int>(x.Kind), static_cast<int>(y.Kind)) != 0
                   ? three(static_cast<int>(x.Kind), static_cast<int>(y.Kind))
                   : three(static_cast<int>(x.HowBroken), static_cast<int>(y.HowBroken));
      case Column::Seconds:
        return three(x.Seconds().value_or(-1), y.Seconds().value_or(-1));
      case Column::Rate:
        return three(x.IsSound() ? x.Format.SampleRate : 0u,
                     y.IsSound() ? y.Format.SampleRate : 0u);
      case Column::Channels:
        return three(x.IsSound() ? x.Format.Channels : 0, y.IsSound() ? y.Format.Channels : 0);
      case Column::Size:
        return three(x.Record.DataSize, y.Record.DataSize);
    }
    return 0;
  };
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = compare(a, b);
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a < b;
  });
  Search(query_);
}

bool EntryTable::Takes(std::uint32_t index, const std::string& folded) const {
  return folded_[index].find(folded) != std::string::npos;
}

std::string EntryTable::Search(const std::string& query) {
  query_ = query;
  shown_.clear();
  std::fill(rowOf_.begin(), rowOf_.end(), -1);
  auto keep = [&](std::uint32_t index) {
    rowOf_[index] = static_cast<int>(shown_.size());
    shown_.push_back(index);
  };
  if (IsPattern(query)) {
    engine::EntrySelection selection;
    if (std::string refusal = selection.Add(query); !refusal.empty()) return refusal;
    for (std::uint32_t index : order_) {
      if (selection.Chooses(index, names_[index])) keep(index);
    }
  } else {
    const std::string folded = Fold(query);
    for (std::uint32_t index : order_) {
      if (folded.empty() || Takes(index, folded)) keep(index);
    }
  }
  return {};
}

const engine::IndexedEntry& EntryTable::EntryAt(std::size_t row) const {
  return index_->Entries()[shown_[row]];
}

int EntryTable::RowOf(std::uint32_t index) const {
  return index < rowOf_.size() ? rowOf_[index] : -1;
}

std::string EntryTable::Cell(std::size_t row, Column column,
                             std::string (*word)(const char*)) const {
  const engine::IndexedEntry& entry = EntryAt(row);
  const bool sound = entry.IsSound();
  switch (column) {
    case Column::Index:
      return std::to_string(entry.Index);
    case Column::Name:
      return names_[shown_[row]];
    case Column::Kind: {
      std::string kind = word(messages::EntryKindWord(entry));
      if (const std::string why = messages::UnusableReason(entry); !why.empty()) {
        kind += word(": ") + word(why.c_str());
      }
      return kind;
    }
    case Column::Seconds: {
      const std::optional<double> seconds = entry.Seconds();
      if (!seconds) return {};
      return messages::SecondsText(*seconds);
    }
    case Column::Rate:
      return sound ? std::to_string(entry.Format.SampleRate) : std::string();
    case Column::Channels:
      return sound ? std::to_string(entry.Format.Channels) : std::string();
    case Column::Size:
      return std::to_string(entry.Record.DataSize);
  }
  return {};
}

}  // namespace browse
