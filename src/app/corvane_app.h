#pragma once
// The application object: start-up in twenty steps, the objects the program
// owns for its whole run, and their deletion at exit.

#include <QString>
#include <memory>

#include "app/app_environment.h"
#include "app/command_line.h"
#include "app/global_options.h"
#include "app/startup_seams.h"

class CMainFrame;
class PleaseWaitDialog;
namespace app {
class PortCommands;
}


class CCorvaneApp {
 public:
  CCorvaneApp(app::GlobalOptions options, std::unique_ptr<app::StartupSeams> seams);
  ~CCorvaneApp();
  CCorvaneApp(const CCorvaneApp&) = delete;
  CCorvaneApp& operator=(const CCorvaneApp&) = delete;

  // Runs the start-up. False: the program ends without a message loop (the
  // toolkit is too old, another instance was brought to the front, or no
  // main window or start view came about).
  bool InitInstance();

  app::AppEnvironment& env() { return env_; }
  const app::CommandLineOptions& command_line() const { return command_line_; }
  CMainFrame* main_frame() const { return main_frame_.get(); }
  PleaseWaitDialog* please_wait() const { return please_wait_.get(); }
  app::PortCommands* port_commands() const { return port_commands_; }
  app::StartupSeams& seams() { return *seams_; }

  // The title the main window carries and a second instance looks for.
  QString MainTitle() const;

  // The About box (dialog 100), modal over the main window.
  void ShowAbout();

 private:
  bool CheckToolkit();
  bool HandOverToRunningInstance();
  void CreateMainFrame();
  void OnCommand(uint32_t command_id);

  app::GlobalOptions options_;
  std::unique_ptr<app::StartupSeams> seams_;
  app::AppEnvironment env_;
  app::CommandLineOptions command_line_;
  std::unique_ptr<CMainFrame> main_frame_;
  std::unique_ptr<PleaseWaitDialog> please_wait_;
  app::PortCommands* port_commands_ = nullptr;  // owned by the main window
};

// The running application object (null outside the GUI).
CCorvaneApp* TheApp();
