// wav2pcs end to end: round trips through pcs2wav, the bytes it keeps, and
// the inputs it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "Subprocess.h"
#include "TestSupport.h"
#include "WaveFiles.h"
#include "engine/codec/AdpcmDecoder.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using fixtures::SoundFormat;
using testing_support::Bytes;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;
using namespace testing_support::wave_files;

ProcessResult Run(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return RunProcess(args);
}
ProcessResult Wav2pcs(std::vector<std::string> args) { return Run(WAV2PCS_PATH, std::move(args)); }
ProcessResult Pcs2wav(std::vector<std::string> args) { return Run(PCS2WAV_PATH, std::move(args)); }

// A WAV as a writer into a pipe leaves it (ffmpeg's layout: its LIST chunk
// first): the sizes it could not go back to, and the data up to the end of
// the file, with no pad byte.
Bytes Streamed(std::uint32_t riffSize, std::uint32_t dataSize, const Bytes& pcm) {
  const Bytes list{'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 6, 0, 0, 0, 'L', 'a', 'v', 'f', '5', 0};
  Bytes w = Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"LIST", list}}, riffSize);
  for (char c : {'d', 'a', 't', 'a'}) w.push_back(static_cast<std::uint8_t>(c));
  PutU32(w, dataSize);
  w.insert(w.end(), pcm.begin(), pcm.end());
  return w;
}

// Where each record and block of a built archive lies, by the builder's own
// layout, never by the engine's reading: records back to back from byte 16,
// 13 + NameLength bytes each, then `padding` bytes, then the blocks in entry
// order, each DataOffset counted from the end of the padding.
struct Placed {
  std::uint64_t record = 0;
  std::uint64_t block = 0;
  std::uint32_t dataSize = 0;
  std::size_t nameLength = 0;
  std::uint64_t Samples() const { return 2 * (std::uint64_t{dataSize} - 60); }
  std::uint64_t DataFields() const { return record + 5 + nameLength; }
};
std::vector<Placed> LayoutOf(const ArchiveBuilder& builder, std::uint32_t padding = 0) {
  std::vector<Placed> placed;
  std::uint64_t record = 16;
  for (const auto& e : builder.Entries()) record += 13 + e.Name.size();
  const std::uint64_t base = record + padding;
  record = 16;
  std::uint64_t offset = 0;
  for (const auto& e : builder.Entries()) {
    placed.push_back(
        {record, base + offset, static_cast<std::uint32_t>(e.Data.size()), e.Name.size()});
    record += 13 + e.Name.size();
    offset += e.Data.size();
  }
  return placed;
}

Bytes CodesOf(const Bytes& archive, const Placed& entry) {
  return Bytes(archive.begin() + static_cast<std::ptrdiff_t>(entry.block + 60),
               archive.begin() + static_cast<std::ptrdiff_t>(entry.block + entry.dataSize));
}

double Snr(const Samples& x, const Samples& y) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    signal += double(x[i]) * x[i];
    noise += (double(x[i]) - y[i]) * (double(x[i]) - y[i]);
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

using Wav2Pcs = testing_support::InputAndOutputFolders;

TEST_F(Wav2Pcs, UsageAndInformation) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* outStart;
    const char* errStart;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 2, "", "wav2pcs: no base archive given"},
           {{"b.pcs"}, 2, "", "wav2pcs: no output archive given (-o NEW.PCS)"},
           {{"-o", "n.pcs", "--effort", "99", "b.pcs"}, 2, "", "wav2pcs: invalid effort '99'"},
           {{"-o", "n.pcs", "--bogus", "b.pcs"}, 2, "", "wav2pcs: unknown option '--bogus'"},
           {{"-o", "n.pcs", "--jobs=257", "b.pcs"}, 2, "", "wav2pcs: invalid number of jobs '257'"},
           {{"b.pcs", "-o"}, 2, "", "wav2pcs: option '-o' needs a file"},
           {{"-o", "n.pcs", "--eff", "99", "b.pcs"}, 2, "", "wav2pcs: invalid effort '99'"},
           {{"--vers"}, 0, "wav2pcs 1.0.0\n", ""},
           {{"--help"}, 0, "Usage: wav2pcs -o NEW.PCS", ""},
           {{"--version"}, 0, "wav2pcs 1.0.0\n", ""}}) {
    auto r = Wav2pcs(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
  }
  // A stop's status is that of its signal, as for pcs2wav.
  EXPECT_NE(
      Wav2pcs({"--help"}).out.find("128 + the\nsignal's number when stopped (130 for Ctrl-C)"),
      std::string::npos);
}

