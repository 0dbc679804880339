#include "app/corvane_app.h"

#include <QApplication>
#include <QScreen>
#include <QtGlobal>

#include "app/about_dialog.h"
#include "app/help.h"
#include "app/please_wait_dialog.h"
#include "app/port_commands.h"
#include "app/single_instance.h"
#include "app/toolkit_check.h"
#include "app/window_rect.h"
#include "frame/frame_commands.h"
#include "frame/frame_messages.h"
#include "frame/main_frame.h"
#include "platform/prompt.h"
#include "res/string_table.h"

namespace {

constexpr char kValueCurrentView[] = "CurrentView";
constexpr char kValueFlags[] = "Flags";
constexpr uint32_t kFlagStartMinimized = 0x100;

CCorvaneApp* g_app = nullptr;

}  // namespace

CCorvaneApp* TheApp() { return g_app; }

CCorvaneApp::CCorvaneApp(app::GlobalOptions options, std::unique_ptr<app::StartupSeams> seams)
    : options_(std::move(options)), seams_(std::move(seams)) {
  g_app = this;
}

CCorvaneApp::~CCorvaneApp() {
  // Also after a failed start-up: virtual ports created before the failure
  // must not outlive the program.
  seams_->ShutdownNetworkContext(*this);
  seams_->DeletePorts(*this);
  please_wait_.reset();
  seams_->DeleteViews(*this);
  main_frame_.reset();
  app::SetCurrentEnvironment(nullptr);
  g_app = nullptr;
}

QString CCorvaneApp::MainTitle() const { return QString::fromStdString(app::MainWindowTitle(env_.branding)); }

bool CCorvaneApp::InitInstance() {
  // 1. The toolkit must be at least the version the program was built with.
  if (!CheckToolkit()) return false;
  // 2. Hosting of controls needs nothing here: the driver control is a plain class.
  // 3.-4. Branding, registry root, settings file.
  env_ = app::LoadAppEnvironment(options_);
  app::SetCurrentEnvironment(&env_);
  // 5.-8. First run, RunIndex, AppSettings, vendor table, default view.
  app::LoadSettings(env_);
  // 9. The GUI's own flags.
  command_line_ = app::ParseCommandLine(options_.args);
  // 10. One instance unless "/new".
  if (HandOverToRunningInstance()) return false;
  // 11. Port table and the stored virtual ports.
  seams_->CreatePortTable(*this);
  // 12. Main window.
  CreateMainFrame();
  if (!main_frame_) return false;
  // 13. "/v name" becomes the current view.
  if (std::string view = command_line_.Value(app::kFlagView); !view.empty())
    env_.profile->WriteProfileString(app::kSectionGeneral, kValueCurrentView, view);
  // 14. The shared Please Wait dialog.
  please_wait_ = std::make_unique<PleaseWaitDialog>(main_frame_.get(), false);
  // 15. Network context.
  seams_->InitNetworkContext(*this);
  // 16. Views and the start view.
  if (!seams_->LoadViews(*this)) return false;
  // 17.
  env_.settings.discovery_port = app::LoadDiscoveryPort(*env_.profile);
  // 18. The first refresh runs as soon as the message loop starts; "/ns"
  // makes it only put the focus on the window.
  if (app::SkipsFirstRefresh(options_.args))
    QMetaObject::invokeMethod(main_frame_.get(), &QWidget::activateWindow, Qt::QueuedConnection);
  else
    main_frame_->PostCommand(frame::kCmdRefreshList);
  // 19. Start minimized. Without a notification-area icon to bring it back, the
  // window is minimised rather than hidden.
  if (env_.profile->GetProfileInt(app::kSectionGeneral, kValueFlags, 0) & kFlagStartMinimized)
    main_frame_->showMinimized();
  // 20.
  return true;
}

bool CCorvaneApp::CheckToolkit() {
  if (app::ToolkitVersionSufficient(qVersion(), QT_VERSION_STR)) return true;
  platform::CurrentPrompt().MessageBox(res::LoadText(res::kIdsCommonControlsTooOld), res::LoadText(res::kIdsAppName),
                                       platform::Buttons::Ok, platform::Icon::Warning);
  return false;
}

bool CCorvaneApp::HandOverToRunningInstance() {
  const QString title = MainTitle();
  const bool running = app::ProbeRunningInstance(title);
  if (command_line_.Has(app::kFlagNew)) {
    QSize desktop = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().size() : QSize();
    app::ResetWindowRectForNewInstance(*env_.profile, desktop.width(), desktop.height());
    return false;
  }
  if (!running) return false;
  app::ActivateRunningInstance(title);
  return true;
}

void CCorvaneApp::CreateMainFrame() {
  main_frame_ = std::make_unique<CMainFrame>(MainTitle(), QString::fromStdString(env_.display_name));
  main_frame_->ApplyLayout(*env_.profile);
  QObject::connect(main_frame_.get(), &CMainFrame::command, main_frame_.get(),
                   [this](uint32_t id) { OnCommand(id); });
  QObject::connect(main_frame_.get(), &CMainFrame::closing, main_frame_.get(), [this] {
    seams_->StopSearch(*this);
    main_frame_->SaveLayout(*env_.profile);
  });
  app::PortCommandHooks hooks = seams_->PortHooks(*this);
  hooks.help = [this](int context) { app::OpenHelp(env_.program_dir, context); };
  port_commands_ = new app::PortCommands(seams_->port_table(), std::move(hooks), main_frame_.get());
  new app::InstanceServer(MainTitle(), main_frame_.get());  // owned by the frame
  main_frame_->show();
}

void CCorvaneApp::OnCommand(uint32_t command_id) {
  switch (command_id) {
    case frame::kCmdAppAbout: ShowAbout(); break;
    case frame::kCmdHelpContents: app::OpenHelp(env_.program_dir, app::kHelpContentsContext); break;
    case frame::kCmdAppExit: main_frame_->close(); break;
    case frame::kCmdVirtualPort: port_commands_->VirtualPort(); break;
    case frame::kCmdConnectionStatus: port_commands_->ConnectionStatus(); break;
    case frame::kCmdDeletePortByNumber:
    case frame::kCmdDeletePortByNumberAlt: port_commands_->DeletePortByNumber(); break;
    default: break;
  }
}

void CCorvaneApp::ShowAbout() {
  app::AboutDialog about(env_, main_frame_.get());
  about.exec();
}
