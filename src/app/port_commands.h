#pragma once
// The three commands of the Ports menu: "Virtual Port...", "Connection
// Status..." and "Delete Port by Number...". They stop a running search, take
// the selected server port from the device list by its identity (hardware
// address and serial port, never the record's current port), run the dialogs
// and call the port table; each port's status window is kept by COM number.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ports/port_choices.h"

class PortStatusWindow;
class QWidget;

namespace ports {
class PortTable;
}

namespace app {

// A server port the device list offers, and whether a reply described it.
struct SelectedServerPort {
  ports::ServerPort server;
  bool described = false;
};

// What the commands need from the rest of the window.
struct PortCommandHooks {
  // The selected row's server port; nullopt when no row is selected.
  std::function<std::optional<SelectedServerPort>()> selected;
  // Rebuilds the list, then looks the device up again by hardware address
  // (a rebuild frees the old records).
  std::function<std::optional<SelectedServerPort>(const ports::ServerPort&)> rebuild_and_find;
  std::function<void()> stop_search;
  // Rebuilds the rows so that the "Virtual Port" column shows a change.
  std::function<void()> rows_changed;
  // The open view's type (6 TCP/IP).
  std::function<int()> view_type;
  std::function<void(int context)> help;
};

class PortCommands : public QObject {
  Q_OBJECT
 public:
  PortCommands(ports::PortTable* table, PortCommandHooks hooks, QWidget* parent_window);
  ~PortCommands() override;

  void VirtualPort();
  void ConnectionStatus();
  void DeletePortByNumber();
  // Shows the status window of COM<n>, made once and kept until the port goes.
  PortStatusWindow* ShowStatus(int com_number);
  PortStatusWindow* status_window(int com_number) const;
  // A deleted port's window closes at once (an open one would also notice at
  // its next refresh).
  void CloseStatusWindow(int com_number);

 private:
  std::optional<SelectedServerPort> DescribedSelection();

  ports::PortTable* table_;
  PortCommandHooks hooks_;
  QWidget* parent_window_;
  std::map<int, QPointer<PortStatusWindow>> windows_;
};

// The plain texts of these commands.
inline constexpr char kTextProtocolNotSupported[] = "Protocol not supported";
inline constexpr char kTextUnableToCreate[] = "Unable to create virtual port";
inline constexpr char kTextUnableToDelete[] = "Unable to delete virtual port COM%d\nAn application may have the port open.";
inline constexpr char kTextUnableToDeleteAskKey[] =
    "Unable to delete virtual port COM%d\nAn application may have the port open.\nDo you want to delete the Registry "
    "key for this port?";
inline constexpr char kTextNoPortForServerPort[] = "No virtual COM port is associated with this server/port";
inline constexpr char kTextNoPortsDefined[] = "No virtual COM ports are defined";

}  // namespace app
