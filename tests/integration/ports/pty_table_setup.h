#pragma once
// A port table on real pseudo-terminals in `port_dir`, with every port's log
// lines handed to `log_observer`.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "ports/port_table.h"
#include "ports/pty_driver_control.h"

inline ports::PortTableSetup PtyTableSetup(const std::string& port_dir,
                                           decltype(ports::PortTableSetup::log_observer) log_observer) {
  ports::PortTableSetup setup;
  setup.make_driver = [port_dir](platform::MessageTarget& owner, platform::EventLoop* loop) {
    return std::make_unique<ports::PtyDriverControl>(port_dir, owner, loop);
  };
  setup.port_dir = port_dir;
  setup.reset_pause = std::chrono::milliseconds(0);
  setup.log_observer = std::move(log_observer);
  return setup;
}
