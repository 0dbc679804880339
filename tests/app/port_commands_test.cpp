// The Ports menu's commands and the status window, driven as the user would,
// on a port table whose driver is a fake (no pseudo-terminals needed).
#include "app/port_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "fake_driver.h"
#include "platform/file_util.h"
#include "platform/registry.h"
#include "platform/scripted_prompt.h"
#include "ports/dialogs/port_status_window.h"
#include "ports/dialogs/virtual_port_dialog.h"
#include "ports/log_text.h"
#include "ports/port_table.h"
#include "support/next_dialog.h"
#include "support/temp_dir.h"

namespace {

using ports::testing::FakeDriver;
using ports::testing::FakeDriverState;

using test_support::OnNextDialog;

// Each test gets a port table driven by a FakeDriver, a profile inside a temporary settings file,
// hooks that return a chosen server port and count rebuilds and row updates, and a ScriptedPrompt
// that records every question.
class PortCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeTable({}); }

  // commands_ holds the raw table_.get() pointer, so it is reset before table_ and never outlives
  // the table it points to.
  void MakeTable(ports::SerialCommMap hardware) {
    commands_.reset();
    table_.reset();
    ports::PortTableSetup setup;
    // Every driver the table makes shares driver_, so a test can set driver_->create_ok before a
    // command runs.
    setup.make_driver = [state = driver_](platform::MessageTarget&, platform::EventLoop*) { return std::make_unique<FakeDriver>(state); };
    setup.profile = &profile_;
    setup.serial_comm = std::move(hardware);
    // A zero reset pause keeps the tests from waiting.
    setup.reset_pause = std::chrono::milliseconds(0);
    table_ = std::make_unique<ports::PortTable>(std::move(setup));
    app::PortCommandHooks hooks;
    // The hook reads selected_ when it is called, so a Select before VirtualPort decides which
    // server port the command sees.
    hooks.selected = [this] { return selected_; };
    // Counts each rebuild and returns after_rebuild_, which lets a test decide what the second
    // lookup finds.
    hooks.rebuild_and_find = [this](const ports::ServerPort&) {
      ++rebuilds_;
      return after_rebuild_;
    };
    hooks.view_type = [] { return 6; };
    hooks.rows_changed = [this] { ++row_updates_; };
    commands_ = std::make_unique<app::PortCommands>(table_.get(), std::move(hooks), nullptr);
  }

  // The true flag marks the server port as already described, with a fixed hardware address and IP
  // and the given device port.
  void Select(int32_t device_port) { selected_ = app::SelectedServerPort{{"02C0DE100001", "127.77.0.2", device_port}, true}; }

  TempDir dir_;
  // registry_ and profile_ are declared before table_, so the table's profile pointer refers to an
  // object that is built earlier and destroyed later.
  platform::Registry registry_{dir_.File("settings.reg")};
  platform::Profile profile_{registry_, "Software\\Kestrune\\Corvane"};
  std::shared_ptr<FakeDriverState> driver_ = std::make_shared<FakeDriverState>();
  std::unique_ptr<ports::PortTable> table_;
  std::unique_ptr<app::PortCommands> commands_;
  std::optional<app::SelectedServerPort> selected_;
  std::optional<app::SelectedServerPort> after_rebuild_;
  int rebuilds_ = 0;
  int row_updates_ = 0;
  platform::ScriptedPrompt prompt_;
  // installed_ is declared after prompt_ and so is destroyed first. The scripted prompt stays
  // installed only while it is alive.
  platform::ScopedPrompt installed_{prompt_};
};

TEST_F(PortCommandsTest, AddedPortUsesTheServerPortsTcpPortAndStoresNothingUnlessAsked) {
  struct Case {
    int32_t device_port;
    bool rfc2217;
    const char* tcp_port;
  } cases[] = {{0, false, "9100"}, {3, false, "9103"}, {0, true, "9200"}, {3, true, "9203"}};
  for (const Case& c : cases) {
    Select(c.device_port);
    // The handler runs when the Add dialog opens. The nested handler is installed before
    // ShowAdvanced so that it catches the advanced dialog.
    OnNextDialog([&](QDialog* dialog) {
      auto* add = static_cast<VirtualPortDialog*>(dialog);
      EXPECT_EQ(add->windowTitle(), "Add Virtual COM port");
      add->com_combo()->setCurrentIndex(add->com_combo()->findText("COM7"));
      if (c.rfc2217) {
        OnNextDialog([](QDialog* advanced) {
          static_cast<AdvancedPortDialog*>(advanced)->rfc2217_box()->setChecked(true);
          advanced->accept();
        });
        add->ShowAdvanced();
      }
      add->accept();
    });
    commands_->VirtualPort();
    ports::VirtualPortDef definition;
    // GetDefinition returns 0 when COM7 is defined, so the ASSERT also stops on a missing port.
    ASSERT_EQ(table_->GetDefinition(7, definition), 0) << c.tcp_port;
    EXPECT_EQ(definition.tcp_port, c.tcp_port);
    EXPECT_EQ(definition.device_port, c.device_port);
    EXPECT_EQ(table_->FindPort("02C0DE100001", c.device_port), 7) << "the create waited for the port";
    EXPECT_FALSE(profile_.SectionExists("Ports\\COM7")) << "not connected at start: no stored key";

    // The same server port again offers to delete it.
    OnNextDialog([](QDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "Delete virtual port COM7");
      dialog->accept();
    });
    commands_->VirtualPort();
    EXPECT_EQ(table_->GetState(7), ports::kPortFree);
  }
  // Four cases, each with one add and one delete, give 8 row updates, one per command that changed
  // the table.
  EXPECT_EQ(row_updates_, 8);
}

