/*
 * Tests ViewManager over a profile filled by ViewStore. Each test writes view and folder keys
 * under Views, then Load builds a fresh manager whose engine factory gives every node a
 * ProbeEngine. Each ProbeEngine counts its StopAndJoin calls into the fixture's stops, and
 * messages go to the window queue. The tests check how the tree loads and orders, how folder icons
 * are decoded, and how the start view is chosen. They also check the actions and error codes of
 * opening, creating, renaming, moving and deleting, along with the registry keys each one leaves
 * behind.
 */
#include "views/view_manager.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/message_target.h"
#include "view_store_fixture.h"

using namespace views;

namespace {

// An engine that records whether it was stopped before the node went away.
struct ProbeEngine : ViewEngine {
  // The counter belongs to the fixture and outlives every engine, so a stop is still counted after
  // the node and its engine are gone.
  explicit ProbeEngine(std::atomic<int>* stops) : stops(stops) {}
  void StopAndJoin() override { ++*stops; }
  std::atomic<int>* stops;
};

class ViewManagerTest : public ::testing::Test {
 protected:
  ViewManagerTest() {
    store.AddNode("Views\\TCP/IP", 2, 7);
    store.AddNode("Views\\TCP/IP\\Office", 6);
    store.AddNode("Views\\TCP/IP\\Lab", 6);
    store.AddNode("Views\\VirtualPortView", 6);
    store.AddNode("Views\\Novell", 7);
  }
  ViewManager& Load() {
    // The lambda captures this, so every engine the manager makes counts into the same stops. Each
    // Load replaces any earlier manager.
    manager = std::make_unique<ViewManager>(store.profile(), &window, [this](ViewNode&) {
      return std::make_unique<ProbeEngine>(&stops);
    });
    manager->LoadTree();
    return *manager;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& n : manager->nodes()) names.push_back(n->name());
    return names;
  }
  ViewStore store;
  platform::QueueTarget window;
  std::atomic<int> stops{0};
  std::unique_ptr<ViewManager> manager;
};

TEST_F(ViewManagerTest, LoadsTheTreeAndSkipsNodesWithoutTypeOrIcon) {
  // Broken has a Type but no Icons, so it is skipped, and its Child goes with it even though the
  // child itself is complete.
  store.profile().WriteProfileInt("Views\\Broken", "Type", 6);  // no Icons
  store.AddNode("Views\\Broken\\Child", 6);
  Load();
  // The root comes first, then a depth-first walk with siblings sorted by name. So Novell comes
  // before TCP/IP, and Lab before Office, regardless of the order they were written.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Views", "Novell", "TCP/IP", "Lab", "Office", "VirtualPortView"}));
  // Lookup ignores case: "tcp/ip" finds TCP/IP.
  ViewNode* folder = manager->FindNode("tcp/ip");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->children().size(), 2u);
  EXPECT_EQ(manager->FindNode("Office")->RegistryPath(), "Views\\TCP/IP\\Office");
}

TEST_F(ViewManagerTest, FolderIconAboveFifteenComesFromTheUpperHalf) {
  // The expectations: 0x20010 gives icon 2; 0x30000, above 0x2FFFF, gives 0; 0x10010, with bit 16
  // set, also gives 0.
  store.AddNode("Views\\A", 2, 0x20010);
  store.AddNode("Views\\B", 2, 0x30000);   // above 0x2FFFF
  store.AddNode("Views\\C", 2, 0x10010);   // bit 16 set
  Load();
  EXPECT_EQ(manager->FindNode("A")->icon(), 2);
  EXPECT_EQ(manager->FindNode("B")->icon(), 0);
  EXPECT_EQ(manager->FindNode("C")->icon(), 0);
}

TEST_F(ViewManagerTest, StartViewFollowsCurrentViewWithItsFallbacks) {
  Load();
  // With no CurrentView stored, the first view in tree order is chosen, which is Lab.
  EXPECT_EQ(manager->ChooseStartView()->name(), "Lab");  // no "All Print Servers": the first view
  store.Set("General", "CurrentView", "Office");
  EXPECT_EQ(manager->ChooseStartView()->name(), "Office");
  // CurrentView naming a folder falls back the same way, to the first view.
  store.Set("General", "CurrentView", "TCP/IP");  // a folder is not a view
  EXPECT_EQ(manager->ChooseStartView()->name(), "Lab");
}

