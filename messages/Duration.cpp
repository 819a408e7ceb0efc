#include "messages/Duration.h"

#include <cstdio>

namespace messages {

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace messages