// pcs2wav's output put back: the original codes are one path with no error
// at all, so the search at the default effort finds samples as close; the
// fastest effort, one code at a time, may stray and is only held to a floor.
TEST_F(Wav2Pcs, RoundTripThroughPcs2wav) {
  const SoundFormat stereo{2, 11025, 44100, 4, 16};
  ArchiveBuilder builder;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    builder.Add("v" + std::to_string(seed), SoundEntryBlock(fixtures::SpeechLikeCodes(4000, seed)));
  }
  builder.Add("d.1\\a001", SoundEntryBlock(fixtures::SpeechLikeCodes(3000, 7), stereo, 0x5A));
  builder.Add("noise", SoundEntryBlock(Bytes(2000, 0x9C)));
  std::filesystem::create_directory(out.path() / "wav");
  std::filesystem::create_directory(out.path() / "wav" / "d.1");
  const std::string base = Put("base.pcs", builder.Build());
  ASSERT_EQ(Pcs2wav({"-q", "-o", out / "wav", base}).exitCode, 0);

  const auto entries = LayoutOf(builder);
  const Bytes original = fixtures::ReadFile(base);
  struct Run {
    const char* what;
    std::vector<std::string> options;
    bool exact;  // every entry must decode as before
  };
  // The fastest effort one entry at a time; the default on several threads.
  for (const Run& run : {Run{"effort 0", {"--effort", "0", "-j", "1"}, false},
                         Run{"the default effort", {"-j", "8"}, true}}) {
    const std::string result = out / "new.pcs";
    std::vector<std::string> args = run.options;
    args.insert(args.end(), {"-q", "-o", result, base, out / "wav"});
    auto r = Wav2pcs(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes rewritten = fixtures::ReadFile(result);
    ASSERT_EQ(rewritten.size(), original.size());
    std::size_t exact = 0;
    double worst = INFINITY;
    for (const auto& entry : entries) {
      const Samples before = Decode(CodesOf(original, entry));
      const Samples after = Decode(CodesOf(rewritten, entry));
      exact += before == after;
      worst = std::min(worst, Snr(before, after));
    }
    std::cout << run.what << ": " << exact << " of " << entries.size()
              << " entries decode exactly; lowest SNR " << worst << " dB\n";
    EXPECT_GE(worst, 40.0) << run.what;
    if (run.exact) {
      EXPECT_EQ(exact, entries.size()) << run.what;
    }
  }
}

