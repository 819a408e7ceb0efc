// wav2pcs on directories of every shape: names padded with NULs or holding
// one, empty, of 32 bytes, too long for a record; records sharing a block;
// blocks in reverse order; gaps and trailing bytes. Each shape with and
// without --resize, replacing the first, a middle and the last entry that
// can be replaced. Where every record and block lies comes from this test's
// own arithmetic (16 + the sum of 13 + NameLength over the records before),
// never from the program's reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "Subprocess.h"
#include "TestSupport.h"
#include "WaveFiles.h"

namespace {

using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::RunProcess;
using testing_support::TempDir;
using namespace testing_support::wave_files;

void SetU32(Bytes& out, std::uint64_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Shape {
  const char* what;
  std::vector<std::string> names;  // as stored: NameLength is the size
  std::vector<int> blockOf;        // the block each record points at
  bool reverse = false;            // the blocks laid out last to first
  std::uint32_t gap = 0;           // bytes between the directory and the blocks
  std::uint32_t trailing = 0;      // bytes after the last block
  bool absolute = false;           // BaseOffset 0: DataOffsets from the file's start
};

// ctest and failures name a shape by what it is.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.what; }

// An archive of a shape, and where everything in it lies.
struct Built {
  Bytes bytes;
  std::uint32_t baseOffset = 0;
  std::vector<std::uint64_t> recordAt;  // of each record
  std::vector<Bytes> codes;             // of each block
  std::vector<std::uint64_t> blockAt;   // of each block
};

Built Build(const Shape& shape) {
  Built built;
  const int blocks = *std::max_element(shape.blockOf.begin(), shape.blockOf.end()) + 1;
  std::uint64_t at = 16;
  for (const std::string& name : shape.names) {
    built.recordAt.push_back(at);
    at += 13 + name.size();
  }
  const std::uint64_t blockStart = at + shape.gap;
  std::vector<Bytes> data;
  for (int b = 0; b < blocks; ++b) {
    built.codes.push_back(fixtures::SpeechLikeCodes(300 + 17 * static_cast<std::size_t>(b),
                                                    static_cast<std::uint32_t>(b) + 1));
    data.push_back(SoundEntryBlock(built.codes.back(), {}, static_cast<std::uint8_t>(0x40 + b)));
  }
  built.blockAt.resize(static_cast<std::size_t>(blocks));
  std::uint64_t next = blockStart;
  for (int k = 0; k < blocks; ++k) {
    const auto b = static_cast<std::size_t>(shape.reverse ? blocks - 1 - k : k);
    built.blockAt[b] = next;
    next += data[b].size();
  }
  built.baseOffset = shape.absolute ? 0 : static_cast<std::uint32_t>(blockStart);

  Bytes& out = built.bytes;
  for (char c : std::string("PCCS")) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, 0x12345678);
  PutU32(out, static_cast<std::uint32_t>(shape.names.size()));
  PutU32(out, built.baseOffset);
  for (std::size_t i = 0; i < shape.names.size(); ++i) {
    const auto b = static_cast<std::size_t>(shape.blockOf[i]);
    out.push_back(static_cast<std::uint8_t>(shape.names[i].size()));
    PutU32(out, 0xCAFEF00D + static_cast<std::uint32_t>(i));
    out.insert(out.end(), shape.names[i].begin(), shape.names[i].end());
    PutU32(out, static_cast<std::uint32_t>(built.blockAt[b] - built.baseOffset));
    PutU32(out, static_cast<std::uint32_t>(data[b].size()));
  }
  out.insert(out.end(), shape.gap, 0xEE);
  out.resize(next);
  for (std::size_t b = 0; b < data.size(); ++b) {
    std::copy(data[b].begin(), data[b].end(),
              out.begin() + static_cast<std::ptrdiff_t>(built.blockAt[b]));
  }
  out.insert(out.end(), shape.trailing, 0xAB);
  return built;
}

const std::vector<Shape> kShapes = {
    {"names padded with NULs",
     {std::string("a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), std::string("b\0\0\0\0\0\0\0", 8),
      std::string("c\0\0\0\0\0\0\0\0\0\0\0", 12)},
     {0, 1, 2}},
    {"a NUL inside a name", {std::string("ab\0xyz", 6), "cd", std::string("e\0f", 3)}, {0, 1, 2}},
    {"an empty name", {"", "x", "y"}, {0, 1, 2}},
    {"names of 32 bytes",
     {"abcdefghijklmnopqrstuvwxyz012345", "m", "ABCDEFGHIJKLMNOPQRSTUVWXYZ543210"},
     {0, 1, 2}},
    {"a record whose name is too long",
     {"first", std::string(40, 'n'), "mid", "last"},
     {0, 1, 2, 3}},
    {"two records sharing a block", {"s1", "s2", "t", "u"}, {0, 0, 1, 2}},
    {"reverse layout, sub-folder names padded",
     {std::string("d\\a\0\0\0", 6), std::string("d\\b\0\0", 5), std::string("d\\c\0", 4)},
     {0, 1, 2},
     true},
    {"gaps and trailing bytes, offsets from the file's start",
     {"g1", "g2", "g3"},
     {0, 1, 2},
     false,
     37,
     11,
     true},
};

class RewriteShapes : public testing::TestWithParam<Shape> {
 protected:
  TempDir in, out;
};

TEST_P(RewriteShapes, EveryShapeKeepsEveryByteItDoesNotMeanToChange) {
  const Shape& shape = GetParam();
  const Built built = Build(shape);
  const std::string base = in / "base.pcs";
  fixtures::WriteFile(base, built.bytes);
  // The records that can be replaced: a sound, its name within a record.
  std::vector<std::size_t> replaceable;
  for (std::size_t i = 0; i < shape.names.size(); ++i) {
    if (shape.names[i].size() <= 32) replaceable.push_back(i);
  }
  for (const std::size_t record :
       {replaceable.front(), replaceable[replaceable.size() / 2], replaceable.back()}) {
    for (const bool resize : {false, true}) {
      SCOPED_TRACE(std::string(resize ? "--resize" : "in place") + ", record " +
                   std::to_string(record));
      const auto block = static_cast<std::size_t>(shape.blockOf[record]);
      const std::uint64_t at = built.blockAt[block];
      const std::size_t codeBytes = built.codes[block].size();
      const bool shared =
          std::count(shape.blockOf.begin(), shape.blockOf.end(), shape.blockOf[record]) > 1;
      // Samples that codes of the planned length give exactly, so that the
      // new codes can be checked by what they decode to.
      const Bytes newCodes = fixtures::SpeechLikeCodes(codeBytes + (resize ? 25 : 0), 77);
      const Samples samples = Decode(newCodes);
      fixtures::WriteFile(in / "take.wav", Wav(samples));
      const std::string result = out / "new.pcs";
      std::filesystem::remove(result);
      std::vector<std::string> args = {WAV2PCS_PATH, "-q", "-o", result};
      if (resize) args.push_back("--resize");
      args.push_back(base);
      args.push_back(std::to_string(record) + "=" + (in / "take.wav"));
      const auto r = RunProcess(args);
      EXPECT_EQ(fixtures::ReadFile(base), built.bytes) << "the base is never changed";
      if (shared && !resize) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("shares its bytes with"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(result));
        continue;
      }
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const Bytes now = fixtures::ReadFile(result);
      Bytes expected = built.bytes;
      std::uint64_t codesAt = at + 60;
      if (resize) {
        // The record's last eight bytes, DataOffset and DataSize, point at a
        // new block at the end: the entry's own header, then the codes.
        const std::uint64_t fields = built.recordAt[record] + 5 + shape.names[record].size();
        SetU32(expected, fields, static_cast<std::uint32_t>(built.bytes.size()) - built.baseOffset);
        SetU32(expected, fields + 4, static_cast<std::uint32_t>(60 + newCodes.size()));
        expected.insert(expected.end(), built.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        built.bytes.begin() + static_cast<std::ptrdiff_t>(at + 60));
        codesAt = built.bytes.size() + 60;
        expected.resize(codesAt + newCodes.size());
      }
      ASSERT_EQ(now.size(), expected.size());
      // The codes are the encoder's: what they decode to is what matters.
      const Bytes written(now.begin() + static_cast<std::ptrdiff_t>(codesAt),
                          now.begin() + static_cast<std::ptrdiff_t>(codesAt + newCodes.size()));
      EXPECT_EQ(Decode(written), samples);
      std::copy(written.begin(), written.end(),
                expected.begin() + static_cast<std::ptrdiff_t>(codesAt));
      EXPECT_TRUE(now == expected) << "a byte changed that was not meant to";
      // And the program's own reading agrees: broken only where the base was.
      const auto listed = RunProcess({PCS2WAV_PATH, "-l", result});
      std::size_t broken = 0;
      for (std::size_t p = 0; (p = listed.out.find("\tbroken\t", p)) != std::string::npos; ++p) {
        ++broken;
      }
      EXPECT_EQ(broken, shape.names.size() - replaceable.size()) << listed.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RewriteShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& param) {
                           std::string name;
                           for (char c : std::string(param.param.what)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
