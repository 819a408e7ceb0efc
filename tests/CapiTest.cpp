// libpcs2wav through its C API alone, as a program that links the shared
// library sees it: every call, with bad handles and arguments; archives
// opened from a path, from memory and through callbacks, the callbacks
// failing or giving short reads; the golden checksums through the decoder
// handle in pieces of odd sizes and after seeks, through the WAV calls and
// through the conversion; the rewrite; and the faults with their fields and
// texts.
#include <gtest/gtest.h>
#include <pcs2wav/pcs2wav.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GoldenTable.h"
#include "Sha256.h"
#include "TestSupport.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::Sha256Hex;
using testing_support::TempDir;

struct ArchiveCloser {
  void operator()(pcs2wav_archive* a) const { EXPECT_EQ(pcs2wav_archive_close(a), PCS2WAV_OK); }
};
struct DecoderCloser {
  void operator()(pcs2wav_decoder* d) const { EXPECT_EQ(pcs2wav_decoder_close(d), PCS2WAV_OK); }
};
struct FaultFreer {
  void operator()(pcs2wav_fault* f) const { EXPECT_EQ(pcs2wav_fault_free(f), PCS2WAV_OK); }
};
using Archive = std::unique_ptr<pcs2wav_archive, ArchiveCloser>;
using Decoder = std::unique_ptr<pcs2wav_decoder, DecoderCloser>;
using Fault = std::unique_ptr<pcs2wav_fault, FaultFreer>;

Archive OpenMemory(const Bytes& bytes) {
  pcs2wav_archive* archive = nullptr;
  EXPECT_EQ(pcs2wav_open_memory(bytes.data(), bytes.size(), "mem.pcs", &archive, nullptr),
            PCS2WAV_OK);
  return Archive(archive);
}

pcs2wav_entry_info Entry(const pcs2wav_archive* archive, std::uint32_t index) {
  pcs2wav_entry_info info{};
  info.struct_size = sizeof info;
  EXPECT_EQ(pcs2wav_archive_entry(archive, index, &info), PCS2WAV_OK);
  return info;
}

std::uint32_t Count(const pcs2wav_archive* archive) {
  std::uint32_t count = 0;
  EXPECT_EQ(pcs2wav_archive_entry_count(archive, &count), PCS2WAV_OK);
  return count;
}

pcs2wav_fault_info Info(const pcs2wav_fault* fault) {
  pcs2wav_fault_info info{};
  info.struct_size = sizeof info;
  EXPECT_EQ(pcs2wav_fault_get(fault, &info), PCS2WAV_OK);
  return info;
}

std::string Text(const pcs2wav_fault* fault, int language) {
  const char* text = nullptr;
  EXPECT_EQ(pcs2wav_fault_text(fault, language, &text), PCS2WAV_OK);
  return text ? text : "";
}

// The WAV file of samples and an entry's format, by the tests' own writer.
Bytes WaveFile(const std::vector<std::int16_t>& samples, const pcs2wav_entry_info& info) {
  Bytes bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(s));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return testing_support::ExpectedWave(
      bytes, {info.channels, info.rate, info.byte_rate, info.block_align, info.bits_per_sample});
}

// Every frame of the entry through a decoder, read in pieces whose sizes
// run through `pieces`.
std::vector<std::int16_t> DecodeInPieces(const pcs2wav_archive* archive, std::uint32_t index,
                                         const std::vector<std::size_t>& pieces) {
  pcs2wav_decoder* raw = nullptr;
  EXPECT_EQ(pcs2wav_decoder_open(archive, index, &raw, nullptr), PCS2WAV_OK);
  Decoder decoder(raw);
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;
  EXPECT_EQ(pcs2wav_decoder_format(decoder.get(), &channels, &rate, &frames), PCS2WAV_OK);
  const unsigned width = channels ? channels : 1;
  std::vector<std::int16_t> all;
  for (std::size_t i = 0;; ++i) {
    const std::size_t want = pieces[i % pieces.size()];
    std::vector<std::int16_t> piece(want * width + 1, 0x5A5A);
    std::size_t read = 99;
    EXPECT_EQ(pcs2wav_decoder_read(decoder.get(), piece.data(), want, &read, nullptr), PCS2WAV_OK);
    EXPECT_LE(read, want);
    EXPECT_EQ(piece[read * width], 0x5A5A) << "a read wrote past its frames";
    all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(read * width));
    if (read < want) break;
  }
  EXPECT_EQ(all.size(), frames * width);
  std::uint64_t at = 0;
  EXPECT_EQ(pcs2wav_decoder_tell(decoder.get(), &at), PCS2WAV_OK);
  EXPECT_EQ(at, frames);
  return all;
}

TEST(Capi, VersionOfTheHeaderAndOfTheLibrary) {
  EXPECT_EQ(pcs2wav_version(), static_cast<unsigned>(PCS2WAV_VERSION_NUMBER));
  EXPECT_STREQ(pcs2wav_version_string(), PCS2WAV_VERSION_STRING);
  EXPECT_STREQ(PCS2WAV_VERSION_STRING, PROJECT_VERSION);
  EXPECT_STREQ(pcs2wav_result_text(PCS2WAV_E_HANDLE),
               "not a live handle of the kind the call takes");
  EXPECT_STREQ(pcs2wav_result_text(12345), "unknown result code");
}

