/*
 * Connects the view tree, the device list and the discovery searches to the main window. LoadViews
 * builds the ViewManager, whose factory makes one DiscoverySearch per opened view from the stored
 * settings. It also creates the tree pane, list model and list view, and wires frame, tree and
 * list signals to the handlers here. Opening a view stops the running search, then starts a new
 * search, re-lays out the list, or only switches. Records and detail updates arrive through the
 * frame, land in the current engine's device table, and the model is told of the changed row. The
 * port hooks let port commands find and re-find the selected device.
 */
#include "app/view_seams.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QMenu>
#include <QProcess>

#include "app/corvane_app.h"
#include "app/report_error.h"
#include "app/search_setup.h"
#include "devices/detail_update.h"
#include "devices/device_rows.h"
#include "frame/frame_commands.h"
#include "frame/frame_messages.h"
#include "frame/main_frame.h"
#include "platform/prompt.h"
#include "ports/port_store.h"
#include "res/string_table.h"
#include "res/text_format.h"
#include "ui/address_list.h"
#include "ui/device_list_model.h"
#include "ui/device_list_view.h"
#include "ui/view_tree.h"

namespace app {
namespace {

// The two tick constants must agree: the timer fires every 10000 ms and each firing counts as 10 s
// of the view's refresh interval.
constexpr int kRefreshTickMs = 10000;
constexpr int kRefreshTickSeconds = 10;
constexpr char kValueDoubleClick[] = "DoubleClick";
constexpr char kValueRefreshAlways[] = "RefreshAlways";

}  // namespace

ViewSeams::ViewSeams(std::string port_dir, uint32_t local_broadcast)
    : ProgramSeams(std::move(port_dir)), local_broadcast_(local_broadcast) {}

ViewSeams::~ViewSeams() = default;

// Null when there is no manager, no current view, or the current engine is not a DiscoverySearch.
// Table and every handler that uses it then do nothing.
discovery::DiscoverySearch* ViewSeams::Engine() const {
  if (!manager_ || !manager_->current()) return nullptr;
  return dynamic_cast<discovery::DiscoverySearch*>(manager_->current()->engine());
}

devices::DeviceTable* ViewSeams::Table() const {
  discovery::DiscoverySearch* engine = Engine();
  return engine ? &engine->table() : nullptr;
}

// False until LoadViews has set frame_.
bool ViewSeams::busy() const { return frame_ && frame_->busy(); }

bool ViewSeams::LoadViews(CCorvaneApp& app) {
  app_ = &app;
  frame_ = app.main_frame();
  platform::Profile& profile = *app.env().profile;
  // The factory captures the profile and app by reference. It applies local_broadcast_ over the
  // stored settings, so every search uses this process's broadcast address.
  manager_ = std::make_unique<views::ViewManager>(profile, frame_, [this, &profile, &app](views::ViewNode&) {
    discovery::SearchSettings settings = StoredSearchSettings(profile, app.env().settings, app.env().vendors);
    settings.local_broadcast = local_broadcast_;
    auto search = std::make_unique<discovery::DiscoverySearch>(frame_, settings);
    InstallDetailReader(*search, app.env().settings, app.env().vendors);
    return search;
  });
  manager_->LoadTree();

  tree_ = new ViewTree;
  model_ = new DeviceListModel(frame_);
  list_ = new DeviceListView(model_);
  frame_->SetPanes(tree_, list_);
  // The list keeps a pointer to the manager's record, which stays owned by the manager.
  list_->SetViewRecord(&manager_->record());
  model_->SetPerPort(frame_->flags().per_port);
  model_->SetMultiSelect(frame_->flags().multi_select);
  refresh_timer_ = new QTimer(frame_);
  QObject::connect(refresh_timer_, &QTimer::timeout, frame_, [this] { AutoRefreshTick(); });

  QObject::connect(frame_, &CMainFrame::command, frame_, [this](uint32_t id) { OnCommand(id); });
  QObject::connect(frame_, &CMainFrame::messageReceived, frame_,
                   [this](uint32_t m, uintptr_t w, intptr_t l) { OnMessage(m, w, l); });
  frame_->SetRecordSink([this](std::unique_ptr<devices::DeviceRecord> record, uint32_t message) {
    OnRecord(std::move(record), message);
  });
  frame_->SetDetailSink([this](std::unique_ptr<devices::DetailUpdate> update) { OnDetails(std::move(update)); });
  QObject::connect(frame_, &CMainFrame::perPortModeChanged, frame_, [this](bool on) {
    model_->SetPerPort(on);
    SyncVirtualPorts();
    if (on && manager_->current() && !manager_->record().HasPortColumn()) OfferToModifyColumns();
  });
  QObject::connect(frame_, &CMainFrame::multiSelectChanged, frame_, [this](bool on) { model_->SetMultiSelect(on); });
  QObject::connect(frame_, &CMainFrame::listStyleChanged, frame_, [this](frame::ListStyle style) {
    list_->header()->setVisible(style != frame::ListStyle::List);
    list_->setIconSize(style == frame::ListStyle::LargeIcons ? QSize(32, 32) : QSize(16, 16));
  });
  frame_->SetCommandStateSource([this] {
    frame::CommandState state;
    state.list_has_focus = QApplication::focusWidget() == list_;
    state.multi_select = frame_->flags().multi_select;
    state.row_selected = list_->SelectedRow().has_value();
    state.view_type = manager_->current() ? static_cast<int>(manager_->current()->type()) : 0;
    return state;
  });
  // The setting is read once and captured by value, so later changes to it do not reach these
  // handlers.
  const bool refresh_always = profile.GetProfileInt(kSectionGeneral, kValueRefreshAlways, 0) != 0;
  QObject::connect(frame_, &CMainFrame::viewChosen, frame_, [this, refresh_always](const QString& name) {
    OpenNode(manager_->FindNode(name.toStdString()), true, refresh_always);
  });
  QObject::connect(tree_, &ViewTree::viewSelected, frame_,
                   [this, refresh_always](views::ViewNode* node) { OpenNode(node, true, refresh_always); });
  // Double-clicking the current view refreshes it. Double-clicking another view opens it with
  // refresh but without force.
  QObject::connect(tree_, &ViewTree::viewDoubleClicked, frame_, [this](views::ViewNode* node) {
    if (node == manager_->current()) Refresh();
    else OpenNode(node, true, false);
  });
  QObject::connect(tree_, &ViewTree::menuRequested, frame_,
                   [this, refresh_always](views::ViewNode* node, const QPoint& at) {
                     const frame::TreeNodeState state{node->IsView(), opened_.count(node) != 0, refresh_always};
                     tree_->PrepareMenu(node, state)->popup(at);
                   });
  QObject::connect(tree_, &ViewTree::nodeCommand, frame_, [this](uint32_t id, views::ViewNode* node) {
    if (id == frame::kCmdOpenView) OpenNode(node, true, false);
    else if (id == frame::kCmdOpenAndRefresh) OpenNode(node, true, true);
    else if (id == frame::kCmdOpenInNewWindow) OpenInNewWindow(*node);
  });
  // Only the virtual-port and configuration-wizard commands are honoured. Any other stored value
  // falls back to connection status.
  uint32_t double_click = profile.GetProfileInt(kSectionGeneral, kValueDoubleClick, frame::kCmdConnectionStatus);
  if (double_click != frame::kCmdVirtualPort && double_click != frame::kCmdConfigurationWizard)
    double_click = frame::kCmdConnectionStatus;
  QObject::connect(list_, &DeviceListView::rowActivated, frame_,
                   [this, double_click](int) { frame_->PostCommand(double_click); });
  QObject::connect(list_, &DeviceListView::contextMenuRequested, frame_, [this](const QPoint& at) {
    frame_->UpdateCommands();
    frame_->ListMenu(frame_->flags().multi_select)->popup(at);
  });
  QObject::connect(model_, &DeviceListModel::countChanged, frame_, [this](int rows) { frame_->SetCount(rows); });

  // The start view opens with neither refresh nor force. FillViewLists runs afterwards so the tree
  // and combo show it as current.
  if (views::ViewNode* start = manager_->ChooseStartView()) OpenNode(start, false, false);
  FillViewLists();
  return true;
}

void ViewSeams::DeleteViews(CCorvaneApp&) {
  if (manager_) manager_.reset();  // stops every search first
}

void ViewSeams::StopSearch(CCorvaneApp&) {
  discovery::DiscoverySearch* engine = Engine();
  if (!engine) return;
  // The cancelling status text appears only when both the engine and the frame are busy.
  // StopAndJoin blocks until the search thread ends, and if the frame is still busy the
  // end-of-search work is done here.
  if (engine->busy() && frame_->busy())
    frame_->HandleMessage(frame::kMsgStatusText, res::kIdsCancellingCurrentSearch, 0);
  engine->StopAndJoin();
  if (frame_->busy()) OnSearchEnded();
}

void ViewSeams::ShutdownNetworkContext(CCorvaneApp& app) {
  // The search thread is stopped before the base shutdown of the network context runs.
  StopSearch(app);
  ProgramSeams::ShutdownNetworkContext(app);
}

void ViewSeams::OpenNode(views::ViewNode* node, bool refresh, bool force) {
  if (!node || !node->IsView()) return;
  // app_ is null before LoadViews, in which case no search can be running.
  if (app_) StopSearch(*app_);
  const views::ViewManager::OpenResult result = manager_->OpenView(node, refresh, force);
  // On failure the warning's placeholder is filled with an empty string. The tree then reselects
  // the still-current view so it does not show the one that failed.
  if (result.error != views::kViewOk) {
    platform::CurrentPrompt().MessageBox(
        res::FormatText(res::LoadText(res::kIdsProtocolCouldNotBeInitialized), {""}), res::LoadText(res::kIdsAppName),
        platform::Buttons::Ok, platform::Icon::Warning);
    tree_->SelectNode(manager_->current());
    return;
  }
  // The model switches to the new view's table before Refresh or the rebuild reads it.
  model_->SetSource(Table(), &manager_->record());
  // Only views that opened successfully are recorded. The tree's context menu reads this set.
  opened_.insert(node);
  if (result.action == views::ViewManager::OpenAction::NewSearch) Refresh();
  else if (result.action == views::ViewManager::OpenAction::Relayout) RebuildKeepingSelection();
  UpdateViewInfo();
}

void ViewSeams::OpenInNewWindow(const views::ViewNode& node) {
  // Another instance of this program on the same settings opens the view. It
  // also keeps this one's port directory and, in the demo and the tests, its
  // loopback search address: the new window must not search the network
  // where this one does not.
  const AppEnvironment& env = app_->env();
  QProcess program;
  program.setProgram(QString::fromStdString(env.program_path));
  program.setArguments({QStringLiteral("--settings"), QString::fromStdString(env.settings_path), QStringLiteral("/new"),
                        QStringLiteral("/v"), QString::fromStdString(node.name())});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!port_dir().empty()) environment.insert("CORVANE_PORT_DIR", QString::fromStdString(port_dir()));
  if (local_broadcast_ != discovery::kLimitedBroadcast)
    environment.insert("CORVANE_BROADCAST_ADDRESS", QHostAddress(local_broadcast_).toString());
  program.setProcessEnvironment(environment);
  program.startDetached();
}

