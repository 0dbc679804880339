#include "app/gui_main.h"

#include <QApplication>

#include "app/program_seams.h"
#include "app/corvane_app.h"
#include "app/qt_prompt.h"
#include "app/stop_signals.h"
#include "platform/prompt.h"

namespace app {

int RunGui(int argc, char** argv, const GlobalOptions& options) {
  BlockStopSignals();
  QApplication application(argc, argv);
  StopSignalQuitter quit_on_signal;
  QtPrompt prompt;
  platform::SetPrompt(&prompt);
  int code = 0;
  {
    CCorvaneApp corvane(options, std::make_unique<ProgramSeams>());
    if (corvane.InitInstance()) code = application.exec();
  }
  platform::SetPrompt(nullptr);
  return code;
}

}  // namespace app