TEST_F(ViewManagerTest, OpenViewLoadsAndRemembersAndSaysWhatTheListDoes) {
  Load();
  ViewNode* office = manager->FindNode("Office");
  // The first open reports NewSearch, makes Office current, stores its name as CurrentView and
  // posts kMsgViewChanged to the window.
  auto first = manager->OpenView(office, true, false);
  EXPECT_EQ(first.action, ViewManager::OpenAction::NewSearch);
  EXPECT_EQ(manager->current(), office);
  EXPECT_EQ(store.Get("General", "CurrentView"), "Office");
  EXPECT_EQ(window.TryTake()->message, kMsgViewChanged);

  // Reopening the current view does nothing. Reopening a view after another one reports Relayout
  // unless the third argument is true, which forces NewSearch. A Type 7 node is refused with
  // kViewProtocolUnavailable.
  EXPECT_EQ(manager->OpenView(office, true, false).action, ViewManager::OpenAction::Nothing);
  manager->OpenView(manager->FindNode("Lab"), false, false);
  EXPECT_EQ(manager->OpenView(office, true, false).action, ViewManager::OpenAction::Relayout);
  EXPECT_EQ(manager->OpenView(office, true, true).action, ViewManager::OpenAction::NewSearch);
  EXPECT_EQ(manager->OpenView(manager->FindNode("Novell"), true, false).error, kViewProtocolUnavailable);
}

TEST_F(ViewManagerTest, NamesAreUniqueWithoutRegardToCase) {
  Load();
  // Names clash without regard to case, across both views and folders. An empty name and a name
  // with a backslash each get their own error.
  EXPECT_EQ(manager->CreateView("office", ViewKind::TcpIp, nullptr).error, kViewNameExists);
  EXPECT_EQ(manager->CreateView("tcp/ip", ViewKind::TcpIp, nullptr).error, kViewNameExists);
  EXPECT_EQ(manager->CreateView("", ViewKind::TcpIp, nullptr).error, kViewNeedsName);
  EXPECT_EQ(manager->CreateView("a\\b", ViewKind::TcpIp, nullptr).error, kViewNameHasBackslash);
  EXPECT_EQ(manager->Rename(manager->FindNode("Lab"), "OFFICE"), kViewNameExists);
  // Type is stored as a DWORD, so the string read finds nothing. Lab's section still exists
  // because the rename to OFFICE was refused.
  EXPECT_EQ(store.Get("Views\\TCP/IP\\Office", "Type"), "<absent>");  // a DWORD: the string read misses
  EXPECT_TRUE(store.profile().SectionExists("Views\\TCP/IP\\Lab"));
}

TEST_F(ViewManagerTest, RenameMovesTheSubtreeAndACaseOnlyRenameWorks) {
  store.Set("Views\\TCP/IP\\Office", "dev0", "10.0.0.1");
  Load();
  ViewNode* office = manager->FindNode("Office");
  manager->OpenView(office, false, false);
  // A rename that changes only case is allowed. The key takes the new spelling, and CurrentView
  // follows because Office was open.
  ASSERT_EQ(manager->Rename(office, "OFFICE"), kViewOk);
  EXPECT_EQ(office->name(), "OFFICE");
  EXPECT_EQ(store.profile().EnumSubkeys("Views\\TCP/IP"), (std::vector<std::string>{"Lab", "OFFICE"}));
  EXPECT_EQ(store.Get("General", "CurrentView"), "OFFICE");

  // Renaming moves the key with all its values, dev0 and Type included, and removes the old key.
  ASSERT_EQ(manager->Rename(office, "Front"), kViewOk);
  EXPECT_FALSE(store.profile().SectionExists("Views\\TCP/IP\\OFFICE"));
  EXPECT_EQ(store.Get("Views\\TCP/IP\\Front", "dev0"), "10.0.0.1");
  EXPECT_EQ(store.profile().GetProfileInt("Views\\TCP/IP\\Front", "Type", 0), 6u);
}