TEST(Capi, GoldenChecksumsThroughTheDecoderInOddPiecesAndAfterSeeks) {
  const testing_support::Table table = testing_support::ReadTable();
  std::mt19937 random(28);
  int checked = 0;
  for (const testing_support::GoldenFixture& f : testing_support::Fixtures()) {
    const Bytes bytes = f.archive.Build();
    const Archive archive = OpenMemory(bytes);
    ASSERT_EQ(Count(archive.get()), f.outputs.size()) << f.name;
    for (std::uint32_t i = 0; i < f.outputs.size(); ++i) {
      const pcs2wav_entry_info info = Entry(archive.get(), i);
      if (f.outputs[i].empty()) {
        EXPECT_NE(info.kind, PCS2WAV_KIND_SOUND);
        continue;
      }
      ASSERT_TRUE(info.wav_name) << f.name << " " << i;
      EXPECT_EQ(std::string(info.wav_name), f.outputs[i]);
      const std::string& golden = table.at({f.name, f.outputs[i]});
      const std::vector<std::int16_t> whole = DecodeInPieces(archive.get(), i, {1, 3, 4093, 7, 2});
      EXPECT_EQ(Sha256Hex(WaveFile(whole, info)), golden) << f.name << " " << f.outputs[i];
      EXPECT_EQ(DecodeInPieces(archive.get(), i, {65537}), whole);
      ++checked;

      // Seeks backwards and forwards, each followed by a read of a few frames.
      const unsigned width = info.channels ? info.channels : 1;
      pcs2wav_decoder* raw = nullptr;
      ASSERT_EQ(pcs2wav_decoder_open(archive.get(), i, &raw, nullptr), PCS2WAV_OK);
      const Decoder decoder(raw);
      for (int seek = 0; seek < 12; ++seek) {
        const std::uint64_t to = info.frames ? random() % (info.frames + 1) : 0;
        ASSERT_EQ(pcs2wav_decoder_seek(decoder.get(), to, nullptr), PCS2WAV_OK);
        std::uint64_t at = 99;
        EXPECT_EQ(pcs2wav_decoder_tell(decoder.get(), &at), PCS2WAV_OK);
        EXPECT_EQ(at, to);
        const std::size_t want = 1 + random() % 300;
        std::vector<std::int16_t> got(want * width);
        std::size_t read = 0;
        ASSERT_EQ(pcs2wav_decoder_read(decoder.get(), got.data(), want, &read, nullptr),
                  PCS2WAV_OK);
        ASSERT_EQ(read, std::min<std::uint64_t>(want, info.frames - to));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(read * width),
                               whole.begin() + static_cast<long>(to * width)))
            << f.name << " " << i << " after a seek to " << to;
      }
      EXPECT_EQ(pcs2wav_decoder_seek(decoder.get(), info.frames + 1, nullptr), PCS2WAV_E_RANGE);
      // The decoder's floats, from the start: each sample / 32768.
      ASSERT_EQ(pcs2wav_decoder_seek(decoder.get(), 0, nullptr), PCS2WAV_OK);
      std::vector<float> first(7 * width);
      std::size_t floatsRead = 0;
      ASSERT_EQ(pcs2wav_decoder_read_float(decoder.get(), first.data(), 7, &floatsRead, nullptr),
                PCS2WAV_OK);
      ASSERT_EQ(floatsRead, std::min<std::uint64_t>(7, info.frames));
      for (std::size_t s = 0; s < floatsRead * width; ++s) {
        ASSERT_EQ(first[s], static_cast<float>(whole[s]) / 32768.0f);
      }

      // Floats: each sample / 32768; one call from any frame on.
      const std::uint64_t from = info.frames / 3;
      std::vector<float> floats(whole.size() + 1);
      std::size_t read = 0;
      ASSERT_EQ(pcs2wav_entry_read(archive.get(), i, from, static_cast<std::size_t>(info.frames),
                                   PCS2WAV_SAMPLES_FLOAT32, floats.data(), &read, nullptr),
                PCS2WAV_OK);
      ASSERT_EQ(read, info.frames - from);
      for (std::size_t s = 0; s < read * width; ++s) {
        ASSERT_EQ(floats[s],
                  static_cast<float>(whole[static_cast<std::size_t>(from * width + s)]) / 32768.0f);
      }

      // The WAV file's bytes, into a buffer and through a callback.
      std::uint64_t size = 0;
      ASSERT_EQ(pcs2wav_entry_wav_size(archive.get(), i, &size), PCS2WAV_OK);
      EXPECT_EQ(size, info.wav_size);
      Bytes wav(static_cast<std::size_t>(size));
      std::size_t written = 0;
      EXPECT_EQ(pcs2wav_entry_wav(archive.get(), i, wav.data(), wav.size() - 1, &written, nullptr),
                PCS2WAV_E_BUFFER);
      ASSERT_EQ(pcs2wav_entry_wav(archive.get(), i, wav.data(), wav.size(), &written, nullptr),
                PCS2WAV_OK);
      EXPECT_EQ(written, size);
      EXPECT_EQ(Sha256Hex(wav), golden);
      Bytes streamed;
      auto take = [](void* user, const void* data, size_t n) -> int {
        auto* into = static_cast<Bytes*>(user);
        into->insert(into->end(), static_cast<const std::uint8_t*>(data),
                     static_cast<const std::uint8_t*>(data) + n);
        return 0;
      };
      ASSERT_EQ(pcs2wav_entry_wav_write(archive.get(), i, take, &streamed, nullptr), PCS2WAV_OK);
      EXPECT_EQ(Sha256Hex(streamed), golden);
    }
  }
  EXPECT_EQ(checked, 3 + 1 + 2 + 3 + 9 + 1);  // demo, worked example, formats, clamps, names, empty
}

