#pragma once
// The program's port table as every mode builds it: pty driver controls in the
// port directory, the stored definitions of the settings file, the machine's
// hardware serial ports marked. Shared by the GUI's start-up and the headless run.

#include <functional>
#include <memory>
#include <string>

#include "app/app_environment.h"
#include "app/startup_seams.h"
#include "ports/port_table.h"

namespace app {

using PortLogObserver = std::function<void(const std::string& name, const std::string& line)>;

// Makes the port directory private and builds the table on it. Returns null and
// sets *error (an errno value) when the directory cannot be used.
std::unique_ptr<ports::PortTable> MakePortTable(const AppEnvironment& env, const std::string& port_dir,
                                                PortLogObserver log_observer, int* error);

// The GUI's start-up step for virtual ports: the table on the default port
// directory with every stored port restored; every port deleted at exit.
class PortTableSeams : public StartupSeams {
 public:
  // `port_dir` empty: the default port directory.
  explicit PortTableSeams(std::string port_dir = {}) : port_dir_(std::move(port_dir)) {}
  void CreatePortTable(CCorvaneApp& app) override;
  void DeletePorts(CCorvaneApp& app) override;
  ports::PortTable* port_table() override { return table_.get(); }
  // Empty: the default port directory.
  const std::string& port_dir() const { return port_dir_; }

 private:
  std::string port_dir_;
  std::unique_ptr<ports::PortTable> table_;
};

}  // namespace app
