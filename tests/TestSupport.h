// Shared pieces of the tests: a scratch folder, a host that records what the
// engine does with it, and the reading of WAV files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/archive/ArchiveLayout.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/extract/ArchiveWalk.h"
#include "engine/extract/EntryConversion.h"
#include "messages/FaultText.h"
#include "tools/fixtures/ArchiveBuilder.h"

// Built with AddressSanitizer, whose shadow memory no address-space limit
// leaves room for: the tests that set one skip.
#if defined(__SANITIZE_ADDRESS__)
#define PCS2WAV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PCS2WAV_ASAN 1
#endif
#endif

namespace testing_support {

using fixtures::Bytes;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("pcs2wav-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) return;
    }
    std::abort();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Paths as the program takes them: UTF-8.
  std::string operator/(const std::string& name) const {
    return Utf8(path_ / fixtures::PathFromUtf8(name));
  }
  // The folder as the engine's OutputDir: with its final separator.
  std::string AsOutputDir() const { return Utf8(path_) + "/"; }
  static std::string Utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
  }

  // Every regular file below the folder, by relative path, with its bytes.
  std::map<std::string, Bytes> Files() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
      if (entry.is_regular_file()) {
        const std::u8string name =
            std::filesystem::relative(entry.path(), path_).generic_u8string();
        files[std::string(name.begin(), name.end())] = fixtures::ReadFile(Utf8(entry.path()));
      }
    }
    return files;
  }

 private:
  std::filesystem::path path_;
};

// A program's run on files written into `in`, its output expected in `out`.
class InputAndOutputFolders : public testing::Test {
 protected:
  // Writes `bytes` to `name` below `in`, its folders too; the file's path.
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(fixtures::PathFromUtf8(in / name).parent_path());
    fixtures::WriteFile(in / name, bytes);
    return in / name;
  }
  TempDir in;
  TempDir out;
};

// A program that runs the engine's walk as the window does, and records what
// it is told: the progress bar's Max and Position, the message pumps and the
// notices (as the window shows them).
class RecordingHost : public engine::ConversionObserver {
 public:
  RecordingHost(std::string archive, std::string output)
      : ArchivePath(std::move(archive)), OutputDir(std::move(output)) {}

  void Begun(const engine::ArchiveIndex& index, std::uint32_t chosenCount) override {
    Max = static_cast<std::int32_t>(index.Header().EntryCount);
    Chosen = chosenCount;
  }
  void BeforeEntry(const engine::IndexedEntry&) override {
    ++Pumps;
    if (OnPump) OnPump(*this);
  }
  void EntryStarted(const engine::IndexedEntry& entry) override { Started.push_back(entry.Index); }
  void Faulted(const engine::Fault& fault) override {
    Notices.push_back(messages::NoticeText(fault));
  }
  void EntryFinished(const engine::IndexedEntry&) override { ++Position; }

  // The walk over archivePath into outputDir with `jobs` jobs, stopped by
  // `stop` (read from the workers too, hence atomic).
  engine::WalkResult Convert(unsigned jobs = 1) {
    engine::ConversionRequest request;
    request.ArchivePath = ArchivePath;
    request.OutputDir = OutputDir;
    request.Options = Options;
    request.Options.Jobs = jobs;
    return engine::ConvertArchive(request, engine::StopToken([this] { return Stop.load(); }),
                                  *this);
  }

  std::string ArchivePath;
  std::string OutputDir;
  std::atomic<bool> Stop = false;
  engine::ConversionOptions Options;  // but for Jobs
  std::int32_t Max = -7;              // neither 0 nor a count, so an untouched value shows
  std::int32_t Position = -7;
  std::uint32_t Chosen = 0;
  int Pumps = 0;
  std::function<void(RecordingHost&)> OnPump;
  std::vector<std::string> Notices;
  std::vector<std::uint32_t> Started;
};

// One walk over the archive file at `archivePath` into a fresh output folder
// that holds an empty sub-folder "sub": what the host was told and what was
// written.
struct WalkRecord {
  std::string ArchivePath;
  engine::WalkResult Result;
  std::vector<std::string> Notices;
  std::int32_t Max = 0, Position = 0;
  std::map<std::string, Bytes> Files;
};

// Sets the host up before the walk: a stop request, a hook at each pump.
using HostSetup = std::function<void(RecordingHost&)>;