TEST_F(PortCommandsTest, AFailedCreateIsReportedNotTakenForSuccess) {
  Select(1);
  // With create_ok false the fake driver's create fails. The command must report
  // kTextUnableToCreate and leave no virtual port defined.
  driver_->create_ok = false;
  OnNextDialog([](QDialog* dialog) { dialog->accept(); });
  commands_->VirtualPort();
  ASSERT_FALSE(prompt_.asked().empty());
  EXPECT_EQ(prompt_.asked().back().text, app::kTextUnableToCreate);
  EXPECT_EQ(ports::DefinedComNumbers(*table_).size(), 0u);
}

TEST_F(PortCommandsTest, WithEveryComNumberTakenAddHasNothingToOfferAndFails) {
  ports::SerialCommMap hardware;
  // COM1 to COM254 are hardware and COM255 is virtual below, so the Add dialog's combo has no
  // number to offer.
  for (int n = 1; n <= 254; ++n) hardware.emplace_back("\\Device\\Serial" + std::to_string(n), "COM" + std::to_string(n));
  MakeTable(hardware);
  ASSERT_EQ(table_->CreatePort(255, "02C0DE100009", 0, "127.77.0.9", "9100", 0, true), 0);
  Select(0);
  OnNextDialog([](QDialog* dialog) {
    EXPECT_EQ(static_cast<VirtualPortDialog*>(dialog)->com_combo()->count(), 0);
    dialog->accept();
  });
  commands_->VirtualPort();
  ASSERT_EQ(prompt_.asked().size(), 1u);
  EXPECT_EQ(prompt_.asked()[0].text, app::kTextUnableToCreate);
}

TEST_F(PortCommandsTest, DeleteByNumberListsOnlyVirtualPorts) {
  // COM1 and COM2 are hardware ports. COM9 and COM4 are virtual, and the combo lists only those,
  // in ascending order.
  MakeTable({{"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial1", "COM2"}});
  ASSERT_EQ(table_->CreatePort(9, "02C0DE100001", 0, "127.77.0.2", "9100", 0x2, true), 0);
  ASSERT_EQ(table_->CreatePort(4, "02C0DE100001", 1, "127.77.0.2", "9101", 0x2, true), 0);
  // Storing COM9 lets the test check that deleting it also removes its stored section.
  table_->SaveDefinition(9);
  OnNextDialog([](QDialog* dialog) {
    QComboBox* combo = static_cast<DeletePortDialog*>(dialog)->com_combo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "COM4");
    EXPECT_EQ(combo->itemText(1), "COM9");
    combo->setCurrentIndex(1);
    dialog->accept();
  });
  commands_->DeletePortByNumber();
  EXPECT_EQ(table_->GetState(9), ports::kPortFree);
  EXPECT_FALSE(profile_.SectionExists("Ports\\COM9"));
  // Only the chosen port is deleted, so COM4 stays virtual.
  EXPECT_EQ(table_->GetState(4), ports::kPortVirtual);
}

TEST_F(PortCommandsTest, AServerNotYetDescribedIsLookedUpAgainAfterTheRebuild) {
  // The false flag and the empty IP mark a server port that is not yet described, which makes the
  // command rebuild and look it up again.
  selected_ = app::SelectedServerPort{{"02C0DE100001", "", 2}, false};
  after_rebuild_ = std::nullopt;  // still unknown after the rebuild
  commands_->VirtualPort();
  EXPECT_EQ(rebuilds_, 1);
  // After a rebuild that still finds nothing, one prompt naming IP5018 is shown instead of the Add
  // dialog.
  ASSERT_EQ(prompt_.asked().size(), 1u);
  EXPECT_NE(prompt_.asked()[0].text.find("IP5018"), std::string::npos);

  after_rebuild_ = app::SelectedServerPort{{"02C0DE100001", "127.77.0.2", 2}, true};
  OnNextDialog([](QDialog* dialog) { dialog->accept(); });
  commands_->VirtualPort();
  // No hardware ports exist in this table, so the first free number is COM1.
  EXPECT_EQ(table_->FindPort("02C0DE100001", 2), 1) << "the first free number, from the record found again";
}