// Every byte outside the replaced codes stays: the table gives each case's
// archive, replacements and the entries whose codes may change; with
// --resize, the one record that changes and the block appended.
TEST_F(Wav2Pcs, KeepsEveryByteOutsideTheReplacedCodes) {
  const Bytes codesA = fixtures::SpeechLikeCodes(1000, 11);
  const Bytes other = fixtures::SpeechLikeCodes(1000, 12);
  const Samples otherSamples = Decode(other);
  const Samples shortSamples(otherSamples.begin(), otherSamples.begin() + 700);
  const Samples subSamples(otherSamples.begin(), otherSamples.begin() + 1600);
  const Samples longSamples = Decode(fixtures::SpeechLikeCodes(1500, 13));
  ArchiveBuilder builder;
  builder.Add("a001", SoundEntryBlock(codesA, {}, 0x77))
      .Add("readme.txt", Bytes{'h', 'i', '\n'})
      .Add("d.1\\a001", SoundEntryBlock(fixtures::SpeechLikeCodes(800, 14)))
      .Add("dup.snd", SoundEntryBlock(Bytes(500, 0x11)))
      .Add("dup.raw", SoundEntryBlock(Bytes(500, 0x22)))
      .Padding(37);
  Bytes archive = builder.Build();
  for (char b : {'t', 'a', 'i', 'l'}) archive.push_back(static_cast<std::uint8_t>(b));
  const std::string base = Put("base.pcs", archive);
  const auto entries = LayoutOf(builder, 37);
  // BaseOffset, as the builder sets it: the end of the padding.
  const auto baseOffset = static_cast<std::uint32_t>(entries.front().block);

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;  // written below `in`
    std::vector<std::string> operands;                 // after BASE, relative to `in`
    std::vector<std::uint32_t> replaced;               // entries whose codes change
    bool resize = false;
    std::optional<Samples> expected;  // what the one replaced entry decodes to
  };
  const std::vector<Case> cases = {
      {"no replacement", {}, {}, {}, false, std::nullopt},
      {"a sub-folder", {{"r/d.1/a001.WAV", Wav(subSamples)}}, {"r"}, {2}, false, subSamples},
      {"a file by its name",
       {{"x/a001.wav", Wav(otherSamples)}},
       {"x/a001.wav"},
       {0},
       false,
       otherSamples},
      {"INDEX=FILE reaches one of two duplicates",
       {{"any.wav", Wav(Decode(Bytes(500, 0x33)))}},
       {"4=any.wav"},
       {4},
       false,
       Decode(Bytes(500, 0x33))},
      {"a shorter recording, padded with silence",
       {{"a001.wav", Wav(shortSamples)}},
       {"a001.wav"},
       {0},
       false,
       std::nullopt},
      {"--resize, the same length stays in place",
       {{"a001.wav", Wav(otherSamples)}},
       {"a001.wav"},
       {0},
       true,
       otherSamples},
      {"--resize, a longer recording at the end",
       {{"a001.wav", Wav(longSamples)}},
       {"a001.wav"},
       {0},
       true,
       longSamples},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(in.path() / "r");
    std::filesystem::remove_all(in.path() / "x");
    for (const auto& [name, bytes] : c.files) Put(name, bytes);
    std::vector<std::string> args{"-q", "-o", out / "new.pcs"};
    if (c.resize) args.push_back("--resize");
    args.push_back(base);
    for (const std::string& operand : c.operands) {
      const std::size_t equals = operand.find('=');
      args.push_back(equals == std::string::npos
                         ? in / operand
                         : operand.substr(0, equals + 1) + (in / operand.substr(equals + 1)));
    }
    auto r = Wav2pcs(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fixtures::ReadFile(base), archive) << "the base is never changed";
    const Bytes result = fixtures::ReadFile(out / "new.pcs");

    Bytes expected = archive;
    const bool appended =
        c.resize && !c.replaced.empty() && c.expected->size() != entries[c.replaced[0]].Samples();
    for (std::uint32_t index : c.replaced) {
      const auto& e = entries[index];
      if (appended) {
        // The record's DataOffset and DataSize, and the block at the end:
        // the entry's own header, then the new codes.
        const std::uint64_t field = e.DataFields();
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size()) - baseOffset;
        const auto size = static_cast<std::uint32_t>(60 + (c.expected->size() + 1) / 2);
        Bytes fields;
        PutU32(fields, offset);
        PutU32(fields, size);
        std::copy(fields.begin(), fields.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(field));
        expected.insert(expected.end(), archive.begin() + static_cast<std::ptrdiff_t>(e.block),
                        archive.begin() + static_cast<std::ptrdiff_t>(e.block + 60));
        expected.insert(expected.end(),
                        result.begin() + static_cast<std::ptrdiff_t>(archive.size() + 60),
                        result.end());
      } else {
        std::copy(result.begin() + static_cast<std::ptrdiff_t>(e.block + 60),
                  result.begin() + static_cast<std::ptrdiff_t>(e.block + e.dataSize),
                  expected.begin() + static_cast<std::ptrdiff_t>(e.block + 60));
      }
    }
    ASSERT_EQ(result.size(), expected.size());
    EXPECT_TRUE(result == expected) << "bytes outside the replaced codes changed";
    if (c.expected) {
      Placed now = entries[c.replaced[0]];
      if (appended) {
        now.block = archive.size();
        now.dataSize = static_cast<std::uint32_t>(60 + (c.expected->size() + 1) / 2);
      }
      EXPECT_EQ(Decode(CodesOf(result, now)), *c.expected);
    }
  }
}