TEST(Capi, TheDirectoryAsTheListingShowsIt) {
  const Bytes bytes =
      ArchiveBuilder()
          .Add("sub\\\x90\xBA.snd", SoundEntryBlock(Bytes(10, 0x17), {2, 44100, 176400, 4, 16}))
          .Add(std::string("ab\0cd", 5), Bytes{'t', 'x', 't'})
          .Add("a\tb", SoundEntryBlock({}, {0, 0, 0, 0, 16}))
          .Add(std::string(33, 'n'), Bytes{1})
          .Add({"far", {}, {}, 0x7FFFFF00u, 10u})
          .Add({"cut", {'A', 'C', 'C', 'S', 0}, {}, {}, {}})
          .Build();
  const Archive archive = OpenMemory(bytes);
  ASSERT_EQ(Count(archive.get()), 6u);
  const pcs2wav_entry_info stereo = Entry(archive.get(), 0);
  EXPECT_EQ(stereo.index, 0u);
  EXPECT_EQ(stereo.kind, PCS2WAV_KIND_SOUND);
  EXPECT_STREQ(stereo.name, "sub\\声.snd");
  EXPECT_EQ(std::string(stereo.name_cp932, stereo.name_cp932_size), "sub\\\x90\xBA.snd");
  EXPECT_EQ(stereo.size, 70u);
  EXPECT_EQ(stereo.channels, 2);
  EXPECT_EQ(stereo.rate, 44100u);
  EXPECT_EQ(stereo.samples, 20u);
  EXPECT_EQ(stereo.frames, 10u);
  EXPECT_DOUBLE_EQ(stereo.seconds, 10.0 / 44100);
  EXPECT_STREQ(stereo.wav_name, "sub/声.wav");
  EXPECT_EQ(stereo.wav_size, 44u + 40u);

  const pcs2wav_entry_info text = Entry(archive.get(), 1);
  EXPECT_EQ(text.kind, PCS2WAV_KIND_OTHER);
  EXPECT_STREQ(text.name, "ab");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.stored_name), text.stored_name_size),
            std::string("ab\0cd", 5));
  EXPECT_EQ(text.wav_name, nullptr);
  const char* word = nullptr;
  ASSERT_EQ(pcs2wav_kind_name(text.kind, &word), PCS2WAV_OK);
  EXPECT_STREQ(word, "other");

  const pcs2wav_entry_info tab = Entry(archive.get(), 2);
  EXPECT_STREQ(tab.name, "a\\x09b");
  EXPECT_EQ(tab.name_needs_escapes, 1);
  EXPECT_EQ(tab.wav_name, nullptr) << "a control character is refused as an output name";
  EXPECT_TRUE(std::isnan(tab.seconds));
  EXPECT_EQ(tab.frames, 0u);

  const int reasons[] = {PCS2WAV_BROKEN_NAME_TOO_LONG, PCS2WAV_BROKEN_DATA_OUTSIDE_FILE,
                         PCS2WAV_BROKEN_HEADER_CUT};
  for (std::uint32_t i = 3; i < 6; ++i) {
    const pcs2wav_entry_info broken = Entry(archive.get(), i);
    EXPECT_EQ(broken.kind, PCS2WAV_KIND_BROKEN) << i;
    EXPECT_EQ(broken.broken, reasons[i - 3]) << i;
    pcs2wav_decoder* decoder = nullptr;
    EXPECT_EQ(pcs2wav_decoder_open(archive.get(), i, &decoder, nullptr), PCS2WAV_E_NOT_SOUND);
    EXPECT_EQ(decoder, nullptr);
  }
  ASSERT_EQ(pcs2wav_broken_text(PCS2WAV_BROKEN_NAME_TOO_LONG, &word), PCS2WAV_OK);
  EXPECT_STREQ(word, "the name is longer than a record's 32 bytes");

  std::uint32_t found = 99;
  EXPECT_EQ(pcs2wav_archive_find(archive.get(), "sub\\声.snd", &found), PCS2WAV_OK);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(pcs2wav_archive_find(archive.get(), "nothing", &found), PCS2WAV_E_RANGE);
  const pcs2wav_fault* end = reinterpret_cast<const pcs2wav_fault*>(1);
  EXPECT_EQ(pcs2wav_archive_directory_fault(archive.get(), &end), PCS2WAV_OK);
  EXPECT_EQ(end, nullptr);

  // The -e choices: patterns on the names as listed, and indexes.
  const char* choices[] = {"sub/*", "#2-3", "zzz"};
  std::vector<std::uint8_t> chosen(6, 9);
  std::uint8_t used[3] = {9, 9, 9};
  ASSERT_EQ(pcs2wav_archive_select(archive.get(), choices, 3, chosen.data(), chosen.size(), used),
            PCS2WAV_OK);
  EXPECT_EQ(chosen, (std::vector<std::uint8_t>{1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(used[0] + 10 * used[1] + 100 * used[2], 11);
  const char* malformed[] = {"#3-1"};
  EXPECT_EQ(pcs2wav_archive_select(archive.get(), malformed, 1, chosen.data(), 6, nullptr),
            PCS2WAV_E_PATTERN);
  EXPECT_EQ(pcs2wav_archive_select(archive.get(), choices, 3, chosen.data(), 5, nullptr),
            PCS2WAV_E_BUFFER);
}

TEST(Capi, OpeningFaultsWithTheirFieldsAndTexts) {
  TempDir dir;
  const std::string missing = dir / "missing.PCS";
  pcs2wav_archive* archive = reinterpret_cast<pcs2wav_archive*>(1);
  pcs2wav_fault* raw = nullptr;
  ASSERT_EQ(pcs2wav_open_path(missing.c_str(), &archive, &raw), PCS2WAV_E_FAULT);
  EXPECT_EQ(archive, nullptr);
  Fault fault(raw);
  pcs2wav_fault_info info = Info(fault.get());
  EXPECT_EQ(info.code, PCS2WAV_FAULT_OPEN_ERROR);
  EXPECT_EQ(std::string(info.file), missing);
  EXPECT_EQ(info.has_entry, 0);
#if !defined(_WIN32)
  EXPECT_EQ(info.system_error, ENOENT);
  EXPECT_STREQ(info.reason, std::strerror(ENOENT));
  EXPECT_EQ(Text(fault.get(), PCS2WAV_LANGUAGE_ENGLISH),
            "cannot open '" + missing + "': " + std::strerror(ENOENT));
#else
  EXPECT_EQ(info.system_error, ENOENT);
#endif
  EXPECT_EQ(Text(fault.get(), PCS2WAV_LANGUAGE_JAPANESE), "ファイルオープンエラー！\n" + missing);
  const char* word = nullptr;
  ASSERT_EQ(pcs2wav_fault_code_name(info.code, &word), PCS2WAV_OK);
  EXPECT_STREQ(word, "open-error");

#if defined(_WIN32)
  // A Japanese name, as UTF-16 and as UTF-8.
  const std::string japanese = dir / "音声.PCS";
  fixtures::WriteFile(japanese, fixtures::DemoArchive().Build());
  for (int wide = 0; wide < 2; ++wide) {
    pcs2wav_archive* opened = nullptr;
    ASSERT_EQ(wide ? pcs2wav_open_wide_path(fixtures::PathFromUtf8(japanese).wstring().c_str(),
                                            &opened, nullptr)
                   : pcs2wav_open_path(japanese.c_str(), &opened, nullptr),
              PCS2WAV_OK);
    EXPECT_EQ(Count(opened), 4u);
    EXPECT_EQ(pcs2wav_archive_close(opened), PCS2WAV_OK);
  }
  EXPECT_EQ(pcs2wav_open_wide_path(nullptr, &archive, nullptr), PCS2WAV_E_ARGUMENT);
#endif

  // No voice archive: a cut header, another magic, too many entries.
  for (const Bytes& bytes : {Bytes{'P', 'C', 'C'}, ArchiveBuilder().Magic("RIFF").Build(),
                             ArchiveBuilder().EntryCount(0x80000000u).Build()}) {
    raw = nullptr;
    EXPECT_EQ(pcs2wav_open_memory(bytes.data(), bytes.size(), "x.pcs", &archive, &raw),
              PCS2WAV_E_FAULT);
    fault.reset(raw);
    EXPECT_EQ(Info(fault.get()).code, PCS2WAV_FAULT_NOT_CONVERTIBLE);
    EXPECT_EQ(Text(fault.get(), PCS2WAV_LANGUAGE_JAPANESE),
              "このファイルは変換できません！\nx.pcs");
    EXPECT_EQ(Text(fault.get(), PCS2WAV_LANGUAGE_ENGLISH),
              "'x.pcs' is no voice archive, so it cannot be converted");
  }

  // A directory cut short: the records before the cut, and the fault.
  const Bytes whole =
      ArchiveBuilder().Add("a001", SoundEntryBlock({7})).Add("a002", SoundEntryBlock({7})).Build();
  const Bytes cut(whole.begin(), whole.begin() + 16 + 17 + 5);
  const Archive broken = OpenMemory(cut);
  EXPECT_EQ(Count(broken.get()), 1u);
  const pcs2wav_fault* end = nullptr;
  ASSERT_EQ(pcs2wav_archive_directory_fault(broken.get(), &end), PCS2WAV_OK);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Info(end).code, PCS2WAV_FAULT_BROKEN_ARCHIVE);
  EXPECT_EQ(Text(end, PCS2WAV_LANGUAGE_JAPANESE), "ファイルが壊れています！\nmem.pcs");
  pcs2wav_fault* copy = nullptr;
  ASSERT_EQ(pcs2wav_fault_copy(end, &copy), PCS2WAV_OK);
  EXPECT_EQ(Info(copy).code, PCS2WAV_FAULT_BROKEN_ARCHIVE);
  EXPECT_EQ(pcs2wav_fault_free(copy), PCS2WAV_OK);
}

// A reader of the caller's own over bytes, which fails its reads from the
// `failFrom`-th byte on, gives at most `most` bytes a read, and counts them.
struct Source {
  const Bytes* bytes = nullptr;
  std::uint64_t position = 0;
  std::uint64_t failFrom = UINT64_MAX;
  std::size_t most = SIZE_MAX;
  bool sizeFails = false, seekFails = false, overRead = false;
  int reads = 0;

  pcs2wav_io Io() {
    pcs2wav_io io{};
    io.struct_size = sizeof io;
    io.user = this;
    io.read = [](void* user, void* buffer, size_t size) -> std::int64_t {
      auto& s = *static_cast<Source*>(user);
      ++s.reads;
      if (s.position >= s.failFrom) return -1;
      std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>({size, s.most, s.bytes->size() - s.position}));
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, s.failFrom - s.position));
      std::memcpy(buffer, s.bytes->data() + s.position, n);
      s.position += n;
      return s.overRead ? static_cast<std::int64_t>(size + 1) : static_cast<std::int64_t>(n);
    };
    io.seek = [](void* user, std::uint64_t offset) {
      auto& s = *static_cast<Source*>(user);
      if (s.seekFails) return 1;
      s.position = offset;
      return 0;
    };
    io.size = [](void* user, std::uint64_t* size) {
      auto& s = *static_cast<Source*>(user);
      *size = s.bytes->size();
      return s.sizeFails ? 1 : 0;
    };
    return io;
  }
};

