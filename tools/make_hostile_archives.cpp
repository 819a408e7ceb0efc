// Writes the hostile archives of the command line's tests as files, for the
// tests of the other front ends (the Python module's):
//   FOLDER/mutants/mNNN.pcs  the corrupted archives of the mutation run, in
//                            its order
//   FOLDER/named/NAME.pcs    one archive for each kind of damage, named for it
// make_hostile_archives FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/ToolArguments.h"
#include "tools/fixtures/ArchiveBuilder.h"
#include "tools/fixtures/HostileArchives.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::Bytes;
using fixtures::SoundEntryBlock;

void Named(const std::filesystem::path& folder) {
  const Bytes sound = SoundEntryBlock(fixtures::SpeechLikeCodes(400, 5));
  auto put = [&](const char* name, const Bytes& bytes) {
    fixtures::WriteFile((folder / (std::string(name) + ".pcs")).string(), bytes);
  };
  put("not-an-archive", ArchiveBuilder().Magic("RIFF").Build());
  put("too-short", Bytes{'P', 'C', 'C'});
  put("too-many-entries", ArchiveBuilder().EntryCount(0x80000000u).Build());
  // One record more than the directory holds: the phantom is read from the
  // data ("ACCS": a 65-byte name) and runs past the end of the file.
  put("directory-cut",
      ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes{7, 8, 9})).EntryCount(2).Build());
  put("broken-entries", ArchiveBuilder()
                            .Add(std::string(40, 'n'), Bytes{1})
                            .Add({"far", {}, {}, 0x7FFFFF00u, 10u})
                            .Add({"cut", {'A', 'C', 'C', 'S', 0}, {}, {}, {}})
                            .Add("ok", sound)
                            .Build());
  put("escaping-name", ArchiveBuilder().Add("..\\x.snd", sound).Build());
  put("tab-name", ArchiveBuilder().Add("a\tb", sound).Build());
  put("stereo", ArchiveBuilder()
                    .Add("stereo", SoundEntryBlock(fixtures::SpeechLikeCodes(3000, 6),
                                                   {2, 44100, 176400, 4, 16}))
                    .Add("silence", SoundEntryBlock({}))
                    .Build());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_hostile_archives", "FOLDER",
           "Writes the mutation run's 300 corrupted archives into FOLDER/mutants and one archive "
           "for each kind of damage into FOLDER/named.",
           1},
          operands)) {
    return *status;
  }
  try {
    const std::filesystem::path root = fixtures::PathFromUtf8(operands[0]);
    std::filesystem::create_directories(root / "mutants");
    std::filesystem::create_directories(root / "named");
    constexpr int kCount = 300;
    std::mt19937 random(fixtures::kMutationSeed);
    const std::vector<Bytes> seeds = fixtures::MutationSeeds();
    for (int run = 0; run < kCount; ++run) {
      char name[32];
      std::snprintf(name, sizeof name, "m%03d.pcs", run);
      fixtures::WriteFile(
          (root / "mutants" / name).string(),
          fixtures::Mutate(seeds[static_cast<std::size_t>(run) % seeds.size()], random));
    }
    Named(root / "named");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_hostile_archives: %s\n", e.what());
    return 1;
  }
  return 0;
}