TEST_F(ViewManagerTest, MoveChangesParentAndKeyAndRefusesAMoveIntoItself) {
  Load();
  ViewNode* folder = manager->FindNode("TCP/IP");
  ViewNode* vpv = manager->FindNode("VirtualPortView");
  // The moved node is appended as the last child of the new parent, and its registry key moves
  // under the new parent's key.
  ASSERT_EQ(manager->Move(vpv, folder), kViewOk);
  EXPECT_EQ(vpv->parent(), folder);
  EXPECT_EQ(folder->children().back(), vpv);
  EXPECT_TRUE(store.profile().SectionExists("Views\\TCP/IP\\VirtualPortView"));
  EXPECT_FALSE(store.profile().SectionExists("Views\\VirtualPortView"));

  auto sub = manager->CreateFolder("Sub", 3, folder);
  ASSERT_NE(sub.node, nullptr);
  // Moving a folder into its own subfolder fails and leaves the folder's parent unchanged.
  EXPECT_NE(manager->Move(folder, sub.node), kViewOk);
  EXPECT_EQ(folder->parent(), manager->root());
}

TEST_F(ViewManagerTest, DeleteStopsTheSearchFirstAndRefusesRootChildrenAndTheOpenView) {
  Load();
  ViewNode* lab = manager->FindNode("Lab");
  manager->OpenView(lab, false, false);
  manager->OpenView(manager->FindNode("Office"), false, false);
  // The root, a folder that still has children, and the open view, which is Office since it was
  // opened last, are each refused with their own code.
  EXPECT_EQ(manager->DeleteNode(manager->root()), kViewCannotBeDeleted);
  EXPECT_EQ(manager->DeleteNode(manager->FindNode("TCP/IP")), kViewHasChildren);
  EXPECT_EQ(manager->DeleteNode(manager->FindNode("Office")), kViewIsOpen);
  // Reset so the count reflects only the delete below, which must call StopAndJoin exactly once.
  stops = 0;
  ASSERT_EQ(manager->DeleteNode(lab), kViewOk);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(manager->FindNode("Lab"), nullptr);
  EXPECT_FALSE(store.profile().SectionExists("Views\\TCP/IP\\Lab"));
}

TEST_F(ViewManagerTest, DefaultViewGoesIntoItsProtocolFolderWithTheProtocolDefaults) {
  Load();
  // Creating a Serial view makes a Serial folder with icon 5. It also writes that protocol's
  // default columns, dev0 "COM1", ListBuild 1 and Icons 17.
  auto created = manager->CreateDefaultView("Serial One", ViewKind::Serial);
  ASSERT_EQ(created.error, kViewOk);
  EXPECT_EQ(created.node->parent()->name(), "Serial");
  EXPECT_EQ(created.node->parent()->icon(), 5);
  const std::string path = "Views\\Serial\\Serial One";
  EXPECT_EQ(store.Get(path, "Columns"), "System Name,H/W Address,Serial Port,Virtual Port,Port #");
  EXPECT_EQ(store.Get(path, "dev0"), "COM1");
  EXPECT_EQ(store.profile().GetProfileInt(path, "ListBuild", 9), 1u);
  EXPECT_EQ(store.profile().GetProfileInt(path, "Icons", 0), 17u);

  // An existing protocol folder is reused, not duplicated, and the new view becomes the one the
  // record holds. Ipx is refused as unavailable.
  auto tcp = manager->CreateDefaultView("Everything", ViewKind::TcpIp);
  ASSERT_EQ(tcp.error, kViewOk);
  EXPECT_EQ(tcp.node->parent(), manager->FindNode("TCP/IP"));  // the existing folder
  EXPECT_EQ(manager->record().name(), "Everything");
  EXPECT_EQ(manager->record().columns().size(), 5u);
  EXPECT_EQ(manager->CreateDefaultView("Ipx", ViewKind::Ipx).error, kViewProtocolUnavailable);
}

}  // namespace
