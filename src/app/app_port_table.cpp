#include "app/app_port_table.h"

#include <cstring>

#include "app/corvane_app.h"
#include "platform/port_dir.h"
#include "platform/process.h"
#include "platform/prompt.h"
#include "platform/serial_comm.h"
#include "ports/pty_driver_control.h"

namespace app {

std::unique_ptr<ports::PortTable> MakePortTable(const AppEnvironment& env, const std::string& port_dir,
                                                PortLogObserver log_observer, int* error) {
  *error = platform::EnsurePortDir(port_dir);
  if (*error != 0) return nullptr;
  // Each port holds a pty, its watch and a connection: many ports need more
  // descriptors than the common soft limit of 1024.
  platform::RaiseOpenFileLimit();
  ports::PortTableSetup setup;
  setup.make_driver = [port_dir](platform::MessageTarget& owner, platform::EventLoop* loop) {
    return std::make_unique<ports::PtyDriverControl>(port_dir, owner, loop);
  };
  setup.port_dir = port_dir;
  setup.profile = env.profile.get();
  setup.serial_comm = platform::HardwareSerialPorts();
  setup.log_observer = std::move(log_observer);
  return std::make_unique<ports::PortTable>(std::move(setup));
}

void PortTableSeams::CreatePortTable(CCorvaneApp& app) {
  const std::string port_dir = platform::ResolvePortDir(port_dir_);
  int error = 0;
  table_ = MakePortTable(app.env(), port_dir, nullptr, &error);
  if (!table_) {
    // Without a port directory the program still runs; it only cannot make ports.
    platform::CurrentPrompt().Notify("Virtual ports cannot be created: the port directory " + port_dir +
                                         " cannot be used (" + std::strerror(error) + ").",
                                     app.env().display_name, platform::Icon::Warning);
    return;
  }
  table_->RestoreAll();
}

void PortTableSeams::DeletePorts(CCorvaneApp&) {
  if (!table_) return;
  table_->DeleteAllPorts();
  table_.reset();
}

}  // namespace app
