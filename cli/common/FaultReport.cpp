#include "cli/common/FaultReport.h"

#include "cli/common/ConversionCommand.h"
#include "messages/FaultText.h"

namespace cli {

std::string FaultLines(const engine::Fault& fault, std::string_view tool,
                       const std::string& prefix) {
  std::string text;
  if (messages::IsNotice(fault)) {
    text = (messages::NoticeNamesItsFile(fault) ? std::string() : prefix) +
           messages::NoticeText(fault) + "\n";
  } else {
    text = std::string(tool) + ": " + messages::ProblemText(fault) + "\n";
    if (fault.Code == engine::FaultCode::WrongFormat ||
        fault.Code == engine::FaultCode::OtherContainer) {
      text += ConversionCommands(fault.File, fault.NeededFormat.SampleRate,
                                 fault.NeededFormat.Channels);
    }
  }
  if (!fault.Reason.empty()) text += fault.Reason + "\n";
  return text;
}

std::string UsageLines(std::string_view tool, const std::string& problem) {
  const std::string name(tool);
  return name + ": " + problem + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace cli
