/*
 * Makes faults about entries and turns faults into what a host shows. FixedText picks the text for
 * the code, NoticeText adds the subject, and ShowFault hands the host that notice before the
 * reason.
 */
#include "engine/base/Messages.h"

#include "engine/extract/ConversionHost.h"
#include "engine/extract/OutputName.h"

namespace engine {
namespace {

const char* FixedText(FaultCode code) {
  switch (code) {
    case FaultCode::OpenError:
      return messages::kOpenError;
    case FaultCode::NotConvertible:
      return messages::kNotConvertible;
    case FaultCode::ReadError:
      return messages::kReadError;
    case FaultCode::BrokenArchive:
      return messages::kBrokenArchive;
    case FaultCode::BrokenEntry:
      return messages::kBrokenEntry;
    case FaultCode::EntryTooLarge:
      return messages::kEntryTooLarge;
    case FaultCode::WriteError:
      return messages::kWriteError;
    case FaultCode::NoMemory:
      // Shares the return below the switch, which also serves a value outside the enum, so the
      // result is never null.
      break;
  }
  return messages::kNoMemory;
}

}  // namespace

Fault EntryFault(FaultCode code, std::string_view cp932Name) {
  // The subject is readable text from here on, so NoticeText can append it as it is.
  return {code, ReadableName(cp932Name), {}};
}

std::string NoticeText(const Fault& fault) {
  // Every text but the one for NoMemory ends in a line feed before its subject.
  std::string text = FixedText(fault.code);
  if (fault.code != FaultCode::NoMemory) text += fault.subject;
  return text;
}

void ShowFault(ConversionHost& host, const Fault& fault) {
  host.ShowNotice(NoticeText(fault));
  if (!fault.reason.empty()) host.ShowFailureReason(fault.reason);
}

}  // namespace engine