void ViewSeams::Refresh() {
  discovery::DiscoverySearch* engine = Engine();
  if (!engine) return;
  // The previous search must end before the table is reset and a new search starts.
  engine->StopAndJoin();
  frame_->BeginSearch();
  model_->Clear();  // the search empties the table the rows point into
  const views::ViewRecord& view = manager_->record();
  discovery::SearchPlan plan;
  plan.search_local = view.search_local();
  plan.search_listed = view.search_listed();
  plan.entries = view.search_list();
  plan.needs_details = view.NeedsDetails();
  frame_->SetBusy(true);
  // A search that fails to start clears the busy state at once.
  if (!engine->StartSearch(plan)) frame_->SetBusy(false);
  // The tick count restarts with every refresh, and the timer runs only while the view has a
  // refresh interval.
  ticks_ = 0;
  if (view.refresh_seconds() > 0) refresh_timer_->start(kRefreshTickMs);
  else refresh_timer_->stop();
}

void ViewSeams::AutoRefreshTick() {
  // No tick counts while a dialog is up, and one that falls while a search
  // runs is skipped.
  if (QApplication::activeModalWidget() || busy()) return;
  const uint32_t interval = manager_->record().refresh_seconds();
  if (interval == 0) return;
  // With a 30 s interval, ticks 1 and 2 give 10 s and 20 s, and tick 3 reaches 30 s and refreshes.
  // A 25 s interval also waits for tick 3, so intervals round up to multiples of 10 s.
  if (static_cast<uint32_t>(++ticks_ * kRefreshTickSeconds) >= interval) Refresh();
}

