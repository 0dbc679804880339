/*
 * Carries out the Ports menu commands. Each command first stops a running search through the
 * hooks, then takes the selected server port; VirtualPort requires a reply to have described that
 * port and rebuilds the list once to get one. The commands run a modal dialog and create or delete
 * ports in the port table, after which rows_changed refreshes the list. Status windows are cached
 * by COM number in QPointers, so a window that has been closed and deleted is made again on the
 * next request, and the destructor deletes any that still exist.
 */
#include "app/port_commands.h"

#include <QWidget>

#include "app/report_error.h"
#include "frame/frame_commands.h"
#include "platform/prompt.h"
#include "ports/dialogs/port_status_window.h"
#include "ports/dialogs/virtual_port_dialog.h"
#include "ports/port_table.h"
#include "res/string_ids.h"
#include "res/string_table.h"
#include "res/text_format.h"

namespace app {
namespace {

void Say(const std::string& text, platform::Icon icon = platform::Icon::Warning) {
  // A plain OK box titled with the application's name; callers override the icon for purely
  // informative messages.
  platform::CurrentPrompt().MessageBox(text, res::LoadText(res::kIdsAppName), platform::Buttons::Ok, icon);
}

// Fills the format's placeholder with the COM number as text.
std::string WithCom(const char* format, int n) { return res::FormatText(format, {std::to_string(n)}); }

}  // namespace

PortCommands::PortCommands(ports::PortTable* table, PortCommandHooks hooks, QWidget* parent_window)
    : QObject(parent_window), table_(table), hooks_(std::move(hooks)), parent_window_(parent_window) {}

PortCommands::~PortCommands() {
  // The windows look ports up in the table, which may go right after this.
  for (auto& [n, window] : windows_) delete window.data();
}

std::optional<SelectedServerPort> PortCommands::DescribedSelection() {
  std::optional<SelectedServerPort> selected = hooks_.selected ? hooks_.selected() : std::nullopt;
  if (!selected || selected->described) return selected;
  // Not yet described by a reply: rebuild once and look the device up again by
  // its hardware address, since the rebuild frees the record the row had.
  if (hooks_.rebuild_and_find) selected = hooks_.rebuild_and_find(selected->server);
  if (selected && selected->described) return selected;
  // Still undescribed after a rebuild, or lost from the rebuilt list: the failure is reported and
  // the command does nothing.
  ReportError(res::kIdsCannotCommunicateWithTheServer, ErrorCategory::Ip);
  return std::nullopt;
}

void PortCommands::VirtualPort() {
  if (hooks_.stop_search) hooks_.stop_search();
  // When no view_type hook is set, the command is not limited to TCP/IP views.
  if (hooks_.view_type && hooks_.view_type() != frame::kViewTypeTcpIp) {
    Say(kTextProtocolNotSupported);
    return;
  }
  const std::optional<SelectedServerPort> selected = DescribedSelection();
  if (!selected || !table_) return;
  const ports::ServerPort& server = selected->server;
  VirtualPortChoice choice;
  // A negative result means no virtual port serves this hardware address and device port yet.
  choice.existing_com = table_->FindPort(server.hardware_address, server.device_port);
  choice.device_port = server.device_port;
  choice.ip_address = QString::fromStdString(server.ip_address);
  choice.free_numbers = ports::FreeComNumbers(*table_);
  if (choice.existing_com >= 0) {
    ports::VirtualPortDef definition;
    // The existing port's flags preselect the dialog's options; when the definition cannot be
    // read, the choice keeps its default options.
    if (table_->GetDefinition(choice.existing_com, definition) == 0)
      choice.options = ports::PortOptionsFrom(definition.flags);
  }
  VirtualPortDialog dialog(choice, parent_window_);
  if (hooks_.help) connect(&dialog, &VirtualPortDialog::helpRequested, this, [this](int c) { hooks_.help(c); });
  if (dialog.exec() != QDialog::Accepted) return;
  if (!dialog.delete_mode()) {
    const VirtualPortChoice& chosen = dialog.choice();
    // A negative chosen_com means the dialog returned no number, and that is reported as a create
    // failure.
    if (chosen.chosen_com < 0 || ports::CreateServerPort(*table_, chosen.chosen_com, server, chosen.options) != 0)
      Say(kTextUnableToCreate);
  } else if (ports::DeleteServerPort(*table_, choice.existing_com) != 0) {
    Say(WithCom(kTextUnableToDelete, choice.existing_com));
  } else {
    CloseStatusWindow(choice.existing_com);
  }
  // Runs after any accepted dialog, failures included, so the Virtual Port column always matches
  // the table.
  if (hooks_.rows_changed) hooks_.rows_changed();
}

void PortCommands::ConnectionStatus() {
  if (hooks_.stop_search) hooks_.stop_search();
  // Unlike VirtualPort, this command works on an undescribed selection, because only the table
  // lookup by identity is needed.
  const std::optional<SelectedServerPort> selected = hooks_.selected ? hooks_.selected() : std::nullopt;
  if (!selected || !table_) return;
  const int n = table_->FindPort(selected->server.hardware_address, selected->server.device_port);
  if (n < 0) {
    Say(kTextNoPortForServerPort, platform::Icon::Information);
    return;
  }
  ShowStatus(n);
}

PortStatusWindow* PortCommands::ShowStatus(int com_number) {
  // operator[] inserts an empty pointer for a new number, and QPointer becomes null once a window
  // is deleted; either way a fresh window is built.
  QPointer<PortStatusWindow>& window = windows_[com_number];
  if (!window) {
    window = new PortStatusWindow(
        com_number, [table = table_](int n) { return table ? table->Status(n) : nullptr; }, parent_window_);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

PortStatusWindow* PortCommands::status_window(int com_number) const {
  auto it = windows_.find(com_number);
  // Uses find, so asking for a window never adds an entry.
  return it == windows_.end() ? nullptr : it->second.data();
}

void PortCommands::CloseStatusWindow(int com_number) {
  if (PortStatusWindow* window = status_window(com_number)) window->close();
  // The entry is erased even when its window is already gone.
  windows_.erase(com_number);
}

void PortCommands::DeletePortByNumber() {
  if (hooks_.stop_search) hooks_.stop_search();
  if (!table_) return;
  const std::vector<int> defined = ports::DefinedComNumbers(*table_);
  if (defined.empty()) {
    Say(kTextNoPortsDefined, platform::Icon::Information);
    return;
  }
  DeletePortDialog dialog(defined, parent_window_);
  if (hooks_.help) connect(&dialog, &DeletePortDialog::helpRequested, this, [this](int c) { hooks_.help(c); });
  if (dialog.exec() != QDialog::Accepted) return;
  const int n = dialog.chosen_com();
  // When the port cannot be removed, the user may still drop its stored definition; any answer but
  // Yes leaves everything unchanged and skips the refresh.
  if (ports::DeleteServerPort(*table_, n) != 0) {
    const platform::Answer answer = platform::CurrentPrompt().MessageBox(
        WithCom(kTextUnableToDeleteAskKey, n), res::LoadText(res::kIdsAppName), platform::Buttons::YesNo,
        platform::Icon::Warning);
    if (answer != platform::Answer::Yes) return;
    table_->RemoveDefinition(n);
  } else {
    CloseStatusWindow(n);
  }
  if (hooks_.rows_changed) hooks_.rows_changed();
}

}  // namespace app