inline WalkRecord RecordWalk(const std::string& archivePath, unsigned jobs = 1,
                             const HostSetup& setup = nullptr) {
  TempDir out;
  std::filesystem::create_directory(out.path() / "sub");
  RecordingHost host(archivePath, out.AsOutputDir());
  host.Position = 0;
  if (setup) setup(host);
  WalkRecord record;
  record.Result = host.Convert(jobs);
  record.ArchivePath = host.ArchivePath;
  record.Notices = host.Notices;
  record.Max = host.Max;
  record.Position = host.Position;
  record.Files = out.Files();
  return record;
}

// The same for `archive` written to a file of its own.
inline WalkRecord RecordWalk(const Bytes& archive, unsigned jobs = 1,
                             const HostSetup& setup = nullptr) {
  TempDir in;
  fixtures::WriteFile(in / "voice.pcs", archive);
  return RecordWalk(in / "voice.pcs", jobs, setup);
}

// An archive of `count` records e0, e1, ... that all name one sound block:
// a long run from a small file, each entry a file of its own.
inline Bytes RecordsOfOneBlock(const Bytes& block, int count) {
  fixtures::ArchiveBuilder builder;
  builder.Add("e0", block);
  for (int i = 1; i < count; ++i) {
    builder.Add(
        {"e" + std::to_string(i), {}, std::nullopt, 0, static_cast<std::uint32_t>(block.size())});
  }
  return builder.Build();
}

// An entry as the index gives it to the conversion of one entry: this name
// (at most 32 bytes) and data size.
inline engine::IndexedEntry EntryRecord(std::string_view name, std::size_t dataSize) {
  engine::IndexedEntry entry;
  entry.Record.NameLength = static_cast<std::uint32_t>(name.size());
  std::copy(name.begin(), name.end(), entry.Record.Name.begin());
  entry.Record.DataSize = static_cast<std::uint32_t>(dataSize);
  entry.Kind = engine::EntryKind::Sound;
  return entry;
}

// What became of one entry converted on its own.
enum class EntryResult { Written, Untouched, PassedOver, Failed, Fatal };

// One entry converted into the host's output folder, as the walk converts
// it: its fault, if any, told to the host.
inline EntryResult ConvertEntry(RecordingHost& host, std::span<const std::uint8_t> block,
                                const engine::IndexedEntry& entry,
                                std::span<const platform::KeptFile> keepIntact = {}) {
  const auto folder = platform::OpenOutputFolder(host.OutputDir);
  const engine::EntryOutcome outcome = engine::ConvertEntry(*folder, block, entry, keepIntact);
  struct Tell {
    RecordingHost& Host;
    EntryResult operator()(const engine::Untouched&) const { return EntryResult::Untouched; }
    EntryResult operator()(const engine::Written&) const { return EntryResult::Written; }
    EntryResult operator()(const engine::PassedOver& o) const {
      Host.Faulted(o.Cause);
      return EntryResult::PassedOver;
    }
    EntryResult operator()(const engine::Failed& o) const {
      Host.Faulted(o.Cause);
      return EntryResult::Failed;
    }
    EntryResult operator()(const engine::Fatal& o) const {
      Host.Faulted(o.Cause);
      return EntryResult::Fatal;
    }
  };
  return std::visit(Tell{host}, outcome);
}

// The 44-byte header and samples that a sound entry with these codes and
// format must give.
inline Bytes ExpectedWave(const Bytes& samples, const fixtures::SoundFormat& f = {}) {
  Bytes out;
  out.reserve(44 + samples.size());
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  const auto dataSize = static_cast<std::uint32_t>(samples.size());
  tag("RIFF");
  u32(dataSize + 36);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(f.Channels);
  u32(f.SampleRate);
  u32(f.ByteRate);
  u16(f.BlockAlign);
  u16(f.BitsPerSample);
  tag("data");
  u32(dataSize);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

// The WAV file an entry of these codes becomes, its samples decoded by the
// engine's own decoder. Trusting it here is sound: the golden table
// (GoldenTest.cpp) holds that decoder to the independent reference decoder
// (ReferenceDecoder.h), so a fault in it fails there, not only here.
inline Bytes WaveOf(const Bytes& codes, const fixtures::SoundFormat& format = {}) {
  Bytes samples(codes.size() * 4);
  engine::DecodeBytes(codes.data(), samples.data(), static_cast<std::int32_t>(codes.size()));
  return ExpectedWave(samples, format);
}

}  // namespace testing_support
