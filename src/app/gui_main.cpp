#include "app/gui_main.h"

#include <QApplication>
#include <cstdlib>

#include "app/view_seams.h"
#include "app/corvane_app.h"
#include "app/qt_prompt.h"
#include "app/stop_signals.h"
#include "platform/ipv4_text.h"
#include "platform/prompt.h"

namespace app {
namespace {

// Where "search the local network" sends: the limited broadcast, or the
// address in CORVANE_BROADCAST_ADDRESS (tests that start the program keep
// their searches on loopback with it).
uint32_t LocalBroadcast() {
  const char* text = std::getenv("CORVANE_BROADCAST_ADDRESS");
  if (text) {
    if (const auto address = platform::ParseIpv4(text)) return *address;
  }
  return discovery::kLimitedBroadcast;
}

}  // namespace

int RunGui(int argc, char** argv, const GlobalOptions& options, std::unique_ptr<StartupSeams> seams) {
  platform::BlockStopSignals();
  QApplication application(argc, argv);
  StopSignalQuitter quit_on_signal;
  QtPrompt prompt;
  platform::SetPrompt(&prompt);
  int code = 0;
  {
    CCorvaneApp corvane(options, seams ? std::move(seams) : std::make_unique<ViewSeams>("", LocalBroadcast()));
    if (corvane.InitInstance()) code = application.exec();
  }
  platform::SetPrompt(nullptr);
  return code;
}

}  // namespace app