TEST_F(Wav2Pcs, DryRunShowsThePlanAndWritesNothing) {
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(22050 / 2))).Build());
  Put("w/a001.wav", Wav(Samples(11025)));
  auto r = Wav2pcs({"-n", "-o", out / "new.pcs", base, in / "w"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "index\tname\tfile\tseconds\tblock\n0\ta001\t" + in / "w" +
                       "/a001.wav\t0.500\tin place, padded to 1.000 s\n");
  EXPECT_TRUE(out.Files().empty());
}

// Each refusal names the file and what is wrong, and leaves no output and
// the base as it was.
TEST_F(Wav2Pcs, RefusesAndWritesNothing) {
  const Bytes codes = fixtures::SpeechLikeCodes(11025, 21);  // one second
  const Samples samples = Decode(codes);
  const Samples longer = Decode(fixtures::SpeechLikeCodes(11100, 22));
  const Bytes archive = ArchiveBuilder()
                            .Add("a001", SoundEntryBlock(codes))
                            .Add("readme.txt", Bytes{'h', 'i'})
                            .Add("a.b.c", SoundEntryBlock(Bytes(10)))
                            .Add("a.b.d", SoundEntryBlock(Bytes(10)))
                            .Add("s1", SoundEntryBlock(Bytes(10)))
                            .Add({"s2", {}, std::nullopt, 11085 + 2 + 70 + 70, 70})
                            .Build();
  const std::string base = Put("base.pcs", archive);
  const Bytes pcm = SampleBytes(samples);
  const Bytes data8(samples.size(), 0x80);

  struct Case {
    Case(const char* w, Bytes file, std::string given, std::string text, std::string o = "")
        : what(w),
          wav(std::move(file)),
          operand(std::move(given)),
          message(std::move(text)),
          output(std::move(o)) {}
    const char* what;
    Bytes wav;            // written under the replacement's file name
    std::string operand;  // the replacement; "a001.wav" when empty
    std::string message;  // part of stderr
    std::string output;   // -o, relative to `out` unless it starts with '/'
  };
  const std::string ffmpeg = "ffmpeg -i 'file:" + in / "a001.wav" +
                             "' -c:a pcm_s16le -ar 22050 -ac 1 'file:" + in / "a001.16bit.wav" +
                             "' && mv -- '" + in / "a001.16bit.wav" + "' '" + in / "a001.wav" + "'";
  const std::vector<Case> cases = {
      {"8-bit PCM", Riff({{"fmt ", Fmt(1, 1, 22050, 8)}, {"data", data8}}), "",
       "is 8-bit PCM, 22050 Hz, mono; entry 0 'a001' needs 16-bit PCM, 22050 Hz, mono.\n"
       "Convert it with:\n  " +
           ffmpeg},
      {"24-bit PCM", Riff({{"fmt ", Fmt(1, 1, 22050, 24)}, {"data", Bytes(30)}}), "",
       "is 24-bit PCM"},
      {"floating point", Riff({{"fmt ", Fmt(3, 1, 22050, 32)}, {"data", Bytes(40)}}), "",
       "is 32-bit floating point, 22050 Hz, mono; entry 0 'a001' needs"},
      // Named for the format inside, as ffmpeg writes floating point.
      {"extensible floating point",
       Riff({{"fmt ", Extensible(3, 1, 22050, 32)}, {"data", Bytes(8)}}), "",
       "is 32-bit floating point, 22050 Hz, mono; entry 0 'a001' needs"},
      {"extensible of an unknown sub-format",
       [] {
         Bytes format = Extensible(3, 1, 22050, 32);
         format.back() ^= 0xFF;  // the last byte of the GUID's suffix
         return Riff({{"fmt ", format}, {"data", Bytes(8)}});
       }(),
       "", "is extensible format of an unknown sub-format, 22050 Hz, mono"},
      {"extensible A-law", Riff({{"fmt ", Extensible(6, 1, 22050, 8)}, {"data", data8}}), "",
       "is A-law, 22050 Hz, mono"},
      {"A-law", Riff({{"fmt ", Fmt(6, 1, 22050, 8)}, {"data", data8}}), "",
       "is A-law, 22050 Hz, mono"},
      {"µ-law", Riff({{"fmt ", Fmt(7, 1, 22050, 8)}, {"data", data8}}), "",
       "is µ-law, 22050 Hz, mono"},
      {"IMA ADPCM", Riff({{"fmt ", Fmt(0x11, 1, 22050, 4)}, {"data", Bytes(8)}}), "",
       "is IMA ADPCM, 22050 Hz, mono"},
      {"an uncommon format tag", Riff({{"fmt ", Fmt(0x1234, 1, 22050, 8)}, {"data", data8}}), "",
       "is format 0x1234, 22050 Hz, mono"},
      {"another rate", Wav(samples, 1, 44100), "", "is 16-bit PCM, 44100 Hz, mono; entry 0"},
      {"stereo for a mono entry", Wav(samples, 2), "", "is 16-bit PCM, 22050 Hz, stereo"},
      {"a data chunk past the end", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", pcm, 1u << 20}}),
       "", "is truncated"},
      {"a RIFF size past the end", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", pcm}}, 1u << 24),
       "", "is truncated"},
      {"a streamed file whose data chunk claims a size past the end",
       Streamed(0xFFFFFFFF, static_cast<std::uint32_t>(pcm.size() + 2), pcm), "", "is truncated"},
      {"a data size 0xFFFFFFFF in a RIFF chunk that ends before the file does",
       [&] {
         Bytes w =
             Streamed(static_cast<std::uint32_t>(Streamed(0, 0, pcm).size() - 8), 0xFFFFFFFF, pcm);
         w.insert(w.end(), {'j', 'u', 'n', 'k'});
         return w;
       }(),
       "", "is truncated"},
      {"a streamed file's data of an odd length",
       Streamed(0xFFFFFFFF, 0xFFFFFFFF, Bytes(pcm.begin(), pcm.end() - 1)), "",
       "has " + std::to_string(pcm.size() - 1) +
           " bytes of samples, not a whole number of 2-byte sample frames"},
      {"RF64",
       [&] {
         Bytes w =
             Riff({{"ds64", Bytes(28)}, {"fmt ", Fmt(1, 1, 22050, 16)}, {"data", pcm}}, 0xFFFFFFFF);
         std::copy_n("RF64", 4, w.begin());
         return w;
       }(),
       "", "is an RF64 file, not a RIFF/WAVE file.\nConvert it with:\n  " + ffmpeg},
      {"AIFF", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}, "",
       "is an AIFF file, not a RIFF/WAVE file.\nConvert it with:\n  " + ffmpeg},
      {"the file cut short",
       [&] {
         Bytes w = Wav(samples);
         w.pop_back();
         return w;
       }(),
       "", "is truncated"},
      {"no data chunk", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}}), "", "has no data chunk"},
      {"no format chunk", Riff({{"data", pcm}}), "", "has no format chunk"},
      {"an odd data size",
       Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", Bytes(pcm.begin(), pcm.end() - 1)}}), "",
       "not a whole number of 2-byte sample frames"},
      {"a RIFF size too small for \"WAVE\"",
       Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", pcm}}, 3), "", "is no RIFF/WAVE file"},
      {"not RIFF", Bytes{'R', 'I', 'F', 'Q', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "",
       "is no RIFF/WAVE file"},
      {"a longer recording", Wav(longer), "",
       "lasts 1.007 s, longer than entry 0 'a001' (1.000 s); give --resize"},
      {"an unknown name", Wav(samples), "a002.wav", "matches no sound entry"},
      {"a name two entries share", Wav(samples), "a.b.wav",
       "matches more than one entry: 2 'a.b.c' and 3 'a.b.d' all become 'a.b.wav'"},
      {"an index that is no sound", Wav(samples), "1=a001.wav",
       "entry 1 'readme.txt' is not a sound"},
      {"an index past the directory", Wav(samples), "9=a001.wav", "the archive has no entry 9"},
      {"an entry whose bytes another shares", Wav(Samples(20)), "s1.wav",
       "entry 4 's1' shares its bytes with entry 5 's2'; give --resize"},
      {"-o is the base", Wav(samples), "", "is the base archive", base},
      {"-o is a link to the base", Wav(samples), "", "is the base archive", "link.pcs"},
      {"-o is a hard link to the base", Wav(samples), "", "is the base archive", "hard.pcs"},
      {"-o in a missing folder", Wav(samples), "", "ファイルオープンエラー！\n", "missing/new.pcs"},
  };
  std::filesystem::create_symlink(base, out.path() / "link.pcs");
  std::filesystem::create_hard_link(base, out.path() / "hard.pcs");
  const auto before = out.Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(in.path() / "a001.wav");
    std::filesystem::remove(in.path() / "a.b.wav");
    std::filesystem::remove(in.path() / "a002.wav");
    std::filesystem::remove(in.path() / "s1.wav");
    const std::string operand = c.operand.empty() ? "a001.wav" : c.operand;
    const std::size_t equals = operand.find('=');
    const std::string fileName = equals == std::string::npos ? operand : operand.substr(equals + 1);
    Put(fileName, c.wav);
    const std::string output = c.output.empty()     ? out / "new.pcs"
                               : c.output[0] == '/' ? c.output
                                                    : out / c.output;
    const std::string replacement = equals == std::string::npos
                                        ? in / operand
                                        : operand.substr(0, equals + 1) + (in / fileName);
    auto r = Wav2pcs({"-q", "-o", output, base, replacement});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(fixtures::ReadFile(base), archive);
    EXPECT_EQ(out.Files(), before) << "an output or a temporary file was left";
  }
}

