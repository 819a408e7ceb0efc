#include "cli/pcs2wav/ArchiveListing.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "cli/common/FaultReport.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/archive/EntryName.h"
#include "engine/extract/ChosenEntries.h"
#include "messages/Duration.h"
#include "messages/EntryKindWord.h"
#include "messages/FaultText.h"
#include "messages/ScriptWords.h"
#include "platform/Console.h"

namespace cli::pcs2wav {
namespace {

using Json = nlohmann::ordered_json;

void Out(const std::string& text) { platform::WriteText(platform::Stream::Out, text); }

// `name` is the entry's ReadableName, decoded once for the choice and the row.
std::string TableRow(const engine::IndexedEntry& entry, const std::string& name) {
  std::string row = std::to_string(entry.Index) + "\t" + name + "\t" +
                    std::to_string(entry.Record.DataSize) + "\t" + messages::EntryKindWord(entry);
  if (const std::string why = messages::UnusableReason(entry); !why.empty()) {
    row += "\t" + why;
  } else if (entry.Kind == engine::EntryKind::Sound) {
    const engine::SampleFormat& format = entry.Format;
    row += "\t" + std::to_string(format.Channels) + "\t" + std::to_string(format.SampleRate) +
           "\t" + std::to_string(entry.Samples());
    if (const std::optional<double> seconds = entry.Seconds()) {
      row += "\t" + messages::SecondsText(*seconds);
    }
  }
  return row + "\n";
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// The library writes the text, its escapes included. A path that is not
// UTF-8 (Linux takes any bytes) gets U+FFFD for each byte that is not.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json EntryJson(const engine::IndexedEntry& entry, const std::string& name) {
  Json json;
  json["index"] = entry.Index;
  json["name"] = name;
  // Whenever the stored bytes hold more than the name shows: bytes it shows
  // as escapes, or a NUL and whatever follows it.
  const std::span<const std::uint8_t> stored = entry.StoredName();
  if (engine::NameNeedsEscapes(entry.Name()) || stored.size() > entry.Name().size()) {
    json["name_hex"] =
        Hex(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
  }
  json["size"] = entry.Record.DataSize;
  json["type"] = messages::EntryKindWord(entry);
  if (entry.Kind == engine::EntryKind::Sound) {
    const unsigned channels = entry.Format.Channels;
    json["channels"] = channels;
    json["rate"] = entry.Format.SampleRate;
    // The sample values of all channels; the frames hold one of each.
    json["samples"] = entry.Samples();
    json["frames"] = channels > 0 ? Json(entry.Samples() / channels) : Json(nullptr);
    const std::optional<double> seconds = entry.Seconds();
    json["seconds"] = seconds ? Json(*seconds) : Json(nullptr);
  }
  if (const std::string why = messages::UnusableReason(entry); !why.empty()) json["reason"] = why;
  return json;
}

Json FaultJson(const engine::Fault& fault) {
  Json json;
  json["code"] = messages::FaultWord(fault.Code);
  // As stderr shows it: the notice, then what it is about.
  json["message"] = messages::NoticeText(fault);
  if (!fault.Reason.empty()) json["reason"] = fault.Reason;
  return json;
}

// What each format writes, and when.
class Listing {
 public:
  virtual ~Listing() = default;
  virtual void ArchiveBegins(const std::string& path) = 0;
  virtual void Opened() = 0;
  virtual void Entry(const engine::IndexedEntry& entry, const std::string& name) = 0;
  virtual void ArchiveEnds(const std::optional<engine::Fault>& fault) = 0;
  virtual void End() = 0;
};

// Several tables are each headed with their archive's path.
class TableListing final : public Listing {
 public:
  explicit TableListing(bool headed) : headed_(headed) {}
  void ArchiveBegins(const std::string& path) override {
    if (headed_) Out((first_ ? "" : "\n") + path + ":\n");
    first_ = false;
  }
  void Opened() override { Out("index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n"); }
  void Entry(const engine::IndexedEntry& entry, const std::string& name) override {
    Out(TableRow(entry, name));
  }
  void ArchiveEnds(const std::optional<engine::Fault>&) override {}
  void End() override {}

 private:
  bool headed_;
  bool first_ = true;
};

// {"archives":[{"path":...,"entries":[{...},...],"fault":null},...]}, an
// entry to a line. Only the document's frame is written here; every value,
// and so every escape, is the library's.
class JsonListing final : public Listing {
 public:
  void ArchiveBegins(const std::string& path) override {
    Out(std::string(archives_++ == 0 ? "{\"archives\":[\n" : ",\n") +
        "{\"path\":" + Dump(Json(path)) + ",\"entries\":[");
    entries_ = 0;
  }
  void Opened() override {}
  void Entry(const engine::IndexedEntry& entry, const std::string& name) override {
    Out((entries_++ == 0 ? "\n" : ",\n") + Dump(EntryJson(entry, name)));
  }
  void ArchiveEnds(const std::optional<engine::Fault>& fault) override {
    Out(std::string(entries_ > 0 ? "\n" : "") +
        "],\"fault\":" + (fault ? Dump(FaultJson(*fault)) : std::string("null")) + "}");
  }
  void End() override { Out(archives_ == 0 ? "{\"archives\":[]}\n" : "\n]}\n"); }

 private:
  std::size_t archives_ = 0;
  std::size_t entries_ = 0;
};

// With `nameArchives`, each message about an entry names its archive too, as
// the conversion's do.
bool ListOne(const std::string& path, engine::EntrySelection& entries, Listing& listing,
             bool nameArchives) {
  listing.ArchiveBegins(path);
  std::variant<engine::Archive, engine::Fault> opened = engine::Archive::Open(path);
  if (const auto* fault = std::get_if<engine::Fault>(&opened)) {
    platform::WriteText(platform::Stream::Err, FaultLines(*fault, "pcs2wav"));
    listing.ArchiveEnds(*fault);
    return false;
  }
  listing.Opened();
  bool ok = true;
  const std::optional<engine::Fault> end = engine::ScanChosen(
      std::get<engine::Archive>(opened),
      [&](const engine::IndexedEntry& entry) { return entries.Choose(entry); },
      [&](const engine::IndexedEntry& entry) {
        listing.Entry(entry, engine::ReadableName(entry.Name()));
        // What the conversion would say of it, after its row.
        if (!messages::UnusableReason(entry).empty()) {
          platform::WriteText(platform::Stream::Err,
                              FaultLines(messages::UnusableFault(entry), "pcs2wav",
                                         nameArchives ? path + ": " : std::string()));
          ok = false;
        }
        return !platform::StreamFailed(platform::Stream::Out);
      });
  // After the rows read before it.
  if (end) platform::WriteText(platform::Stream::Err, FaultLines(*end, "pcs2wav"));
  listing.ArchiveEnds(end);
  return ok && !end;
}

}  // namespace

bool ListArchives(const std::vector<std::string>& archives, engine::EntrySelection& entries,
                  ListingFormat format) {
  std::unique_ptr<Listing> listing;
  if (format == ListingFormat::Json) {
    listing = std::make_unique<JsonListing>();
  } else {
    listing = std::make_unique<TableListing>(archives.size() > 1);
  }
  bool ok = true;
  for (const std::string& archive : archives) {
    ok &= ListOne(archive, entries, *listing, archives.size() > 1);
    if (platform::StreamFailed(platform::Stream::Out)) return false;
  }
  listing->End();
  return ok;
}

}  // namespace cli::pcs2wav
