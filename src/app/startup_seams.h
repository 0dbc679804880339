#pragma once
// The start-up steps that create objects of other subsystems (the port table
// and its stored ports, the network context, the views). Each subsystem fills
// its step by overriding; the defaults do nothing, so start-up succeeds with a
// plain main window until they exist.

#include "app/port_commands.h"

class CCorvaneApp;
namespace ports {
class PortTable;
}

namespace app {

class StartupSeams {
 public:
  virtual ~StartupSeams() = default;
  // Creates the port table (resetting the driver, marking the hardware COM
  // numbers) and restores the stored virtual ports.
  virtual void CreatePortTable(CCorvaneApp&) {}
  // Starts the shared network context.
  virtual void InitNetworkContext(CCorvaneApp&) {}
  // Loads the view tree and chooses the start view; false ends start-up (no
  // view and the user declined to create one). Then hands the views to the
  // main window.
  virtual bool LoadViews(CCorvaneApp&) { return true; }
  // At exit, in this order: the network context, then every virtual port and
  // the port table, then the views. Called whether or not start-up got as far
  // as creating them (a failed start-up still removes its ports).
  virtual void ShutdownNetworkContext(CCorvaneApp&) {}
  virtual void DeletePorts(CCorvaneApp&) {}
  virtual void DeleteViews(CCorvaneApp&) {}
  // The table CreatePortTable made; null when virtual ports are unavailable.
  virtual ports::PortTable* port_table() { return nullptr; }
  // What the port commands need from the device list and the search.
  virtual PortCommandHooks PortHooks(CCorvaneApp&) { return {}; }
  // Stops a running search and waits for its thread (the window is closing).
  virtual void StopSearch(CCorvaneApp&) {}
};

}  // namespace app