// A replacement that is not there, file or folder, is refused with the
// system's reason, as any file that does not open; -o naming a folder is
// refused before anything is read.
TEST_F(Wav2Pcs, SaysWhyAPathCannotBeUsed) {
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(600, 0x88))).Build());
  const std::string wav = Put("a001.wav", Wav(Decode(Bytes(600, 0x11))));
  for (const std::string& missing :
       {in / "nosuchdir/", in / "nosuchdir/a001.wav", in / "a002.wav", in / "a001.wav/"}) {
    SCOPED_TRACE(missing);
    const auto r = Wav2pcs({"-n", base, missing});
    EXPECT_EQ(r.exitCode, 1);
    const std::string reason =
        missing.ends_with(".wav/") ? "Not a directory" : "No such file or directory";
    EXPECT_EQ(r.err, "ファイルオープンエラー！\n" + missing + "\n" + reason + "\n");
  }
  std::filesystem::create_directory(out.path() / "sub");
  for (const std::string& folder : {out / "sub", out / "sub/", out.path().string()}) {
    SCOPED_TRACE(folder);
    const auto r = Wav2pcs({"-q", "-o", folder, base, wav});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "wav2pcs: '" + folder + "' is a folder; give a file name\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(out.path() / "sub"));
}

// The layouts a WAV file may have all give the same samples: extra chunks
// before and after, an odd chunk with its pad byte, WAVE_FORMAT_EXTENSIBLE
// with the PCM sub-format, bytes after the RIFF chunk, and a file written
// into a pipe, whose sizes were never filled in.
TEST_F(Wav2Pcs, ReadsEveryLayoutOfTheSameSamples) {
  const Bytes codes = fixtures::SpeechLikeCodes(600, 31);
  const Samples samples = Decode(codes);
  const Bytes pcm = SampleBytes(samples);
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(600, 0x88))).Build());
  ASSERT_EQ(
      Wav2pcs({"-q", "-o", out / "canonical.pcs", base, Put("a001.wav", Wav(samples))}).exitCode,
      0);
  const Bytes expected = fixtures::ReadFile(out / "canonical.pcs");
  Bytes trailing = Wav(samples);
  for (char b : {'j', 'u', 'n', 'k'}) trailing.push_back(static_cast<std::uint8_t>(b));
  const Bytes fact{0x58, 0x02, 0, 0};
  for (const auto& [what, wav] : std::vector<std::pair<const char*, Bytes>>{
           {"LIST (odd) and fact chunks first", Riff({{"LIST", Bytes{'I', 'N', 'F', 'O', 'x'}},
                                                      {"fmt ", Fmt(1, 1, 22050, 16)},
                                                      {"fact", fact},
                                                      {"data", pcm}})},
           {"data before fmt, a chunk after",
            Riff({{"data", pcm}, {"fmt ", Fmt(1, 1, 22050, 16)}, {"id3 ", Bytes{1, 2, 3}}})},
           {"extensible PCM", Riff({{"fmt ", Extensible(1, 1, 22050, 16)}, {"data", pcm}})},
           {"bytes after the RIFF chunk", trailing},
           {"ffmpeg into a pipe: RIFF and data sizes 0xFFFFFFFF",
            Streamed(0xFFFFFFFF, 0xFFFFFFFF, pcm)},
           {"RIFF and data sizes 0", Streamed(0, 0, pcm)},
           {"a RIFF size 0 over a data size as written",
            Streamed(0, static_cast<std::uint32_t>(pcm.size()), pcm)},
           {"a RIFF size as written over a data size 0xFFFFFFFF",
            Streamed(static_cast<std::uint32_t>(Streamed(0, 0, pcm).size() - 8), 0xFFFFFFFF, pcm)},
       }) {
    SCOPED_TRACE(what);
    auto r = Wav2pcs({"-q", "-o", out / "new.pcs", base, Put("a001.wav", wav)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fixtures::ReadFile(out / "new.pcs") == expected);
  }
}