void ViewSeams::OnCommand(uint32_t id) {
  switch (id) {
    case frame::kCmdRefreshList: Refresh(); break;
    case frame::kCmdStop: StopSearch(*app_); break;
    case frame::kCmdSaveCurrentList: SaveCurrentList(); break;
    case frame::kCmdSelectAll: model_->SetAllChecked(true); break;
    case frame::kCmdSelectNone: model_->SetAllChecked(false); break;
    default: break;
  }
}

void ViewSeams::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    // A search that announces its start marks the frame busy even when Refresh did not.
    case discovery::kMsgSearchStarts: frame_->SetBusy(true); break;
    case discovery::kMsgSearchEnded:
      // Because OnSearchEnded clears busy, a StopSearch that already did the end-of-search work
      // makes the later end message a no-op.
      if (frame_->busy()) OnSearchEnded();
      break;
    case discovery::kMsgSearchError:
      // A non-zero lParam is reported as the socket error first, with wParam as the second (Ip)
      // code. Otherwise wParam is reported alone as an Ip code.
      if (lParam != 0)
        ReportError(static_cast<uint32_t>(lParam), ErrorCategory::Winsock, static_cast<uint32_t>(wParam), ErrorCategory::Ip);
      else
        ReportError(static_cast<uint32_t>(wParam), ErrorCategory::Ip);
      break;
    case frame::kMsgViewChanged:
    case frame::kMsgViewsChanged: FillViewLists(); break;
    case frame::kMsgSelectCurrentView: tree_->SelectNode(manager_->current()); break;
    default: break;
  }
}

