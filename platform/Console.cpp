// The checked standard streams: stdout gathered into pieces, each stream's
// first failure kept. Used from one thread, the program's main one.
#include "platform/Console.h"

#include "platform/ConsolePrimitives.h"

namespace platform {
namespace {

struct Streams {
  std::string gathered;  // for stdout, not yet written
  std::optional<StreamFailure> failed[2];
  bool outputClosed = false;
};

Streams& State() {
  static Streams streams;
  return streams;
}

std::optional<StreamFailure>& Failed(Stream stream) {
  return State().failed[stream == Stream::Out ? 0 : 1];
}

void Put(Stream stream, std::string_view bytes, bool text) {
  std::optional<StreamFailure>& failed = Failed(stream);
  if (failed || bytes.empty()) return;
  if (stream == Stream::Out && State().outputClosed) {
    failed = StreamFailure{false, "written after it was closed"};
    return;
  }
  failed = console::WriteAll(stream, bytes, text);
}

}  // namespace

void WriteText(Stream stream, std::string_view utf8) {
  Streams& state = State();
  if (stream == Stream::Err) {
    FlushOutput();
    Put(Stream::Err, utf8, true);
    return;
  }
  if (Failed(Stream::Out)) return;
  // Only whole texts are gathered, so that no piece splits a character that a
  // console converts.
  if (state.gathered.size() + utf8.size() > kOutputPiece) FlushOutput();
  if (utf8.size() >= kOutputPiece) {
    Put(Stream::Out, utf8, true);
  } else {
    state.gathered += utf8;
  }
}

void WriteBytes(const void* data, std::size_t size) {
  FlushOutput();
  Put(Stream::Out, std::string_view(static_cast<const char*>(data), size), false);
}

void FlushOutput() {
  std::string& gathered = State().gathered;
  if (gathered.empty()) return;
  Put(Stream::Out, gathered, true);
  gathered.clear();
}

std::optional<StreamFailure> StreamFailed(Stream stream) { return Failed(stream); }

std::optional<StreamFailure> CloseOutput() {
  FlushOutput();
  Streams& state = State();
  if (!state.outputClosed) {
    state.outputClosed = true;
    std::optional<StreamFailure> closed = console::Close(Stream::Out);
    if (!Failed(Stream::Out)) Failed(Stream::Out) = std::move(closed);
  }
  return Failed(Stream::Out);
}

}  // namespace platform
