#include "app/program_seams.h"

#include "app/report_error.h"
#include "snmpmgr/network_context.h"

namespace app {

void ProgramSeams::InitNetworkContext(CCorvaneApp&) {
  // The result is the flags or a failure already reported; start-up goes on
  // either way, with the protocols the flags offer.
  snmpmgr::TheNetworkContext().Startup([](uint32_t message_id, bool snmp) {
    ReportError(message_id, snmp ? ErrorCategory::Snmp : ErrorCategory::Ip);
  });
}

void ProgramSeams::ShutdownNetworkContext(CCorvaneApp&) { snmpmgr::TheNetworkContext().Shutdown(); }

}  // namespace app