TEST(Capi, CallbacksThatFailOrReadShort) {
  const Bytes codes = fixtures::SpeechLikeCodes(100000, 3);
  // The short entry first, so that the long one's codes lie last.
  const Bytes bytes = ArchiveBuilder()
                          .Add("a002", SoundEntryBlock({1, 2, 3}))
                          .Add("a001", SoundEntryBlock(codes))
                          .Build();
  const Archive reference = OpenMemory(bytes);
  const std::vector<std::int16_t> expected = DecodeInPieces(reference.get(), 1, {100000});

  // A byte a read: the same samples.
  {
    Source source{&bytes};
    source.most = 1;
    const pcs2wav_io io = source.Io();
    pcs2wav_archive* raw = nullptr;
    ASSERT_EQ(pcs2wav_open_io(&io, "cb.pcs", &raw, nullptr), PCS2WAV_OK);
    const Archive archive(raw);
    EXPECT_EQ(DecodeInPieces(archive.get(), 1, {777}), expected);
    EXPECT_GT(source.reads, static_cast<int>(codes.size()));
  }
  struct Case {
    const char* what;
    std::function<void(Source&)> plant;
    int open, code;  // the open's result and fault
  };
  // The directory is read in pieces of 64 KiB from its start.
  const std::uint64_t kDirectoryWindow = 16 + 64 * 1024;
  // A header that cannot be read is a read error, not a file of another kind.
  const Case cases[] = {
      {"the size fails", [](Source& s) { s.sizeFails = true; }, PCS2WAV_E_FAULT,
       PCS2WAV_FAULT_READ_ERROR},
      {"the header cannot be read", [](Source& s) { s.failFrom = 8; }, PCS2WAV_E_FAULT,
       PCS2WAV_FAULT_READ_ERROR},
      {"a seek fails", [](Source& s) { s.seekFails = true; }, PCS2WAV_E_FAULT,
       PCS2WAV_FAULT_READ_ERROR},
      {"a read gives more than asked", [](Source& s) { s.overRead = true; }, PCS2WAV_E_FAULT,
       PCS2WAV_FAULT_READ_ERROR},
      {"the directory cannot be read", [](Source& s) { s.failFrom = 20; }, PCS2WAV_OK,
       PCS2WAV_FAULT_READ_ERROR},
      {"the codes cannot be read", [&](Source& s) { s.failFrom = kDirectoryWindow + 1000; },
       PCS2WAV_OK, 0},
  };
  for (const Case& c : cases) {
    Source source{&bytes};
    c.plant(source);
    const pcs2wav_io io = source.Io();
    pcs2wav_archive* raw = nullptr;
    pcs2wav_fault* fault = nullptr;
    ASSERT_EQ(pcs2wav_open_io(&io, "cb.pcs", &raw, &fault), c.open) << c.what;
    const Archive archive(raw);
    const Fault opened(fault);
    if (c.open != PCS2WAV_OK) {
      EXPECT_EQ(Info(opened.get()).code, c.code) << c.what;
      EXPECT_STREQ(Info(opened.get()).file, "cb.pcs");
      continue;
    }
    const pcs2wav_fault* end = nullptr;
    ASSERT_EQ(pcs2wav_archive_directory_fault(archive.get(), &end), PCS2WAV_OK);
    if (c.code) {
      ASSERT_NE(end, nullptr) << c.what;
      EXPECT_EQ(Info(end).code, c.code) << c.what;
      EXPECT_EQ(Count(archive.get()), 0u);
      continue;
    }
    EXPECT_EQ(end, nullptr);
    // The samples up to the failing code byte, then READ_ERROR; the frames
    // given before it are all good.
    pcs2wav_decoder* decoder = nullptr;
    ASSERT_EQ(pcs2wav_decoder_open(archive.get(), 1, &decoder, nullptr), PCS2WAV_OK);
    const Decoder owned(decoder);
    std::vector<std::int16_t> samples(expected.size());
    std::size_t read = 99;
    ASSERT_EQ(pcs2wav_decoder_read(decoder, samples.data(), samples.size(), &read, &fault),
              PCS2WAV_E_FAULT);
    const Fault readFault(fault);
    EXPECT_EQ(Info(readFault.get()).code, PCS2WAV_FAULT_READ_ERROR);
    // Pieces of codes are read whole: at most the samples before the
    // failing code byte, at least one piece's.
    const std::uint64_t failingCode = kDirectoryWindow + 1000 - (16 + 2 * 17 + 63 + 60);
    EXPECT_LE(read, 2 * failingCode);
    EXPECT_GT(read, 0u);
    EXPECT_TRUE(
        std::equal(samples.begin(), samples.begin() + static_cast<long>(read), expected.begin()));
    Bytes wav(44 + 4 * codes.size());
    std::size_t written = 0;
    EXPECT_EQ(pcs2wav_entry_wav(archive.get(), 1, wav.data(), wav.size(), &written, nullptr),
              PCS2WAV_E_FAULT);
    // The other entry lies before the failure and reads.
    EXPECT_EQ(DecodeInPieces(archive.get(), 0, {5}).size(), 6u);
  }
}

// A handle of every kind, for the table of bad handles.
struct Handles {
  Bytes bytes =
      ArchiveBuilder().Add("a001", SoundEntryBlock({1, 2, 3})).Add("t", Bytes{'t'}).Build();
  Archive archive = OpenMemory(bytes);
  Decoder decoder;
  Fault fault;
  Handles() {
    pcs2wav_decoder* d = nullptr;
    EXPECT_EQ(pcs2wav_decoder_open(archive.get(), 0, &d, nullptr), PCS2WAV_OK);
    decoder.reset(d);
    pcs2wav_archive* a = nullptr;
    pcs2wav_fault* f = nullptr;
    EXPECT_EQ(pcs2wav_open_memory("x", 1, nullptr, &a, &f), PCS2WAV_E_FAULT);
    fault.reset(f);
  }
};

