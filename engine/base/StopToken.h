// A request to stop, as the program that runs the engine sees it: a window's
// "中止" button, a signal. The engine polls it between units of work; with
// several jobs it is also polled from the worker threads, so the function it
// wraps must then be safe to call from any thread.
#pragma once

#include <functional>
#include <utility>

namespace engine {

class StopToken {
 public:
  StopToken() = default;  // never asks for a stop
  explicit StopToken(std::function<bool()> requested) : requested_(std::move(requested)) {}

  bool Requested() const { return requested_ && requested_(); }

 private:
  std::function<bool()> requested_;
};

}  // namespace engine