// The output is none of the inputs, however it is named or found: not the
// replacement itself, nor the file a replacement folder holds. The user's
// recording is never overwritten.
TEST_F(Wav2Pcs, RefusesAnOutputThatIsAReplacement) {
  const Bytes codes = fixtures::SpeechLikeCodes(500, 31);
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(codes)).Build());
  const Bytes take = Wav(Decode(codes));
  const std::string single = Put("take.wav", take);
  const std::string inFolder = Put("r/a001.wav", take);
  struct Case {
    const char* what;
    std::string output, replacement, kept;
  };
  for (const Case& c : std::vector<Case>{
           {"the replacement", single, "0=" + single, single},
           {"the replacement by another spelling", in / "r/../take.wav", "0=" + single, single},
           {"a file the replacement folder holds", inFolder, in / "r", inFolder},
       }) {
    SCOPED_TRACE(c.what);
    auto r = Wav2pcs({"-q", "-o", c.output, base, c.replacement});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the replacement for entry 0 'a001', so give another name"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fixtures::ReadFile(c.kept), take) << "the recording is kept";
    for (const auto& entry : std::filesystem::directory_iterator(in.path() / "r")) {
      EXPECT_EQ(entry.path().filename(), "a001.wav") << "no temporary file is left";
    }
  }
}

