// The whole task as a user does it, on the real main window (offscreen): the
// simulator's 8 demo servers are found, port 2 of one of them becomes COM7
// with RFC 2217, pyserial talks through it, the status window shows the
// counts and the log, and deleting the port removes its link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/corvane_app.h"
#include "app/demo.h"
#include "app/port_commands.h"
#include "app/view_seams.h"
#include "frame/frame_commands.h"
#include "frame/main_frame.h"
#include "platform/scripted_prompt.h"
#include "ports/dialogs/port_status_window.h"
#include "ports/dialogs/virtual_port_dialog.h"
#include "ports/port_table.h"
#include "support/next_dialog.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/device_list_model.h"
#include "ui/device_list_view.h"

namespace {

using namespace std::chrono_literals;

template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

using test_support::OnNextDialog;

// With CORVANE_SCREENSHOT_DIR set (scripts/screenshots.sh), the windows are
// saved as the README shows them.
void Screenshot(QWidget* window, const char* name) {
  const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
  if (!dir) return;
  QApplication::processEvents();
  window->grab().save(QString::fromUtf8(dir) + "/" + name);
}

bool HavePyserial() { return std::system("/usr/bin/python3 -c 'import serial' 2>/dev/null") == 0; }

TEST(DemoEndToEnd, FindServersGivePortTwoComSevenTalkWatchAndDelete) {
  if (!HavePyserial()) GTEST_SKIP() << "python3-serial is not installed";
  TempDir dir;
  std::filesystem::create_directories(dir.File("bin"));
  std::ofstream(dir.File("bin/ZivAde.ini")) << "[General]\nPorgramName=Demo" << ::getpid()
                                            << "\nCompanyName=Kestrune\n";
  ::setenv("CORVANE_WINDIR", dir.path().c_str(), 1);
  app::DemoSimulator simulator(CORVANE_DEVSIM, {"--demo", "--no-stdin", "--snmp-port", app::kDemoSnmpPort});
  test_support::ScopedEnv snmp_port{app::kSnmpAgentPortVariable, app::kDemoSnmpPort};
  ASSERT_NE(simulator.pid(), 0) << simulator.error();
  platform::ScriptedPrompt prompt;
  platform::ScopedPrompt installed{prompt};

  app::GlobalOptions options;
  options.program_path = dir.File("bin/corvane");
  options.settings_file = dir.File("settings.reg");
  const std::string port_dir = dir.File("ports");
  auto seams_owned = app::MakeDemoSeams(port_dir);
  auto* seams = static_cast<app::ViewSeams*>(seams_owned.get());
  {
    CCorvaneApp corvane(options, std::move(seams_owned));
    ASSERT_TRUE(corvane.InitInstance());
    CMainFrame* frame = corvane.main_frame();
    DeviceListModel* model = seams->model();
    DeviceListView* list = seams->list();

    // The posted first refresh finds the 8 servers (one has no serial port,
    // so it has no row in per-port mode).
    auto servers = [&] { return seams->Table() ? seams->Table()->Count() : 0; };
    ASSERT_TRUE(PumpUntil([&] { return !frame->busy() && servers() == 8; })) << servers() << " servers";
    // The view shows port columns, so the search read each server's details
    // over SNMP after listing it, and they reached its record.
    for (size_t i = 0; i < servers(); ++i) EXPECT_FALSE(seams->Table()->At(i)->firmware.empty()) << i;

    // Sorting moves rows; the port is taken from the row chosen, not from
    // where the record's current port was left.
    list->SortBySection(0);
    list->SortBySection(0);
    int chosen = -1;
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->RecordAt(row)->ip_address == "127.77.0.2" && model->ServerPortOf(row) == 1) chosen = row;
    ASSERT_GE(chosen, 0);
    list->SelectRow(chosen);
    list->setFocus();
    frame->UpdateCommands();
    Screenshot(frame, "main-window.png");

    OnNextDialog([](QDialog* dialog) {
      auto* add = static_cast<VirtualPortDialog*>(dialog);
      add->com_combo()->setCurrentIndex(add->com_combo()->findText("COM7"));
      Screenshot(add, "virtual-port-dialog.png");
      OnNextDialog([](QDialog* advanced) {
        static_cast<AdvancedPortDialog*>(advanced)->rfc2217_box()->setChecked(true);
        advanced->accept();
      });
      add->ShowAdvanced();
      add->accept();
    });
    emit frame->command(frame::kCmdVirtualPort);
    ports::PortTable* table = seams->port_table();
    ports::VirtualPortDef definition;
    ASSERT_EQ(table->GetDefinition(7, definition), 0);
    EXPECT_EQ(definition.ip_address, "127.77.0.2");
    EXPECT_EQ(definition.device_port, 1);
    EXPECT_EQ(definition.tcp_port, "9201");
    const std::string link = port_dir + "/COM7";
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    // The list's "Virtual Port" cell shows it.
    const auto& columns = model->columns();
    const int vp_column = static_cast<int>(std::find(columns.begin(), columns.end(), views::kColVirtualPort) - columns.begin());
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->RecordAt(r)->ip_address == "127.77.0.2" && model->ServerPortOf(r) == 1) row = r;
    EXPECT_EQ(model->data(model->index(row, vp_column), Qt::DisplayRole).toString(), "COM7");

    // The status window with logging on, then a program uses the port.
    list->SelectRow(row);
    emit frame->command(frame::kCmdConnectionStatus);
    PortStatusWindow* window = corvane.port_commands()->status_window(7);
    ASSERT_NE(window, nullptr);
    for (QAbstractButton* box : window->findChildren<QAbstractButton*>())
      if (box->text() == "Enable Logging") box->click();
    test_support::ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "--timeout", "10", "echo", link});
    ASSERT_TRUE(PumpUntil([&] { return !client.running(); }, 30s));
    EXPECT_NE(client.Stdout().find(" OK 256"), std::string::npos) << client.Stdout() << client.Stderr();
    ASSERT_TRUE(PumpUntil([&] {
      window->Refresh();
      return window->log_text().find("closed") != std::string::npos;
    }));
    Screenshot(window, "status-window.png");
    // The counts are of the TCP stream: the 256 bytes each way and the RFC 2217 negotiation.
    EXPECT_GE(window->rx_text().toLongLong(), 256);
    EXPECT_GE(window->tx_text().toLongLong(), 256);
    EXPECT_NE(window->log_text().find("*** Virtual port (COM7) opened ***"), std::string::npos) << window->log_text();

    // The same server port again: delete it; the link and the window go.
    QPointer<PortStatusWindow> watched = window;
    list->SelectRow(row);
    OnNextDialog([](QDialog* dialog) { dialog->accept(); });
    emit frame->command(frame::kCmdVirtualPort);
    EXPECT_EQ(table->GetState(7), ports::kPortFree);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
  }
  ::unsetenv("CORVANE_WINDIR");
}

}  // namespace