TEST(Capi, BadHandlesAndArgumentsGiveAClearCode) {
  Handles h;
  // Memory that is no handle, and handles of the wrong kind.
  alignas(16) static std::uint8_t zeros[256] = {};
  auto* notArchive = reinterpret_cast<pcs2wav_archive*>(zeros);
  auto* decoderAsArchive = reinterpret_cast<pcs2wav_archive*>(h.decoder.get());
  auto* archiveAsDecoder = reinterpret_cast<pcs2wav_decoder*>(h.archive.get());
  auto* archiveAsFault = reinterpret_cast<pcs2wav_fault*>(h.archive.get());
  pcs2wav_entry_info info{};
  info.struct_size = sizeof info;
  pcs2wav_fault_info faultInfo{};
  faultInfo.struct_size = sizeof faultInfo;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::uint16_t u16 = 0;
  std::size_t n = 0;
  const char* text = nullptr;
  const pcs2wav_fault* constFault = nullptr;
  std::int16_t samples[8];
  std::uint8_t chosen[2];
  char buffer[16];
  pcs2wav_decoder* decoderOut = nullptr;
  pcs2wav_archive* archiveOut = nullptr;
  pcs2wav_fault* faultOut = nullptr;
  pcs2wav_convert_options zeroSized{};
  pcs2wav_rewrite_options badEffort{};
  pcs2wav_rewrite_options_init(&badEffort);
  badEffort.effort = 10;
  pcs2wav_entry_info tooSmall{};
  tooSmall.struct_size = 1;
  pcs2wav_io noRead{};
  noRead.struct_size = sizeof noRead;
  const pcs2wav_archive* a = h.archive.get();
  pcs2wav_decoder* d = h.decoder.get();
  const pcs2wav_fault* f = h.fault.get();
  TempDir dir;
  const std::string folder = dir / "out";

  struct Case {
    const char* call;
    int expected;
    std::function<int()> run;
  };
  const std::vector<Case> cases = {
      {"entry_count(NULL)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_entry_count(nullptr, &u32); }},
      {"entry_count(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_entry_count(notArchive, &u32); }},
      {"entry_count(decoder)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_entry_count(decoderAsArchive, &u32); }},
      {"entry_count(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_entry_count(a, nullptr); }},
      {"entry(decoder)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_entry(decoderAsArchive, 0, &info); }},
      {"entry(, 2)", PCS2WAV_E_RANGE, [&] { return pcs2wav_archive_entry(a, 2, &info); }},
      {"entry(, NULL)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_archive_entry(a, 0, nullptr); }},
      {"entry(struct_size 1)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_entry(a, 0, &tooSmall); }},
      {"find(NULL name)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_find(a, nullptr, &u32); }},
      {"find(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_find(notArchive, "a", &u32); }},
      {"directory_fault(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_directory_fault(notArchive, &constFault); }},
      {"directory_fault(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_directory_fault(a, nullptr); }},
      {"select(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_select(notArchive, nullptr, 0, chosen, 2, nullptr); }},
      {"select(NULL choices)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_select(a, nullptr, 1, chosen, 2, nullptr); }},
      {"select(NULL chosen)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_select(a, nullptr, 0, nullptr, 2, nullptr); }},
      {"archive_close(decoder)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_archive_close(decoderAsArchive); }},
      {"archive_close(NULL)", PCS2WAV_OK, [&] { return pcs2wav_archive_close(nullptr); }},
      {"open_path(NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_open_path(nullptr, &archiveOut, &faultOut); }},
      {"open_path(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_open_path("x", nullptr, &faultOut); }},
      {"open_memory(NULL, 5)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_open_memory(nullptr, 5, nullptr, &archiveOut, nullptr); }},
      {"open_memory(NULL, 0)", PCS2WAV_E_FAULT,
       [&] { return pcs2wav_open_memory(nullptr, 0, nullptr, &archiveOut, nullptr); }},
      {"open_io(NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_open_io(nullptr, nullptr, &archiveOut, nullptr); }},
      {"open_io(no read)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_open_io(&noRead, nullptr, &archiveOut, nullptr); }},
      {"decoder_open(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_open(notArchive, 0, &decoderOut, nullptr); }},
      {"decoder_open(, 1)", PCS2WAV_E_NOT_SOUND,
       [&] { return pcs2wav_decoder_open(a, 1, &decoderOut, nullptr); }},
      {"decoder_open(, 7)", PCS2WAV_E_RANGE,
       [&] { return pcs2wav_decoder_open(a, 7, &decoderOut, nullptr); }},
      {"decoder_open(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_decoder_open(a, 0, nullptr, nullptr); }},
      {"decoder_format(archive)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_format(archiveAsDecoder, &u16, &u32, &u64); }},
      {"decoder_read(archive)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_read(archiveAsDecoder, samples, 1, &n, nullptr); }},
      {"decoder_read(NULL buffer)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_decoder_read(d, nullptr, 1, &n, nullptr); }},
      {"decoder_read(NULL read)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_decoder_read(d, samples, 1, nullptr, nullptr); }},
      {"decoder_read_float(NULL)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_read_float(nullptr, nullptr, 1, &n, nullptr); }},
      {"decoder_seek(, 7)", PCS2WAV_E_RANGE, [&] { return pcs2wav_decoder_seek(d, 7, nullptr); }},
      {"decoder_seek(archive)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_seek(archiveAsDecoder, 0, nullptr); }},
      {"decoder_tell(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_decoder_tell(d, nullptr); }},
      {"decoder_close(archive)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_decoder_close(archiveAsDecoder); }},
      {"decoder_close(NULL)", PCS2WAV_OK, [&] { return pcs2wav_decoder_close(nullptr); }},
      {"entry_read(format 3)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_entry_read(a, 0, 0, 1, 3, samples, &n, nullptr); }},
      {"entry_read(start 7)", PCS2WAV_E_RANGE,
       [&] { return pcs2wav_entry_read(a, 0, 7, 1, PCS2WAV_SAMPLES_INT16, samples, &n, nullptr); }},
      {"entry_read(, 1)", PCS2WAV_E_NOT_SOUND,
       [&] { return pcs2wav_entry_read(a, 1, 0, 1, PCS2WAV_SAMPLES_INT16, samples, &n, nullptr); }},
      {"entry_wav_size(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_entry_wav_size(a, 0, nullptr); }},
      {"entry_wav_size(, 1)", PCS2WAV_E_NOT_SOUND,
       [&] { return pcs2wav_entry_wav_size(a, 1, &u64); }},
      {"entry_wav(, small)", PCS2WAV_E_BUFFER,
       [&] { return pcs2wav_entry_wav(a, 0, buffer, sizeof buffer, &n, nullptr); }},
      {"entry_wav(zeros)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_entry_wav(notArchive, 0, buffer, sizeof buffer, &n, nullptr); }},
      {"entry_wav_write(, NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_entry_wav_write(a, 0, nullptr, nullptr, nullptr); }},
      {"entry_wav_write(refused)", PCS2WAV_E_FAULT,
       [&] {
         return pcs2wav_entry_wav_write(
             a, 0, [](void*, const void*, size_t) { return 1; }, nullptr, nullptr);
       }},
      {"fault_get(archive)", PCS2WAV_E_HANDLE,
       [&] { return pcs2wav_fault_get(archiveAsFault, &faultInfo); }},
      {"fault_get(, NULL)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_fault_get(f, nullptr); }},
      {"fault_text(, 2)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_fault_text(f, 2, &text); }},
      {"fault_text(NULL)", PCS2WAV_E_HANDLE, [&] { return pcs2wav_fault_text(nullptr, 0, &text); }},
      {"fault_other_entry(, 0)", PCS2WAV_E_RANGE,
       [&] { return pcs2wav_fault_other_entry(f, 0, &u32, &text); }},
      {"fault_copy(, NULL)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_fault_copy(f, nullptr); }},
      {"fault_free(archive)", PCS2WAV_E_HANDLE, [&] { return pcs2wav_fault_free(archiveAsFault); }},
      {"fault_free(NULL)", PCS2WAV_OK, [&] { return pcs2wav_fault_free(nullptr); }},
      {"fault_code_name(0)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_fault_code_name(0, &text); }},
      {"fault_code_name(30)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_fault_code_name(30, &text); }},
      {"kind_name(0)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_kind_name(0, &text); }},
      {"broken_text(4)", PCS2WAV_E_ARGUMENT, [&] { return pcs2wav_broken_text(4, &text); }},
      {"convert_options_init(NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_convert_options_init(nullptr); }},
      {"rewrite_options_init(NULL)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_rewrite_options_init(nullptr); }},
      {"convert(zeros)", PCS2WAV_E_HANDLE,
       [&] {
         return pcs2wav_archive_convert(notArchive, folder.c_str(), nullptr, nullptr, nullptr);
       }},
      {"convert(, NULL folder)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_convert(a, nullptr, nullptr, nullptr, nullptr); }},
      {"convert(struct_size 0)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_archive_convert(a, folder.c_str(), &zeroSized, nullptr, nullptr); }},
      {"rewrite(NULL base)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_rewrite(nullptr, "o", nullptr, nullptr, nullptr); }},
      {"rewrite(NULL output)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_rewrite("b", nullptr, nullptr, nullptr, nullptr); }},
      {"rewrite(effort 10)", PCS2WAV_E_ARGUMENT,
       [&] { return pcs2wav_rewrite("b", "o", &badEffort, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    faultOut = reinterpret_cast<pcs2wav_fault*>(1);
    EXPECT_EQ(c.run(), c.expected) << c.call;
    if (faultOut != reinterpret_cast<pcs2wav_fault*>(1)) pcs2wav_fault_free(faultOut);
    pcs2wav_archive_close(archiveOut);
    archiveOut = nullptr;
    pcs2wav_decoder_close(decoderOut);
    decoderOut = nullptr;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Nothing was harmed: the handles still work.
  EXPECT_EQ(Count(a), 2u);
  EXPECT_EQ(pcs2wav_decoder_seek(d, 0, nullptr), PCS2WAV_OK);
}

TEST(Capi, StructuresOfOtherSizesGetOnlyTheirOwnBytes) {
  const Bytes bytes = ArchiveBuilder().Add("a001", SoundEntryBlock({1, 2, 3})).Build();
  const Archive archive = OpenMemory(bytes);
  // A caller built against an older header, whose structure ends before
  // `wav_name`: nothing after its end is written.
  struct Older {
    pcs2wav_entry_info info;
    unsigned char guard[64];
  } older;
  std::memset(&older, 0xA5, sizeof older);
  older.info.struct_size = offsetof(pcs2wav_entry_info, wav_name);
  ASSERT_EQ(pcs2wav_archive_entry(archive.get(), 0, &older.info), PCS2WAV_OK);
  EXPECT_EQ(older.info.struct_size, offsetof(pcs2wav_entry_info, wav_name));
  EXPECT_EQ(older.info.frames, 6u);
  const auto* tail =
      reinterpret_cast<const unsigned char*>(&older.info) + offsetof(pcs2wav_entry_info, wav_name);
  EXPECT_TRUE(std::all_of(tail, reinterpret_cast<const unsigned char*>(&older) + sizeof older,
                          [](unsigned char b) { return b == 0xA5; }));
  // A newer caller's larger one: the fields this library knows, the rest
  // as the caller left it.
  struct Newer {
    pcs2wav_entry_info info;
    std::uint64_t added;
  } newer{};
  newer.info.struct_size = sizeof newer;
  newer.added = 77;
  ASSERT_EQ(pcs2wav_archive_entry(archive.get(), 0, &newer.info), PCS2WAV_OK);
  EXPECT_EQ(newer.info.struct_size, sizeof newer);
  EXPECT_STREQ(newer.info.wav_name, "a001.wav");
  EXPECT_EQ(newer.added, 77u);
  // Options of an older caller: the fields past its size are defaults.
  pcs2wav_convert_options options{};
  options.struct_size = offsetof(pcs2wav_convert_options, on_event);
  options.jobs = 1;
  TempDir dir;
  pcs2wav_convert_result result{};
  result.struct_size = offsetof(pcs2wav_convert_result, passed_over);
  ASSERT_EQ(
      pcs2wav_archive_convert(archive.get(), (dir / "out").c_str(), &options, &result, nullptr),
      PCS2WAV_OK);
  EXPECT_EQ(result.files_written, 1u);
}

TEST(Capi, ADecoderOutlivesItsArchive) {
  const Bytes bytes = ArchiveBuilder().Add("a", SoundEntryBlock(Bytes(300, 0x35))).Build();
  pcs2wav_archive* archive = nullptr;
  ASSERT_EQ(pcs2wav_open_memory(bytes.data(), bytes.size(), nullptr, &archive, nullptr),
            PCS2WAV_OK);
  const std::vector<std::int16_t> expected = DecodeInPieces(archive, 0, {1000});
  pcs2wav_decoder* decoder = nullptr;
  ASSERT_EQ(pcs2wav_decoder_open(archive, 0, &decoder, nullptr), PCS2WAV_OK);
  ASSERT_EQ(pcs2wav_archive_close(archive), PCS2WAV_OK);
  std::vector<std::int16_t> samples(600);
  std::size_t read = 0;
  ASSERT_EQ(pcs2wav_decoder_read(decoder, samples.data(), 600, &read, nullptr), PCS2WAV_OK);
  EXPECT_EQ(samples, expected);
  EXPECT_EQ(pcs2wav_decoder_close(decoder), PCS2WAV_OK);
}

// What a job told its on_event, in order.
struct Told {
  std::vector<std::string> lines;
  int stopAt = -1;  // the event after which on_event asks for a stop
  static int PCS2WAV_CALL Hear(void* user, const pcs2wav_event* event) {
    auto& told = *static_cast<Told*>(user);
    std::string line = std::to_string(event->kind);
    if (event->has_entry) line += " #" + std::to_string(event->entry_index);
    if (event->kind == PCS2WAV_EVENT_FILE_WRITTEN || event->kind == PCS2WAV_EVENT_CHOICE_UNUSED)
      line += std::string(" ") + event->file;
    if (event->kind == PCS2WAV_EVENT_FAULT)
      line += " code " + std::to_string(Info(event->fault).code);
    if (event->kind == PCS2WAV_EVENT_BEGUN || event->kind == PCS2WAV_EVENT_PLANNED)
      line += " of " + std::to_string(event->chosen);
    told.lines.push_back(line);
    return static_cast<int>(told.lines.size()) == told.stopAt;
  }
};

TEST(Capi, ConversionAsPcs2wavDoesIt) {
  const testing_support::Table table = testing_support::ReadTable();
  const Bytes demo = fixtures::DemoArchive().Build();
  TempDir dir;
  fixtures::WriteFile(dir / "VOICE.PCS", demo);
  for (unsigned jobs : {1u, 4u}) {
    // Through callbacks, a byte at most a read, from several threads.
    Source source{&demo};
    source.most = 3;
    const pcs2wav_io io = source.Io();
    pcs2wav_archive* raw = nullptr;
    ASSERT_EQ(pcs2wav_open_io(&io, "VOICE.PCS", &raw, nullptr), PCS2WAV_OK);
    const Archive archive(raw);
    Told told;
    pcs2wav_convert_options options;
    ASSERT_EQ(pcs2wav_convert_options_init(&options), PCS2WAV_OK);
    options.jobs = jobs;
    options.on_event = Told::Hear;
    options.user = &told;
    pcs2wav_convert_result result{};
    result.struct_size = sizeof result;
    const std::string out = dir / ("out" + std::to_string(jobs) + "/sub");
    ASSERT_EQ(pcs2wav_archive_convert(archive.get(), out.c_str(), &options, &result, nullptr),
              PCS2WAV_OK);
    EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_COMPLETED);
    EXPECT_EQ(result.chosen, 4u);
    EXPECT_EQ(result.files_written, 3u);
    EXPECT_EQ(result.bytes_written, 44144u + 64044u + 88244u);
    EXPECT_EQ(result.passed_over, 0u);
    const std::vector<std::string> expected = {
        "1 of 4", "2 #0", "3 #0 a001.wav",   "5 #0", "2 #1", "3 #1 声_02.wav", "5 #1",
        "5 #2",   "2 #3", "3 #3 ひかり.wav", "5 #3"};
    EXPECT_EQ(told.lines, expected) << jobs;
    for (const std::string name : {"a001.wav", "声_02.wav", "ひかり.wav"}) {
      EXPECT_EQ(Sha256Hex(fixtures::ReadFile(out + "/" + name)), table.at({"demo", name}));
    }
  }

  // Chosen entries, a choice that took none, and a malformed one.
  pcs2wav_archive* raw = nullptr;
  ASSERT_EQ(pcs2wav_open_path((dir / "VOICE.PCS").c_str(), &raw, nullptr), PCS2WAV_OK);
  const Archive archive(raw);
  const char* choices[] = {"ひ*", "#0", "nothing*"};
  Told told;
  pcs2wav_convert_options options;
  pcs2wav_convert_options_init(&options);
  options.choices = choices;
  options.choice_count = 3;
  options.on_event = Told::Hear;
  options.user = &told;
  pcs2wav_convert_result result{};
  result.struct_size = sizeof result;
  const std::string chosen = dir / "chosen";
  ASSERT_EQ(pcs2wav_archive_convert(archive.get(), chosen.c_str(), &options, &result, nullptr),
            PCS2WAV_OK);
  EXPECT_EQ(result.chosen, 2u);
  EXPECT_EQ(result.unused_choices, 1u);
  EXPECT_EQ(told.lines.back(), "6 nothing*");
  EXPECT_TRUE(std::filesystem::exists(fixtures::PathFromUtf8(chosen + "/a001.wav")));
  EXPECT_FALSE(std::filesystem::exists(fixtures::PathFromUtf8(chosen + "/声_02.wav")));
  const char* malformed[] = {"#3-1"};
  options.choices = malformed;
  options.choice_count = 1;
  EXPECT_EQ(pcs2wav_archive_convert(archive.get(), chosen.c_str(), &options, nullptr, nullptr),
            PCS2WAV_E_PATTERN);

  // A stop: by the flag before the first entry, and by on_event after the
  // first file, with one job: that file alone.
  options.choices = nullptr;
  options.choice_count = 0;
  volatile int stop = 1;
  options.stop = &stop;
  const std::string stopped = dir / "stopped";
  EXPECT_EQ(pcs2wav_archive_convert(archive.get(), stopped.c_str(), &options, &result, nullptr),
            PCS2WAV_E_STOPPED);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_STOPPED);
  EXPECT_EQ(result.files_written, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(fixtures::PathFromUtf8(stopped)));
  stop = 0;
  told = Told{};
  told.stopAt = 3;  // Begun, EntryStarted, FileWritten
  options.jobs = 1;
  EXPECT_EQ(pcs2wav_archive_convert(archive.get(), stopped.c_str(), &options, &result, nullptr),
            PCS2WAV_E_STOPPED);
  EXPECT_EQ(result.files_written, 1u);
}

TEST(Capi, AConversionThatEndsEarlyGivesItsFault) {
  TempDir dir;
  // A broken entry is passed over; a directory that promises one record
  // more than it holds (the phantom is read from the data, "ACCS": a name
  // of 65 bytes that runs past the end) ends the walk after the files
  // before it.
  const Bytes bytes = ArchiveBuilder()
                          .Add("a001", SoundEntryBlock({7}))
                          .Add(std::string(40, 'n'), Bytes{1})
                          .EntryCount(3)
                          .Build();
  const Archive archive = OpenMemory(bytes);
  Told told;
  pcs2wav_convert_options options;
  pcs2wav_convert_options_init(&options);
  options.on_event = Told::Hear;
  options.user = &told;
  pcs2wav_convert_result result{};
  result.struct_size = sizeof result;
  pcs2wav_fault* raw = nullptr;
  const std::string out = dir / "out";
  ASSERT_EQ(pcs2wav_archive_convert(archive.get(), out.c_str(), &options, &result, &raw),
            PCS2WAV_E_FAULT);
  const Fault fault(raw);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_FAILED);
  EXPECT_EQ(result.passed_over, 1u);
  EXPECT_EQ(result.files_written, 1u);
  EXPECT_EQ(Info(fault.get()).code, PCS2WAV_FAULT_BROKEN_ARCHIVE);
  const std::vector<std::string> expected = {
      "1 of 2",
      "2 #0",
      "3 #0 a001.wav",
      "5 #0",
      "4 #1 code " + std::to_string(PCS2WAV_FAULT_BROKEN_ENTRY),
      "5 #1",
      "4 code " + std::to_string(PCS2WAV_FAULT_BROKEN_ARCHIVE)};
  EXPECT_EQ(told.lines, expected);

  // An output folder that cannot be made: FATAL.
  fixtures::WriteFile(dir / "file", {1});
  const std::string blocked = dir / "file/sub";
  ASSERT_EQ(pcs2wav_archive_convert(archive.get(), blocked.c_str(), nullptr, &result, &raw),
            PCS2WAV_E_FAULT);
  const Fault unusable(raw);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_FATAL);
  EXPECT_EQ(Info(unusable.get()).code, PCS2WAV_FAULT_OUTPUT_FOLDER_UNUSABLE);
  EXPECT_EQ(std::string(Info(unusable.get()).file), blocked);
}

TEST(Capi, RewriteAsWav2pcsDoesIt) {
  TempDir dir;
  const Bytes demo = fixtures::DemoArchive().Build();
  const std::string base = dir / "VOICE.PCS";
  fixtures::WriteFile(base, demo);
  pcs2wav_archive* raw = nullptr;
  ASSERT_EQ(pcs2wav_open_path(base.c_str(), &raw, nullptr), PCS2WAV_OK);
  const Archive archive(raw);
  const std::string out = dir / "out";
  ASSERT_EQ(pcs2wav_archive_convert(archive.get(), out.c_str(), nullptr, nullptr, nullptr),
            PCS2WAV_OK);

  // Every voice put back as it came out: the same archive, byte for byte.
  const char* folder[] = {out.c_str()};
  Told told;
  pcs2wav_rewrite_options options;
  ASSERT_EQ(pcs2wav_rewrite_options_init(&options), PCS2WAV_OK);
  EXPECT_EQ(options.effort, PCS2WAV_EFFORT_DEFAULT);
  options.replacements = folder;
  options.replacement_count = 1;
  options.on_event = Told::Hear;
  options.user = &told;
  pcs2wav_rewrite_result result{};
  result.struct_size = sizeof result;
  const std::string again = dir / "AGAIN.PCS";
  ASSERT_EQ(pcs2wav_rewrite(base.c_str(), again.c_str(), &options, &result, nullptr), PCS2WAV_OK);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_WRITTEN);
  EXPECT_EQ(result.replaced, 3u);
  EXPECT_EQ(result.new_size, demo.size());
  EXPECT_EQ(fixtures::ReadFile(again), demo);
  EXPECT_EQ(told.lines.front(), "7 of 3");
  EXPECT_EQ(told.lines.back().substr(0, 1), "8");

  // One voice by index, a dry run: planned, nothing written.
  const std::string voice = out + "/ひかり.wav";
  const char* one[] = {voice.c_str()};
  const std::int64_t firstEntry[] = {0};
  options.replacements = one;
  options.indexes = firstEntry;
  options.dry_run = 1;
  options.resize = 1;
  options.on_event = nullptr;
  const std::string planned = dir / "PLANNED.PCS";
  ASSERT_EQ(pcs2wav_rewrite(base.c_str(), planned.c_str(), &options, &result, nullptr), PCS2WAV_OK);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_PLANNED);
  EXPECT_FALSE(std::filesystem::exists(fixtures::PathFromUtf8(planned)));
  // ... which is too long for entry 0 without resize: refused, with both lengths.
  options.dry_run = 0;
  options.resize = 0;
  pcs2wav_fault* fault = nullptr;
  ASSERT_EQ(pcs2wav_rewrite(base.c_str(), planned.c_str(), &options, &result, &fault),
            PCS2WAV_E_FAULT);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_REFUSED);
  pcs2wav_fault_info info = Info(fault);
  EXPECT_EQ(info.code, PCS2WAV_FAULT_TOO_LONG);
  EXPECT_EQ(info.found, 44100u);
  EXPECT_EQ(info.needed, 22050u);
  EXPECT_EQ(info.entry_index, 0u);
  EXPECT_STREQ(info.entry_name, "a001");
  EXPECT_EQ(Text(fault, PCS2WAV_LANGUAGE_JAPANESE), Text(fault, PCS2WAV_LANGUAGE_ENGLISH))
      << "the window has no words for wav2pcs's faults";
  pcs2wav_fault_free(fault);
  options.resize = 1;
  ASSERT_EQ(pcs2wav_rewrite(base.c_str(), planned.c_str(), &options, &result, nullptr), PCS2WAV_OK);
  const Archive resized = [&] {
    pcs2wav_archive* a = nullptr;
    EXPECT_EQ(pcs2wav_open_path(planned.c_str(), &a, nullptr), PCS2WAV_OK);
    return Archive(a);
  }();
  EXPECT_EQ(Entry(resized.get(), 0).frames, 44100u);

  // A WAV of another format: its format and the entry's, in plain fields.
  const Bytes stereo = testing_support::ExpectedWave(Bytes(16), {2, 22050, 88200, 4, 16});
  const std::string wrong = dir / "stereo.wav";
  fixtures::WriteFile(wrong, stereo);
  const char* wrongOne[] = {wrong.c_str()};
  options.replacements = wrongOne;
  ASSERT_EQ(pcs2wav_rewrite(base.c_str(), planned.c_str(), &options, &result, &fault),
            PCS2WAV_E_FAULT);
  info = Info(fault);
  EXPECT_EQ(info.code, PCS2WAV_FAULT_WRONG_FORMAT);
  EXPECT_EQ(info.found_format.channels, 2);
  EXPECT_EQ(info.needed_format.channels, 1);
  EXPECT_EQ(info.needed_format.sample_rate, 22050u);
  EXPECT_EQ(info.found_format.pcm, 1);
  pcs2wav_fault_free(fault);

  // Two entries that one file name matches: the fault names both.
  const Bytes twins = ArchiveBuilder()
                          .Add("a.b.c", SoundEntryBlock({7}))
                          .Add("a.b.d", SoundEntryBlock({7}))
                          .Build();
  const std::string twinsBase = dir / "twins.pcs";
  fixtures::WriteFile(twinsBase, twins);
  const std::string ab = dir / "a.b.wav";
  fixtures::WriteFile(ab, testing_support::ExpectedWave(Bytes(4)));
  const char* abOne[] = {ab.c_str()};
  options.replacements = abOne;
  options.indexes = nullptr;
  ASSERT_EQ(pcs2wav_rewrite(twinsBase.c_str(), planned.c_str(), &options, &result, &fault),
            PCS2WAV_E_FAULT);
  info = Info(fault);
  EXPECT_EQ(info.code, PCS2WAV_FAULT_MATCHES_SEVERAL);
  ASSERT_EQ(info.other_entry_count, 2u);
  std::uint32_t index = 0;
  const char* name = nullptr;
  ASSERT_EQ(pcs2wav_fault_other_entry(fault, 1, &index, &name), PCS2WAV_OK);
  EXPECT_EQ(index, 1u);
  EXPECT_STREQ(name, "a.b.d");
  pcs2wav_fault_free(fault);

  // A stop asked before it starts: nothing written.
  volatile int stop = 1;
  options.replacements = folder;
  options.stop = &stop;
  const std::string stopped = dir / "STOPPED.PCS";
  EXPECT_EQ(pcs2wav_rewrite(base.c_str(), stopped.c_str(), &options, &result, nullptr),
            PCS2WAV_E_STOPPED);
  EXPECT_EQ(result.outcome, PCS2WAV_OUTCOME_STOPPED);
  EXPECT_FALSE(std::filesystem::exists(fixtures::PathFromUtf8(stopped)));
}

TEST(Capi, EveryPrefixOfAnArchiveOpensOrFailsCleanly) {
  const Bytes whole = fixtures::DemoArchive().Build();
  for (std::size_t n = 0; n <= whole.size(); n += n < 200 ? 1 : 97) {
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<long>(n));
    pcs2wav_archive* raw = nullptr;
    pcs2wav_fault* fault = nullptr;
    const int opened = pcs2wav_open_memory(prefix.data(), prefix.size(), "p", &raw, &fault);
    const Archive archive(raw);
    const Fault refused(fault);
    if (n < 16) {
      ASSERT_EQ(opened, PCS2WAV_E_FAULT) << n;
      continue;
    }
    ASSERT_EQ(opened, PCS2WAV_OK) << n;
    for (std::uint32_t i = 0; i < Count(archive.get()); ++i) {
      const pcs2wav_entry_info info = Entry(archive.get(), i);
      if (info.kind != PCS2WAV_KIND_SOUND) continue;
      EXPECT_EQ(DecodeInPieces(archive.get(), i, {4001}).size(),
                info.frames * std::max<unsigned>(info.channels, 1u));
    }
  }
}

}  // namespace