// A shorter recording is padded with silence: its archive is the very one
// made from the same samples padded with zeros by hand.
TEST_F(Wav2Pcs, PadsAShorterRecordingWithSilence) {
  const Bytes codes = fixtures::SpeechLikeCodes(2000, 41);
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(codes)).Build());
  const Samples whole = Decode(fixtures::SpeechLikeCodes(2000, 42));
  Samples shorter(whole.begin(), whole.begin() + 2500);
  Samples padded = shorter;
  padded.resize(whole.size(), 0);
  const std::string a = Put("short/a001.wav", Wav(shorter));
  const std::string b = Put("padded/a001.wav", Wav(padded));
  ASSERT_EQ(Wav2pcs({"-q", "-o", out / "short.pcs", base, a}).exitCode, 0);
  ASSERT_EQ(Wav2pcs({"-q", "-o", out / "padded.pcs", base, b}).exitCode, 0);
  EXPECT_TRUE(fixtures::ReadFile(out / "short.pcs") == fixtures::ReadFile(out / "padded.pcs"));
}

// A replacement longer than one piece of the encoder's is read, encoded and
// written a piece at a time, each from where the last left the decoder: the
// same archive at any job count, and codes that decode to the samples, which
// codes of that length gave, exactly.
TEST_F(Wav2Pcs, EncodesALongRecordingPieceByPiece) {
  const std::size_t codeBytes = 300000;  // 600,000 samples: pieces of 262,144
  const Bytes original = fixtures::SpeechLikeCodes(codeBytes, 51);
  const std::string base = Put(
      "base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(codeBytes, 0x88))).Build());
  const Samples samples = Decode(original);
  const std::string wav = Put("a001.wav", Wav(samples));
  std::vector<Bytes> results;
  for (const char* jobs : {"1", "4"}) {
    const std::string result = out / (std::string("new") + jobs + ".pcs");
    auto r = Wav2pcs({"-q", "--effort", "0", "-j", jobs, "-o", result, base, wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    results.push_back(fixtures::ReadFile(result));
  }
  EXPECT_TRUE(results[0] == results[1]) << "the same archive for any job count";
  const Placed entry = LayoutOf(ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(codeBytes))))[0];
  EXPECT_TRUE(Decode(CodesOf(results[0], entry)) == samples);
}

// With jobs asked for and no thread to be had, both tools do the work on
// their own thread, with the same result.
TEST_F(Wav2Pcs, WithNoThreadGrantedBothToolsWorkAlone) {
#ifdef PCS2WAV_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  ArchiveBuilder builder;
  for (std::uint32_t i = 0; i < 6; ++i) {
    builder.Add("e" + std::to_string(i), SoundEntryBlock(fixtures::SpeechLikeCodes(4096, i)));
  }
  const std::string base = Put("base.pcs", builder.Build());
  testing_support::ProcessOptions noThreads;
  noThreads.addressSpaceLimit = 512u << 20;
  noThreads.stackLimit = 1u << 30;
  noThreads.timeoutSeconds = 60;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const std::filesystem::path wavs = out / (std::string("wav") + jobs);
    auto r = RunProcess({PCS2WAV_PATH, "-q", "-j", jobs, "-o", wavs, base}, noThreads);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunProcess(
        {WAV2PCS_PATH, "-q", "-j", jobs, "-o", out / (std::string("new") + jobs), base, wavs},
        noThreads);
    EXPECT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::string name = "e" + std::to_string(i) + ".wav";
    EXPECT_EQ(fixtures::ReadFile(out / ("wav4/" + name)),
              fixtures::ReadFile(out / ("wav1/" + name)));
  }
  EXPECT_EQ(fixtures::ReadFile(out / "new4"), fixtures::ReadFile(out / "new1"));
  EXPECT_EQ(fixtures::ReadFile(out / "new1"), fixtures::ReadFile(base)) << "its own voices back";
}