void ViewSeams::OnRecord(std::unique_ptr<devices::DeviceRecord> record, uint32_t) {
  devices::DeviceTable* table = Table();
  if (!table) return;
  // A negative index means the table did not take the record, so neither the ports nor the model
  // are touched.
  const long index = table->Add(std::move(record));
  if (index < 0) return;
  // Only the new record: a search adds hundreds in a row.
  SyncVirtualPorts(*table->At(static_cast<size_t>(index)));
  model_->AddDevice(static_cast<uint32_t>(index));
}

void ViewSeams::OnDetails(std::unique_ptr<devices::DetailUpdate> update) {
  devices::DeviceTable* table = Table();
  // Updates are matched by hardware address. Those for a device not in the table, or arriving when
  // there is no table, are dropped.
  const long index = table ? table->Find(update->hw_address) : -1;
  if (index < 0) return;
  devices::ApplyDetails(*update, *table->At(static_cast<size_t>(index)));
  model_->DeviceChanged(static_cast<uint32_t>(index));
}

void ViewSeams::OnSearchEnded() {
  frame_->SetBusy(false);
  SyncVirtualPorts();
  RebuildKeepingSelection();
  list_->ApplyMeasuredWidths();
  list_->EnsureSelection();
  const views::ViewRecord& view = manager_->record();
  const devices::DeviceTable* table = Table();
  // The status level is computed only when the view shows the status column, and is 0 otherwise.
  const int level = table && view.HasColumn(views::kColStatus)
                        ? static_cast<int>(devices::HighestLevel(*table, model_->rows()))
                        : 0;
  frame_->SetStatusLevel(level);
}

void ViewSeams::OfferToModifyColumns() {
  // Per-port rows without a port column look like repeated devices.
  const platform::Answer answer =
      platform::CurrentPrompt().MessageBox(res::LoadText(res::kIdsThereAreNoPrinterColumns), res::LoadText(res::kIdsAppName),
                                           platform::Buttons::YesNo, platform::Icon::Question);
  if (answer == platform::Answer::Yes) frame_->PostCommand(frame::kCmdModifyCurrentView);
}

void ViewSeams::RebuildKeepingSelection() {
  // The selection is kept by RowId, not row number, because the rebuild can reorder rows.
  const std::optional<int> selected = list_->SelectedRow();
  const std::optional<devices::RowId> keep =
      selected ? std::optional<devices::RowId>(model_->RowAt(*selected)) : std::nullopt;
  model_->Rebuild();
  if (keep) list_->SelectRow(model_->RowOf(*keep));
}

void ViewSeams::SyncVirtualPorts() {
  if (devices::DeviceTable* table = Table())
    for (size_t i = 0; i < table->Count(); ++i) SyncVirtualPorts(*table->At(i));
}