// Creates virtual COM7 and opens its status window. status_ is that port's status object, so Log
// adds lines the way port traffic would.
class StatusWindowTest : public PortCommandsTest {
 protected:
  void SetUp() override {
    PortCommandsTest::SetUp();
    ASSERT_EQ(table_->CreatePort(7, "02C0DE100001", 2, "127.77.0.2", "9202", 0x5, true), 0);
    window_ = commands_->ShowStatus(7);
    status_ = table_->Status(7);
  }
  void Log(const std::string& line) { status_->log.Add(line); }
  // Clicks every button among the window's children whose text matches, which also reaches buttons
  // inside nested layouts.
  void Click(const QString& text) {
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
      if (button->text() == text) button->click();
  }

  PortStatusWindow* window_ = nullptr;
  ports::PortStatus* status_ = nullptr;
};

TEST_F(StatusWindowTest, LinesLoggedWhileHiddenAppearOnShowAndNothingWithLoggingOff) {
  EXPECT_EQ(window_->windowTitle(), "Virtual Port Status: COM7");
  // Logging starts off, so a line added before Enable Logging never shows, even after Refresh.
  Log("not logged");
  window_->Refresh();
  EXPECT_EQ(window_->log_text(), "");
  Click("Enable Logging");
  window_->hide();
  Log("Port received 5 byte(s).");
  // The line stays out of a hidden window's text until ShowStatus shows the window again. It then
  // appears with a leading CRLF.
  EXPECT_EQ(window_->log_text(), "");
  commands_->ShowStatus(7);
  EXPECT_EQ(window_->log_text(), "\r\nPort received 5 byte(s).");
}

TEST_F(StatusWindowTest, SaveAsksBeforeOverwritingAndWritesCrLf) {
  Click("Enable Logging");
  Log("Got 3 byte(s) from remote device");
  window_->Refresh();
  const std::string path = dir_.File("COM7PrtLog.txt");
  ASSERT_TRUE(window_->SaveLogTo(path));
  EXPECT_EQ(platform::ReadWholeFile(path), "\r\nGot 3 byte(s) from remote device");
  // Answers are queued before the call that asks. No keeps the old file and makes SaveLogTo return
  // false.
  prompt_.AddAnswer(platform::Answer::No);
  Click("Clear");
  EXPECT_FALSE(window_->SaveLogTo(path));
  EXPECT_EQ(platform::ReadWholeFile(path), "\r\nGot 3 byte(s) from remote device") << "No keeps the old file";
  prompt_.AddAnswer(platform::Answer::Yes);
  ASSERT_TRUE(window_->SaveLogTo(path));
  EXPECT_EQ(platform::ReadWholeFile(path), "") << "Clear then Save writes an empty file";
}

TEST_F(StatusWindowTest, AFailedSaveReportsUnableToOpen) {
  // Root writes into a read-only folder, so it gets a folder no one writes in.
  std::string path = "/proc/self/COM7PrtLog.txt";
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir_.File("ro"));
    std::filesystem::permissions(dir_.File("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    path = dir_.File("ro/COM7PrtLog.txt");
  }
  EXPECT_FALSE(window_->SaveLogTo(path));
  ASSERT_FALSE(prompt_.asked().empty());
  EXPECT_EQ(prompt_.asked().back().text, "Unable to open the requested file.");
}

TEST_F(StatusWindowTest, TenMegabytesOfTrafficWhileHiddenStayBounded) {
  Click("Enable Logging");
  window_->hide();
  const std::string line = "Got 128 byte(s) from remote device";
  // Each line counts as its length plus 2 for CRLF, which is 36 bytes, so about 291,000 lines are
  // logged before 10 MiB is reached.
  for (size_t sent = 0; sent < 10u << 20; sent += line.size() + 2) Log(line);
  commands_->ShowStatus(7);
  // The shown text stays between half of kLogTextLimit and the full limit, so older text is
  // dropped but not all of it.
  EXPECT_LE(window_->log_text().size(), ports::kLogTextLimit);
  EXPECT_GT(window_->log_text().size(), ports::kLogTextLimit / 2);
}

TEST_F(StatusWindowTest, DeletingThePortClosesItsWindow) {
  // The QPointer becomes null once the window object is deleted.
  QPointer<PortStatusWindow> watched = window_;
  ASSERT_EQ(ports::DeleteServerPort(*table_, 7), 0);
  window_->Refresh();  // the next tick finds no port
  // Processes pending deferred deletions now, so a deleteLater scheduled by Refresh takes effect
  // before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  // The same number on a new port gets a window of its own.
  ASSERT_EQ(table_->CreatePort(7, "02C0DE100002", 0, "127.77.0.3", "9100", 0, true), 0);
  EXPECT_NE(commands_->ShowStatus(7), nullptr);
}

}  // namespace