// A streamed file's data has no 32-bit size to cut it short: 5 GiB of it (a
// sparse file) are measured in full, and refused as too long for the entry.
TEST_F(Wav2Pcs, MeasuresAStreamedFilePast4GiB) {
  const std::string base =
      Put("base.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(11025, 0x88))).Build());
  const Bytes head = Streamed(0xFFFFFFFF, 0xFFFFFFFF, {});
  const std::string wav = Put("a001.wav", head);
  const std::uint64_t dataBytes = 5ull << 30;
  std::filesystem::resize_file(wav, head.size() + dataBytes);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(dataBytes / 2) / 22050);
  auto r = Wav2pcs({"-q", "-o", out / "new.pcs", base, wav});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(std::string("lasts ") + seconds +
                       " s, longer than entry 0 'a001' (1.000 s); give --resize"),
            std::string::npos)
      << r.err;
}

}  // namespace

namespace {

TEST_F(Wav2Pcs, InterruptStopsAndWritesNothing) {
  ArchiveBuilder builder;
  for (std::uint32_t i = 0; i < 16; ++i) {
    builder.Add("e" + std::to_string(i), SoundEntryBlock(fixtures::SpeechLikeCodes(1u << 18, i)));
  }
  const Bytes archive = builder.Build();
  const std::string base = Put("many.pcs", archive);
  std::filesystem::create_directory(in.path() / "wav");
  ASSERT_EQ(Pcs2wav({"-q", "-o", in / "wav", base}).exitCode, 0);
  // Whether it is still reading the files or already choosing codes, the
  // first Ctrl-C stops it with the message, once it catches the signal: on a
  // loaded machine that may be well after any fixed time from the start.
  testing_support::ProcessOptions interrupt;
  interrupt.timeoutSeconds = 120;
  interrupt.whileRunning = [&](pid_t pid) {
    if (!testing_support::Catches(pid, SIGINT)) return false;
    ::kill(pid, SIGINT);
    return true;
  };
  auto r = RunProcess({WAV2PCS_PATH, "-o", out / "new.pcs", base, in / "wav"}, interrupt);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_EQ(r.err, "変換中止しました。\n");
  EXPECT_TRUE(out.Files().empty());
  EXPECT_EQ(fixtures::ReadFile(base), archive);
}

}  // namespace
