// The main window's views on a running application object: switching to one
// row per port on a view without port columns, and the view tree's menu.
// The views search nothing (no local search, no listed addresses).
#include "app/view_seams.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/corvane_app.h"
#include "frame/frame_commands.h"
#include "frame/main_frame.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/scripted_prompt.h"
#include "res/string_table.h"
#include "support/temp_dir.h"
#include "ui/device_list_model.h"
#include "ui/view_tree.h"
#include "views/view_record.h"

namespace {

// Not the address the other tests use, so that a program this one starts
// shows where it got its address from.
constexpr uint32_t kLoopbackBroadcast = 0x7F4DFEFF;  // 127.77.254.255

// Two views that search nothing: "Devices" without port columns, "Ports" with one.
class TwoViewSeams : public app::ViewSeams {
 public:
  // This port directory and broadcast address are the ones the new-window test expects to find in
  // the started instance's environment.
  explicit TwoViewSeams(std::string port_dir) : ViewSeams(std::move(port_dir), kLoopbackBroadcast) {}
  // Seeds the profile with both views and makes "Devices" current, then hands over to the base
  // class's loading.
  bool LoadViews(CCorvaneApp& app) override {
    platform::Profile& profile = *app.env().profile;
    for (auto [name, columns] : {std::pair{"Devices", "System Name,IP Address"},
                                 std::pair{"Ports", "System Name,IP Address,Port #"}}) {
      // Each view's section is the views key, a backslash and the view's name.
      const std::string section = res::LoadText(res::kIdsViewsKey) + "\\" + name;
      profile.WriteProfileInt(section, res::LoadText(res::kIdsTypeValue), 6);
      profile.WriteProfileInt(section, res::LoadText(res::kIdsIconsValue), 16);
      profile.WriteProfileString(section, views::kValueColumns, columns);
      profile.WriteProfileInt(section, views::kValueNetSearchBuild, 0);
      profile.WriteProfileInt(section, views::kValueListBuild, 0);
    }
    profile.WriteProfileString("General", views::kValueCurrentView, "Devices");
    return ViewSeams::LoadViews(app);
  }
};

// A process that has already gone leaves the stream unopened, so the result is an empty string
// rather than an exception.
std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A process whose parent is this one and whose command line has `word`.
pid_t ChildWith(const std::string& word) {
  // Only all-digit names under /proc are processes; every other entry is skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::string stat = ReadProcFile(pid, "stat");
    // The command name in stat sits in parentheses and may itself hold spaces or ')'. Fields are
    // therefore read after the last ')': skipping ") " leaves the state first and the parent pid
    // second.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    std::string command = ReadProcFile(pid, "cmdline");
    // cmdline separates arguments with NUL bytes; turning them into spaces lets find match a word
    // anywhere in the command line.
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (parent == ::getpid() && command.find(word) != std::string::npos) return pid;
  }
  // Zero means no matching child yet, and callers poll again.
  return 0;
}

class ViewSeamsTest : public ::testing::Test {
 protected:
  // The ini under bin/ sits beside the program path set below, and CORVANE_WINDIR points at the
  // temp directory. The raw seams pointer is taken before the unique_ptr is moved into the app.
  ViewSeamsTest() {
    std::filesystem::create_directories(dir_.File("bin"));
    std::ofstream(dir_.File("bin/ZivAde.ini")) << "[General]\nPorgramName=ViewTest" << ::getpid()
                                               << "\nCompanyName=Kestrune\n";
    ::setenv("CORVANE_WINDIR", dir_.path().c_str(), 1);
    app::GlobalOptions options;
    options.program_path = dir_.File("bin/corvane");
    options.settings_file = dir_.File("settings.reg");
    auto seams = std::make_unique<TwoViewSeams>(dir_.File("ports"));
    seams_ = seams.get();
    corvane_ = std::make_unique<CCorvaneApp>(options, std::move(seams));
    started_ = corvane_->InitInstance();
    QApplication::processEvents();  // the first refresh
  }
  ~ViewSeamsTest() override {
    // Resetting first tears the app down while CORVANE_WINDIR is still set.
    corvane_.reset();
    ::unsetenv("CORVANE_WINDIR");
  }

  CMainFrame* frame() { return corvane_->main_frame(); }
  // The texts of the questions the scripted prompt has been asked so far, in asking order.
  std::vector<std::string> Asked() const {
    std::vector<std::string> texts;
    for (const auto& question : prompt_.asked()) texts.push_back(question.text);
    return texts;
  }

  TempDir dir_;
  platform::ScriptedPrompt prompt_;
  // As a member declared after prompt_, this is built before the constructor body starts the app.
  // It is destroyed only after the destructor body has reset the app.
  platform::ScopedPrompt installed_{prompt_};
  TwoViewSeams* seams_ = nullptr;
  std::unique_ptr<CCorvaneApp> corvane_;
  bool started_ = false;
};

