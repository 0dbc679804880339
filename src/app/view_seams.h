#pragma once
// The GUI's views, device list and search on top of the port table: the view
// tree and the view combo over the ViewManager, the device list over the open
// view's DeviceTable, "Refresh List" (F5), "Stop" (Esc), the automatic
// refresh, "Save Current List", the list's menus and double-click, and the
// hand-over of found records from the search to the list.

#include <QObject>
#include <QTimer>
#include <memory>
#include <set>
#include <string>

#include "app/program_seams.h"
#include "discovery/discovery_search.h"
#include "views/view_manager.h"

class CMainFrame;
class DeviceListModel;
class DeviceListView;
class ViewTree;

namespace app {

class ViewSeams : public ProgramSeams {
 public:
  // `port_dir` as for PortTableSeams; `local_broadcast` is where "search the
  // local network" sends (the demo and the tests give a loopback address).
  explicit ViewSeams(std::string port_dir = {}, uint32_t local_broadcast = discovery::kLimitedBroadcast);
  ~ViewSeams() override;

  bool LoadViews(CCorvaneApp& app) override;
  void DeleteViews(CCorvaneApp& app) override;
  void StopSearch(CCorvaneApp& app) override;
  // A search may still be reading details over SNMP: it ends first.
  void ShutdownNetworkContext(CCorvaneApp& app) override;
  PortCommandHooks PortHooks(CCorvaneApp& app) override;

  views::ViewManager* manager() const { return manager_.get(); }
  DeviceListModel* model() const { return model_; }
  DeviceListView* list() const { return list_; }
  ViewTree* tree() const { return tree_; }
  // Stops the running search, empties the list and searches the open view anew.
  void Refresh();
  bool busy() const;
  // The open view's devices (null before a view is open).
  devices::DeviceTable* Table() const;

 private:
  void OpenNode(views::ViewNode* node, bool refresh, bool force);
  void OpenInNewWindow(const views::ViewNode& node);
  void OnCommand(uint32_t id);
  void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void OnRecord(std::unique_ptr<devices::DeviceRecord> record, uint32_t message);
  void OnDetails(std::unique_ptr<devices::DetailUpdate> update);
  void OnSearchEnded();
  void FillViewLists();
  void UpdateViewInfo();
  // Each server port's "Virtual Port" cell from the port table.
  void SyncVirtualPorts();
  void SyncVirtualPorts(devices::DeviceRecord& record);
  void RebuildKeepingSelection();
  // Per-port mode on a view without port columns: asks whether to change them.
  void OfferToModifyColumns();
  void AutoRefreshTick();
  void SaveCurrentList();
  std::optional<SelectedServerPort> Selected() const;
  std::optional<SelectedServerPort> FindAgain(const ports::ServerPort& server);
  discovery::DiscoverySearch* Engine() const;

  uint32_t local_broadcast_;
  CCorvaneApp* app_ = nullptr;
  CMainFrame* frame_ = nullptr;
  std::unique_ptr<views::ViewManager> manager_;
  DeviceListModel* model_ = nullptr;
  DeviceListView* list_ = nullptr;
  ViewTree* tree_ = nullptr;
  QTimer* refresh_timer_ = nullptr;
  int ticks_ = 0;
  // Views opened since the start (the tree's menu offers "Open" for them).
  std::set<const views::ViewNode*> opened_;
};

}  // namespace app
