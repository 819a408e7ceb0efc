#include "engine/rewrite/RewriteCheck.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Range {
  std::uint64_t begin = 0, end = 0;
};

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::optional<Fault> CheckRewrite(const Archive& base, const ArchiveIndex& baseIndex,
                                  const RewritePlan& plan, platform::InputFile& written,
                                  const std::string& writtenPath) {
  // Named as the base names them: the new file may hold what differs.
  auto mismatch = [&](std::string what, const IndexedEntry* entry = nullptr) {
    Fault fault = FileFault(FaultCode::RewriteMismatch, writtenPath);
    fault.Name = std::move(what);
    if (entry) fault.Entry = entry->Ref();
    return fault;
  };
  // A read that fails says nothing of what was written: the system's fault,
  // not a difference.
  auto unread = [&](const platform::Status& read) {
    return FileFault(FaultCode::ReadError, writtenPath, read.Reason());
  };
  if (written.Size() != plan.NewSize) return mismatch("its size");
  std::variant<Archive, Fault> opened = Archive::Over(writtenPath, written);
  if (const Fault* fault = std::get_if<Fault>(&opened)) {
    return fault->Code == FaultCode::ReadError ? *fault : mismatch("its header");
  }
  const Archive& fresh = std::get<Archive>(opened);
  std::array<std::uint8_t, ArchiveHeader::kSize> baseHeader{}, freshHeader{};
  if (!base.File().ReadAt(0, baseHeader.data(), baseHeader.size())) {
    return FileFault(FaultCode::ReadError, base.Path());
  }
  if (platform::Status read = written.ReadAt(0, freshHeader.data(), freshHeader.size()); !read)
    return unread(read);
  if (baseHeader != freshHeader) return mismatch("its header");
  const ArchiveIndex freshIndex = ArchiveIndex::Read(fresh);
  if (freshIndex.DirectoryFault() && freshIndex.DirectoryFault()->Code == FaultCode::NoMemory)
    return NoMemoryFault();
  if (freshIndex.DirectoryFault() && freshIndex.DirectoryFault()->Code == FaultCode::ReadError)
    return *freshIndex.DirectoryFault();
  const std::span<const IndexedEntry> was = baseIndex.Entries(), now = freshIndex.Entries();
  if (freshIndex.DirectoryFault() || now.size() != was.size()) return mismatch("its directory");

  // The planned block of each entry, if any: looked up once, not once an
  // entry, since a whole folder may replace most entries.
  std::vector<const PlannedBlock*> blockOf(now.size(), nullptr);
  for (const PlannedBlock& block : plan.Blocks) {
    if (block.Entry < blockOf.size()) blockOf[block.Entry] = &block;
  }

  // What may differ from the base, as the new file's own records place it.
  std::vector<Range> changed;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const IndexedEntry& before = was[i];
    const IndexedEntry& after = now[i];
    if (after.RecordOffset != before.RecordOffset || after.Stored.size() != before.Stored.size()) {
      return mismatch("a record", &before);
    }
    const PlannedBlock* block = blockOf[i];
    if (!block) {
      if (!SameBytes(after.Stored, before.Stored)) return mismatch("a record", &before);
      continue;
    }
    const std::size_t kept = after.Stored.size() - 8;  // all but DataOffset and DataSize
    if (!SameBytes(after.Stored.first(kept), before.Stored.first(kept)) ||
        (!block->Appended && !SameBytes(after.Stored, before.Stored))) {
      return mismatch("a replaced record", &before);
    }
    if (!after.IsSound() || after.Record.DataSize != kSoundHeaderSize + block->CodeBytes ||
        after.BlockPosition != block->Position || after.Format != before.Format) {
      return mismatch("a replaced entry's place, size or format", &before);
    }
    if (block->Appended) {
      changed.push_back({after.DataFieldsOffset(), after.DataFieldsOffset() + 8});
    } else {
      changed.push_back(
          {after.BlockPosition + kSoundHeaderSize, after.BlockPosition + after.Record.DataSize});
    }
  }
  std::sort(changed.begin(), changed.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });

  // Every other byte of the base's length, a piece at a time.
  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> a(new (std::nothrow) std::uint8_t[kChunk]);
  std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[kChunk]);
  if (!a || !b) return NoMemoryFault();
  std::size_t next = 0;  // the first range that may still lie ahead
  for (std::uint64_t at = 0; at < plan.BaseSize;) {
    while (next < changed.size() && changed[next].end <= at) ++next;
    if (next < changed.size() && changed[next].begin <= at) {
      at = changed[next].end;
      continue;
    }
    std::uint64_t to = std::min<std::uint64_t>(plan.BaseSize, at + kChunk);
    if (next < changed.size()) to = std::min(to, changed[next].begin);
    const auto length = static_cast<std::size_t>(to - at);
    if (!base.File().ReadAt(at, a.get(), length))
      return FileFault(FaultCode::ReadError, base.Path());
    if (platform::Status read = written.ReadAt(at, b.get(), length); !read) return unread(read);
    if (!std::equal(a.get(), a.get() + length, b.get())) {
      const auto differs = std::mismatch(a.get(), a.get() + length, b.get()).first - a.get();
      return mismatch("the byte at offset " +
                      std::to_string(at + static_cast<std::uint64_t>(differs)));
    }
    at = to;
  }

  // Each new block begins with its entry's own header.
  for (const PlannedBlock& block : plan.Blocks) {
    if (!block.Appended) continue;
    std::array<std::uint8_t, kSoundHeaderSize> before{}, after{};
    if (!base.File().ReadAt(was[block.Entry].BlockPosition, before.data(), before.size())) {
      return FileFault(FaultCode::ReadError, base.Path());
    }
    if (platform::Status read = written.ReadAt(block.Position, after.data(), after.size()); !read)
      return unread(read);
    if (before != after) return mismatch("a new block's header", &was[block.Entry]);
  }
  return std::nullopt;
}

}  // namespace engine
