#include "engine/rewrite/RewriteCheck.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {
namespace {

struct Range {
  std::uint64_t begin = 0, end = 0;
};

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The proof of one new archive against its base and plan, its steps in
// order: the size and the header, the directory, every byte the plan left
// alone, and each new block's header. Each step gives the first difference
// or failure, as a fault.
class RewriteProof {
 public:
  RewriteProof(const Archive& base, const ArchiveIndex& baseIndex, const RewritePlan& plan,
               platform::InputFile& written, const std::string& writtenPath)
      : base_(base),
        baseIndex_(baseIndex),
        plan_(plan),
        written_(written),
        writtenPath_(writtenPath) {}

  std::optional<Fault> Run() {
    if (written_.Size() != plan_.NewSize) return Mismatch("its size");
    std::variant<Archive, Fault> opened = Archive::Over(writtenPath_, written_);
    if (const Fault* fault = std::get_if<Fault>(&opened)) {
      return fault->Code == FaultCode::ReadError ? *fault : Mismatch("its header");
    }
    const Archive& fresh = std::get<Archive>(opened);
    if (auto fault = CheckHeader()) return fault;
    const ArchiveIndex freshIndex = ArchiveIndex::Read(fresh);
    std::vector<Range> changed;
    if (auto fault = CheckDirectory(freshIndex, changed)) return fault;
    if (auto fault = CheckUnchanged(changed)) return fault;
    return CheckNewHeaders();
  }

 private:
  // Named as the base names them: the new file may hold what differs.
  Fault Mismatch(std::string what, const IndexedEntry* entry = nullptr) const {
    Fault fault = FileFault(FaultCode::RewriteMismatch, writtenPath_);
    fault.Name = std::move(what);
    if (entry) fault.Entry = entry->Ref();
    return fault;
  }
  // A read that fails says nothing of what was written: the system's fault,
  // not a difference.
  Fault Unread(const platform::Status& read) const {
    return FileFault(FaultCode::ReadError, writtenPath_, read.Reason());
  }
  Fault BaseUnread() const { return FileFault(FaultCode::ReadError, base_.Path()); }

  std::optional<Fault> CheckHeader() {
    std::array<std::uint8_t, ArchiveHeader::kSize> baseHeader{}, freshHeader{};
    if (!base_.File().ReadAt(0, baseHeader.data(), baseHeader.size())) return BaseUnread();
    if (platform::Status read = written_.ReadAt(0, freshHeader.data(), freshHeader.size()); !read) {
      return Unread(read);
    }
    if (baseHeader != freshHeader) return Mismatch("its header");
    return std::nullopt;
  }

