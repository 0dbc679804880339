#pragma once
// The main window: four bands as tool bars in their stored order (menu bar,
// busy indicator, "View Select" with the view combo, "Tools"), a status bar
// with the message pane and the Count, Protocol, View and FILT panes, and a
// splitter with the view tree left of the device list. It keeps the list's
// modes (per-port, multi-select, list style), enables the commands by the
// rules of frame_commands.h, shows the worst device status as its icon, and
// stores its layout in General when it closes.
//
// It accepts the program's private messages from any thread
// (platform::MessageTarget) and handles them on the user-interface thread;
// what it does not handle itself it hands on through messageReceived, and
// every menu command through command.

#include <QMainWindow>
#include <QRect>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "frame/frame_commands.h"
#include "frame/frame_layout.h"
#include "platform/message_target.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QSystemTrayIcon;
class QToolBar;

namespace platform {
class Profile;
}
namespace devices {
class DeviceRecord;
struct DetailUpdate;
}

class CMainFrame : public QMainWindow, public platform::MessageTarget {
  Q_OBJECT
 public:
  explicit CMainFrame(const QString& title, const QString& display_name, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Queues the message for the user-interface thread. Safe from any thread.
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  // Handles a message on the user-interface thread and returns its result (the
  // stand-in for SendMessage).
  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Queues a menu command, as posting WM_COMMAND does.
  void PostCommand(uint32_t command_id);

  // Found device records (kMsgDeviceFound, kMsgDeviceQueried; the record
  // pointer in wParam is owned from the moment it is posted) go to the sink
  // with their message. A record of a search that has ended since it was
  // posted, or a found record while no search runs, is freed instead; so is
  // one still queued when the window goes.
  using RecordSink = std::function<void(std::unique_ptr<devices::DeviceRecord>, uint32_t message)>;
  void SetRecordSink(RecordSink sink) { record_sink_ = std::move(sink); }
  // A device's details (kMsgDeviceDetails, devices::DetailUpdate* in wParam,
  // owned the same way) go to their sink while the search they were posted
  // in runs; otherwise they are freed.
  using DetailSink = std::function<void(std::unique_ptr<devices::DetailUpdate>)>;
  void SetDetailSink(DetailSink sink) { detail_sink_ = std::move(sink); }
  // Starts a new search generation: records posted before are dropped.
  void BeginSearch() { ++search_generation_; }

  // The view tree (left) and the device list (right).
  void SetPanes(QWidget* tree, QWidget* list);
  // Bands, placement (brought onto a screen), flags and splitter from General.
  void ApplyLayout(platform::Profile& profile);
  // Writes bands, placement, splitter and flags (bits 8 and above kept).
  void SaveLayout(platform::Profile& profile) const;
  // Shows the window as the user last left it, brought to the front.
  void Activate();

  // What the enabling rules look at, asked for at each update.
  void SetCommandStateSource(std::function<frame::CommandState()> source) { state_source_ = std::move(source); }
  void UpdateCommands();
  QAction* action(uint32_t id) const;
  QMenu* ListMenu(bool multi_select) const { return multi_select ? list_menu_multi_ : list_menu_; }
  QComboBox* view_combo() const { return view_combo_; }

  // A search runs: the busy indicator plays and the message pane is held.
  void SetBusy(bool busy);
  bool busy() const { return busy_; }
  QString MessageText() const;
  void SetCount(int rows);
  void SetViewInfo(const QString& view_name, int view_type, bool filtered);
  // The window icon for the highest device status level.
  void SetStatusLevel(int level);
  void SetStatusIconsEnabled(bool on) { status_icons_on_ = on; }
  int window_icon_id() const { return window_icon_id_; }

  const frame::FrameFlags& flags() const { return flags_; }
  bool tree_shown() const;
  std::vector<frame::BandSetting> CurrentBands() const;
  bool has_tray() const { return tray_ != nullptr; }

 signals:
  void command(uint32_t command_id);
  void messageReceived(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The user picked a view in the combo (its text).
  void viewChosen(const QString& name);
  void perPortModeChanged(bool on);
  void multiSelectChanged(bool on);
  void listStyleChanged(frame::ListStyle style);
  // Before the layout is saved: stop and join a running search.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& key = {},
                      const QIcon& icon = {});
  void AddMenus(const QString& display_name);
  void AddBars();
  void AddStatusPanes();
  void AddTray(const QString& display_name);
  void PlaceBands(const std::vector<frame::BandSetting>& bands);
  void OnFrameCommand(uint32_t id);
  void ShowTree(bool show);
  void SetListStyle(frame::ListStyle style);
  // Queues `deliver` with the object of type T posted in `wParam` for the
  // user-interface thread. It runs only if no new search began since, and,
  // with `while_busy`, while the search still runs; else the object is freed.
  template <typename T, typename Deliver>
  bool QueueOwned(uintptr_t wParam, bool while_busy, Deliver deliver);

  std::map<uint32_t, QAction*> actions_;
  std::map<int, QToolBar*> bands_;
  QMenu* list_menu_ = nullptr;
  QMenu* list_menu_multi_ = nullptr;
  QComboBox* view_combo_ = nullptr;
  QProgressBar* busy_indicator_ = nullptr;
  QLabel* message_pane_ = nullptr;
  QLabel* count_pane_ = nullptr;
  QLabel* protocol_pane_ = nullptr;
  QLabel* view_pane_ = nullptr;
  QLabel* filter_pane_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::function<frame::CommandState()> state_source_;
  RecordSink record_sink_;
  DetailSink detail_sink_;
  std::atomic<uint64_t> search_generation_{0};
  frame::FrameFlags flags_;
  int tree_width_ = frame::kDefaultSplitter;
  bool busy_ = false;
  bool status_icons_on_ = true;
  int window_icon_id_ = 128;
};
