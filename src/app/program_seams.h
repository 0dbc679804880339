#pragma once
// The start-up steps of the GUI program: the port table's (app_port_table.h)
// and the shared network context's, started after the Please Wait dialog and
// shut down first at exit.

#include "app/app_port_table.h"

namespace app {

class ProgramSeams : public PortTableSeams {
 public:
  using PortTableSeams::PortTableSeams;
  void InitNetworkContext(CCorvaneApp& app) override;
  void ShutdownNetworkContext(CCorvaneApp& app) override;
};

}  // namespace app