  // Every record as the plan leaves it; `changed` receives what may differ
  // from the base, as the new file's own records place it, in file order.
  std::optional<Fault> CheckDirectory(const ArchiveIndex& freshIndex, std::vector<Range>& changed) {
    const std::optional<Fault>& end = freshIndex.DirectoryFault();
    if (end && end->Code == FaultCode::NoMemory) return NoMemoryFault();
    if (end && end->Code == FaultCode::ReadError) return *end;
    const std::span<const IndexedEntry> was = baseIndex_.Entries(), now = freshIndex.Entries();
    if (end || now.size() != was.size()) return Mismatch("its directory");

    // The planned block of each entry, if any: looked up once, not once an
    // entry, since a whole folder may replace most entries.
    std::vector<const PlannedBlock*> blockOf(now.size(), nullptr);
    for (const PlannedBlock& block : plan_.Blocks) {
      if (block.Entry < blockOf.size()) blockOf[block.Entry] = &block;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (auto fault = CheckRecord(was[i], now[i], blockOf[i], changed)) return fault;
    }
    std::sort(changed.begin(), changed.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    return std::nullopt;
  }

  std::optional<Fault> CheckRecord(const IndexedEntry& before, const IndexedEntry& after,
                                   const PlannedBlock* block, std::vector<Range>& changed) {
    if (after.RecordOffset != before.RecordOffset || after.Stored.size() != before.Stored.size()) {
      return Mismatch("a record", &before);
    }
    if (!block) {
      if (!SameBytes(after.Stored, before.Stored)) return Mismatch("a record", &before);
      return std::nullopt;
    }
    const std::size_t kept = after.Stored.size() - 8;  // all but DataOffset and DataSize
    if (!SameBytes(after.Stored.first(kept), before.Stored.first(kept)) ||
        (!block->Appended && !SameBytes(after.Stored, before.Stored))) {
      return Mismatch("a replaced record", &before);
    }
    if (!after.IsSound() || after.Record.DataSize != kSoundHeaderSize + block->CodeBytes ||
        after.BlockPosition != block->Position || after.Format != before.Format) {
      return Mismatch("a replaced entry's place, size or format", &before);
    }
    if (block->Appended) {
      changed.push_back({after.DataFieldsOffset(), after.DataFieldsOffset() + 8});
    } else {
      changed.push_back(
          {after.BlockPosition + kSoundHeaderSize, after.BlockPosition + after.Record.DataSize});
    }
    return std::nullopt;
  }

  // Every other byte of the base's length, a piece at a time.
  std::optional<Fault> CheckUnchanged(const std::vector<Range>& changed) {
    constexpr std::size_t kChunk = 1 << 20;
    std::unique_ptr<std::uint8_t[]> a(new (std::nothrow) std::uint8_t[kChunk]);
    std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[kChunk]);
    if (!a || !b) return NoMemoryFault();
    std::size_t next = 0;  // the first range that may still lie ahead
    for (std::uint64_t at = 0; at < plan_.BaseSize;) {
      while (next < changed.size() && changed[next].end <= at) ++next;
      if (next < changed.size() && changed[next].begin <= at) {
        at = changed[next].end;
        continue;
      }
      std::uint64_t to = std::min<std::uint64_t>(plan_.BaseSize, at + kChunk);
      if (next < changed.size()) to = std::min(to, changed[next].begin);
      const auto length = static_cast<std::size_t>(to - at);
      if (!base_.File().ReadAt(at, a.get(), length)) return BaseUnread();
      if (platform::Status read = written_.ReadAt(at, b.get(), length); !read) return Unread(read);
      if (!std::equal(a.get(), a.get() + length, b.get())) {
        const auto differs = std::mismatch(a.get(), a.get() + length, b.get()).first - a.get();
        return Mismatch("the byte at offset " +
                        std::to_string(at + static_cast<std::uint64_t>(differs)));
      }
      at = to;
    }
    return std::nullopt;
  }

  // Each new block begins with its entry's own header.
  std::optional<Fault> CheckNewHeaders() {
    const std::span<const IndexedEntry> was = baseIndex_.Entries();
    for (const PlannedBlock& block : plan_.Blocks) {
      if (!block.Appended) continue;
      std::array<std::uint8_t, kSoundHeaderSize> before{}, after{};
      if (!base_.File().ReadAt(was[block.Entry].BlockPosition, before.data(), before.size())) {
        return BaseUnread();
      }
      if (platform::Status read = written_.ReadAt(block.Position, after.data(), after.size());
          !read) {
        return Unread(read);
      }
      if (before != after) return Mismatch("a new block's header", &was[block.Entry]);
    }
    return std::nullopt;
  }

  const Archive& base_;
  const ArchiveIndex& baseIndex_;
  const RewritePlan& plan_;
  platform::InputFile& written_;
  const std::string& writtenPath_;
};

}  // namespace

std::optional<Fault> CheckRewrite(const Archive& base, const ArchiveIndex& baseIndex,
                                  const RewritePlan& plan, platform::InputFile& written,
                                  const std::string& writtenPath) {
  return RewriteProof(base, baseIndex, plan, written, writtenPath).Run();
}

}  // namespace engine