TEST_F(ViewSeamsTest, PerPortModeOnAViewWithoutPortColumnsOffersToModifyThem) {
  ASSERT_TRUE(started_);
  ASSERT_TRUE(frame()->flags().per_port) << "the mode is on after start-up";
  const std::string question = res::LoadText(res::kIdsThereAreNoPrinterColumns);
  QSignalSpy commands(frame(), &CMainFrame::command);
  // Posts the per-port toggle, then runs the event loop so the command is handled before the next
  // check.
  auto toggle = [&] {
    frame()->PostCommand(frame::kCmdPerPortMode);
    QApplication::processEvents();
  };
  // True if any command emitted since the last call was the modify-current-view one. Clearing the
  // spy means each call sees only new commands.
  auto asked_to_modify = [&] {
    bool modify = false;
    for (const auto& args : commands) modify = modify || args[0].toUInt() == frame::kCmdModifyCurrentView;
    commands.clear();
    return modify;
  };

  // Per-port is on after start-up, so this first toggle turns it off, and turning off asks
  // nothing.
  toggle();  // off: nothing to ask
  EXPECT_TRUE(Asked().empty());
  // The answer is queued before the toggle that turns the mode on for a view without port columns,
  // which is the toggle that asks.
  prompt_.AddAnswer(platform::Answer::No);
  toggle();
  EXPECT_EQ(Asked(), std::vector<std::string>{question});
  EXPECT_TRUE(frame()->flags().per_port) << "No keeps the mode switched on";
  EXPECT_TRUE(seams_->model()->per_port());
  EXPECT_FALSE(asked_to_modify());

  // Turns the mode off again so that the next toggle asks a second time.
  toggle();
  prompt_.AddAnswer(platform::Answer::Yes);
  toggle();
  QApplication::processEvents();
  EXPECT_EQ(Asked().size(), 2u);
  EXPECT_TRUE(asked_to_modify()) << "Yes asks for the view's settings";

  // A view with a port column needs no question.
  toggle();
  // The view changes to "Ports" while the mode is off. Turning it on again then asks nothing, so
  // the count stays at two.
  emit frame()->viewChosen("Ports");
  toggle();
  EXPECT_EQ(Asked().size(), 2u);
  EXPECT_TRUE(frame()->flags().per_port);
}

TEST_F(ViewSeamsTest, TheTreeMenuOpensViewsAndShowsLaterWorkDisabled) {
  ASSERT_TRUE(started_);
  ViewTree* tree = seams_->tree();
  views::ViewManager* manager = seams_->manager();
  views::ViewNode* ports = manager->FindNode("Ports");
  ASSERT_NE(ports, nullptr);

  // Collects the command ids of the menu's enabled plain actions. Separators and submenu entries
  // are left out.
  auto enabled = [](QMenu* menu) {
    std::vector<uint32_t> ids;
    for (QAction* action : menu->findChildren<QAction*>())
      if (action->isEnabled() && !action->isSeparator() && !action->menu()) ids.push_back(action->data().toUInt());
    return ids;
  };
  // A view never opened: "Open and Refresh", which is also the default, and
  // "Open in New Window"; view management is later work.
  QMenu* menu = tree->PrepareMenu(ports, {true, false, false});
  EXPECT_EQ(enabled(menu), (std::vector<uint32_t>{frame::kCmdOpenAndRefresh, frame::kCmdOpenInNewWindow}));
  ASSERT_NE(menu->defaultAction(), nullptr);
  EXPECT_EQ(menu->defaultAction()->data().toUInt(), frame::kCmdOpenAndRefresh);

  // Choosing "Open and Refresh" opens the view.
  for (QAction* action : menu->findChildren<QAction*>())
    if (action->data().toUInt() == frame::kCmdOpenAndRefresh) action->trigger();
  // Triggering the action both makes the node the manager's current view and selects its item in
  // the tree.
  EXPECT_EQ(manager->current(), ports);
  EXPECT_EQ(tree->NodeOf(tree->currentItem()), ports);
}

TEST_F(ViewSeamsTest, OpenInNewWindowStartsTheProgramOnTheSameSettingsPortsAndSearchAddress) {
  ASSERT_TRUE(started_);
  // The program path set in the fixture now leads to the real binary, so opening a new window
  // starts a real process.
  std::filesystem::create_symlink(CORVANE_PROGRAM, dir_.File("bin/corvane"));
  // The new instance is started detached; as sub-reaper this test becomes its
  // parent and can wait for it.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  QMenu* menu = seams_->tree()->PrepareMenu(seams_->manager()->FindNode("Ports"), {true, true, false});
  for (QAction* action : menu->findChildren<QAction*>())
    if (action->data().toUInt() == frame::kCmdOpenInNewWindow) action->trigger();

  pid_t child = 0;
  // Polls for up to 20 seconds, sleeping 20 ms each pass. It stops once the child is found and the
  // shared settings file says the current view is "Ports".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  platform::Registry settings(dir_.File("settings.reg"));
  auto current_view = [&] { return settings.GetString("Software\\Kestrune\\Corvane\\General", "CurrentView"); };
  while (std::chrono::steady_clock::now() < deadline && (child == 0 || current_view() != "Ports")) {
    // The child is found by "/new" in its command line and is not searched for again once found.
    if (child == 0) child = ChildWith("/new");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Without a child there is nothing to reap, so sub-reaper mode is dropped before the assertion
  // ends the test.
  if (child == 0) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_NE(child, 0) << "no new instance started";
  // The environment is read before the kill, while the process still exists. NULs become newlines
  // so each variable can be matched together with its trailing newline.
  std::string environment = ReadProcFile(child, "environ");
  std::replace(environment.begin(), environment.end(), '\0', '\n');
  ::kill(child, SIGTERM);
  int status = 0;
  // As sub-reaper this process can wait for the detached child it has just signalled.
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(current_view(), "Ports") << "the new instance opens the view on the same settings";
  EXPECT_NE(environment.find("CORVANE_BROADCAST_ADDRESS=127.77.254.255\n"), std::string::npos);
  EXPECT_NE(environment.find("CORVANE_PORT_DIR=" + dir_.File("ports") + "\n"), std::string::npos);
  // Opening a new window must leave this window's own current view unchanged.
  EXPECT_EQ(seams_->manager()->current(), seams_->manager()->FindNode("Devices")) << "this window keeps its view";
}

}  // namespace