void ViewSeams::SyncVirtualPorts(devices::DeviceRecord& record) {
  ports::PortTable* ports_table = port_table();
  if (!ports_table) return;
  // Each device port is looked up in the port table. A port with no virtual port gets an empty
  // name, so removed ports clear their column.
  for (int port = 0; port < record.PortCount(); ++port) {
    const int n = ports_table->FindPort(record.hw_address, port);
    record.SetVirtualPort(port, n >= 0 ? ports::ComName(n) : std::string());
  }
}

void ViewSeams::FillViewLists() {
  tree_->Fill(*manager_);
  QComboBox* combo = frame_->view_combo();
  // Keeps the combo's signals from firing while it is cleared and refilled.
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const views::ViewNode* view : manager_->Views()) combo->addItem(QString::fromStdString(view->name()));
  if (manager_->current()) combo->setCurrentText(QString::fromStdString(manager_->current()->name()));
  UpdateViewInfo();
}

void ViewSeams::UpdateViewInfo() {
  const views::ViewNode* current = manager_->current();
  if (!current) return;
  const views::ViewRecord& view = manager_->record();
  frame_->SetViewInfo(QString::fromStdString(current->name()), static_cast<int>(current->type()),
                      view.filter_column() != views::kNoColumn);
  tree_->SelectNode(current);
  frame_->view_combo()->setCurrentText(QString::fromStdString(current->name()));
}

// Null when there is no list, no selected row, or no record behind the row.
std::optional<SelectedServerPort> ViewSeams::Selected() const {
  const std::optional<int> row = list_ ? list_->SelectedRow() : std::nullopt;
  const devices::DeviceRecord* record = row ? model_->RecordAt(*row) : nullptr;
  if (!record) return std::nullopt;
  // The server port is the row's own, not the record's current port.
  return SelectedServerPort{{record->hw_address, record->ip_address, model_->ServerPortOf(*row)}, record->has_reply};
}

// The list is rebuilt first, then the table is scanned by hardware address and the first match
// wins. The device port comes from the given server, not from the record.
std::optional<SelectedServerPort> ViewSeams::FindAgain(const ports::ServerPort& server) {
  RebuildKeepingSelection();
  const devices::DeviceTable* table = Table();
  if (!table) return std::nullopt;
  for (size_t i = 0; i < table->Count(); ++i) {
    const devices::DeviceRecord* record = table->At(i);
    if (record->hw_address == server.hardware_address)
      return SelectedServerPort{{record->hw_address, record->ip_address, server.device_port}, record->has_reply};
  }
  return std::nullopt;
}

void ViewSeams::SaveCurrentList() {
  platform::FileDialogRequest request;
  request.title = res::LoadText(res::kIdsSaveCurrentList);
  request.filter = "Text Files (*.txt);;All Files (*)";
  request.initial_path = res::LoadText(res::kIdsAddressListFile);
  const std::optional<std::string> path = platform::CurrentPrompt().SaveFileName(request);
  if (!path) return;
  std::vector<std::string> addresses;
  // Only rows whose server port is 0 contribute their IP address to the saved list.
  for (int row = 0; row < model_->rowCount(); ++row)
    if (model_->ServerPortOf(row) == 0) addresses.push_back(model_->RecordAt(row)->ip_address);
  // A write failure is reported with the string-table id as the Ip code.
  if (!ui::SaveAddressList(*path, addresses)) ReportError(res::kIdsCannotOpenTheRequestedFile, ErrorCategory::Ip);
}

PortCommandHooks ViewSeams::PortHooks(CCorvaneApp& app) {
  PortCommandHooks hooks;
  hooks.selected = [this] { return Selected(); };
  hooks.rebuild_and_find = [this](const ports::ServerPort& server) { return FindAgain(server); };
  // Captures app by reference, so the app must outlive the hooks.
  hooks.stop_search = [this, &app] { StopSearch(app); };
  hooks.rows_changed = [this] {
    SyncVirtualPorts();
    RebuildKeepingSelection();
  };
  // Returns 0 when there is no manager or no current view.
  hooks.view_type = [this] { return manager_ && manager_->current() ? static_cast<int>(manager_->current()->type()) : 0; };
  return hooks;
}

}  // namespace app
