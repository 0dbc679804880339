/*
 * Builds and runs the program's main window: it creates each command once as a QAction keyed by
 * id, then hangs those actions in the menus, the four top bands, the two list pop-ups and the
 * status and splitter layout. Every action made by AddCommand goes through OnFrameCommand, which
 * applies the toggles the frame owns (bars, tree, per-port, multi-select, list style) before
 * emitting command and refreshing enablement. UpdateCommands runs on a 250 ms timer, on each focus
 * change and before any menu opens. Post moves messages from other threads onto the window's
 * queue, where device objects are filtered by search generation and busy state before reaching
 * their sinks. ApplyLayout and SaveLayout carry bands, placement, splitter and flags to and from
 * the General profile section.
 */
#include "frame/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>
#include <string>

#include "devices/detail_update.h"
#include "devices/device_record.h"
#include "frame/frame_icons.h"
#include "frame/frame_messages.h"
#include "platform/profile.h"
#include "res/string_table.h"

using frame::ListStyle;

namespace {

// Profile section holding Left, Top, Right, Bottom, Splitter and Flags, read by ApplyLayout and
// written by SaveLayout.
constexpr char kSectionGeneral[] = "General";
// Both the placeholder and the indicator get this size, so the band keeps its footprint when the
// indicator hides.
constexpr int kBusyWidth = 57;
constexpr int kBusyHeight = 20;
constexpr int kViewComboWidth = 150;
// The tray tooltip is the window title cut to this many characters.
constexpr int kTrayTipLimit = 63;
// Commands are re-enabled at least this often, as an idle handler would.
constexpr int kCommandUpdateMs = 250;
// What a stored band width adds to the bar's own width.
constexpr int kBandWidthExtra = 9;

// Loads a resource string by id and converts it from UTF-8.
QString Text(uint32_t id) { return QString::fromUtf8(res::LoadText(id)); }

// Turns left, top, width and height into edges with exclusive right and bottom; e.g. a rect 100
// wide at x=10 gives right 110, the same form SaveLayout writes.
frame::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Folder name for the Protocol pane, for view types 6 through 9 only; any other type gives an
// empty string, which SetViewInfo treats as no protocol.
QString ProtocolName(int view_type) {
  switch (view_type) {
    case 6: return Text(res::kIdsFolderTcpIp);
    case 7: return Text(res::kIdsFolderNetware);
    case 8: return Text(res::kIdsFolderSerial);
    case 9: return Text(res::kIdsFolderIpx);
    default: return {};
  }
}

}  // namespace

// AddMenus must run before AddBars, because the bars fetch actions by id and action() returns null
// for ids not yet created. All four bands must be in bands_ before PlaceBands, which looks them up
// with at(). The title is set before AddTray, which reads it for the tooltip.
CMainFrame::CMainFrame(const QString& title, const QString& display_name, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(title);
  setWindowIcon(frame::ProgramIcon());
  AddMenus(display_name);
  AddBars();
  // Default order with zero widths; ApplyLayout later replaces it with the stored order.
  PlaceBands({{frame::kBandMenuBar, 0, frame::DefaultBandStyle(frame::kBandMenuBar)},
              {frame::kBandBusy, 0, frame::DefaultBandStyle(frame::kBandBusy)},
              {frame::kBandViewSelect, 0, frame::DefaultBandStyle(frame::kBandViewSelect)},
              {frame::kBandToolsBar, 0, frame::DefaultBandStyle(frame::kBandToolsBar)}});
  AddStatusPanes();
  // The splitter stays empty until SetPanes, which is why tree_shown and ShowTree check its count.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);
  AddTray(display_name);
  // Default size, kept unless ApplyLayout finds a stored placement with a positive width.
  resize(frame::kDefaultWidth, frame::kDefaultHeight);
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateCommands);
  timer->start(kCommandUpdateMs);
  // Focus moves can change which commands apply, so they refresh enablement without waiting for
  // the timer.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
}

CMainFrame::~CMainFrame() {
  // Closing the window in ~QWidget moves the focus; this part is gone by then.
  disconnect(qApp, nullptr, this, nullptr);
}

// Creates the action for an id on the first call and reuses it on later ones, so a command shown
// in a menu and a bar is one QAction with one enabled and checked state; the text, key and icon of
// a later call are ignored. The action is also added to the window, so its shortcut works while no
// menu shows it. A null menu only creates or returns the action.
QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& key,
                                const QIcon& icon) {
  QAction* action = actions_.count(id) ? actions_[id] : nullptr;
  if (!action) {
    action = new QAction(icon, text, this);
    action->setShortcut(key);
    // Accelerators work wherever the focus is in this window.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    // Capturing the id routes every action through OnFrameCommand, so local toggles happen before
    // command is emitted.
    connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
    actions_[id] = action;
  }
  if (menu) menu->addAction(action);
  return action;
}

// Returns null for an id never passed to AddCommand, so AddMenus must have created an id before
// anything asks for it.
QAction* CMainFrame::action(uint32_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::AddMenus(const QString& display_name) {
  using namespace frame;
  auto* bar = new QMenuBar(this);
  QMenu* file = bar->addMenu(tr("&File"));
  AddCommand(file, tr("E&xit"), kCmdAppExit, {}, ThemeIcon("application-exit", "exit"));

  QMenu* view = bar->addMenu(tr("&View"));
  AddCommand(view, tr("&Create New View..."), kCmdCreateNewView);
  AddCommand(view, tr("&Modify Current View..."), kCmdModifyCurrentView, {},
             ThemeIcon("document-properties", "modify-view"));
  AddCommand(view, tr("&Select/Delete Views..."), kCmdSelectDeleteViews);
  view->addSeparator();
  AddCommand(view, tr("&Refresh List"), kCmdRefreshList, QKeySequence(Qt::Key_F5),
             ThemeIcon("view-refresh", "refresh"));
  AddCommand(view, tr("St&op"), kCmdStop, QKeySequence(Qt::Key_Escape), ThemeIcon("process-stop", "stop"));
  AddCommand(view, Text(res::kIdsSaveCurrentList) + "...", kCmdSaveCurrentList);
  view->addSeparator();
  QMenu* bars = view->addMenu(tr("&Bars"));
  AddCommand(bars, tr("&Tools"), kCmdToolsBar)->setCheckable(true);
  AddCommand(bars, tr("&View Select"), kCmdViewSelectBar)->setCheckable(true);
  AddCommand(bars, tr("&Status"), kCmdStatusBar)->setCheckable(true);
  AddCommand(view, tr("Show View &Tree"), kCmdShowViewTree)->setCheckable(true);
  AddCommand(view, tr("One Row per &Port"), kCmdPerPortMode)->setCheckable(true);
  AddCommand(view, tr("&Multi-Select Mode"), kCmdMultiSelect)->setCheckable(true);
  view->addSeparator();
  // Exclusive group: checking one style unchecks the other two, so SetListStyle only has to check
  // the new one.
  auto* styles = new QActionGroup(this);
  for (auto [id, text, theme, fallback] :
       {std::tuple{kCmdStyleLargeIcons, tr("Lar&ge Icons"), "view-list-icons", "large-icons"},
        std::tuple{kCmdStyleList, tr("&List"), "view-list-text", "list"},
        std::tuple{kCmdStyleDetails, tr("&Details"), "view-list-details", "details"}}) {
    QAction* style = AddCommand(view, text, id, {}, ThemeIcon(theme, fallback));
    style->setCheckable(true);
    styles->addAction(style);
  }

  QMenu* ports = bar->addMenu(tr("&Ports"));
  AddCommand(ports, tr("&Virtual Port..."), kCmdVirtualPort, QKeySequence(Qt::ALT | Qt::Key_C),
             ThemeIcon("network-wired", "virtual-port"));
  AddCommand(ports, tr("&Connection Status..."), kCmdConnectionStatus, QKeySequence(Qt::ALT | Qt::Key_S),
             ThemeIcon("dialog-information", "connection-status"));
  AddCommand(ports, tr("&Delete Port by Number..."), kCmdDeletePortByNumber, QKeySequence(Qt::ALT | Qt::Key_W));

  QMenu* tools = bar->addMenu(tr("&Tools"));
  AddCommand(tools, tr("&Search..."), kCmdSearch, {}, ThemeIcon("edit-find", "search"));
  AddCommand(tools, tr("&Network Information..."), kCmdNetworkInformation);
  AddCommand(tools, tr("&HTTP Session"), kCmdHttpSession);
  AddCommand(tools, tr("Options..."), kCmdStartupOptions);

  QMenu* help = bar->addMenu(tr("&Help"));
  AddCommand(help, tr("&Contents"), kCmdHelpContents, QKeySequence(Qt::Key_F1), ThemeIcon("help-contents", "help"));
  AddCommand(help, tr("E-Mail Support..."), kCmdEmailSupport);
  help->addSeparator();
  AddCommand(help, tr("&About %1...").arg(display_name), kCmdAppAbout);

  list_menu_ = new QMenu(this);
  // The standard list pop-up reuses the Ports actions, sharing their shortcuts and enabled state.
  for (uint32_t id : {kCmdVirtualPort, kCmdConnectionStatus, kCmdDeletePortByNumber}) list_menu_->addAction(action(id));
  list_menu_multi_ = new QMenu(this);
  AddCommand(list_menu_multi_, tr("&Configure Selected Devices"), kCmdConfigureSelected);
  AddCommand(list_menu_multi_, tr("Select &All"), kCmdSelectAll);
  AddCommand(list_menu_multi_, tr("Select &None"), kCmdSelectNone);
  AddCommand(list_menu_multi_, tr("&Reset Selected Devices"), kCmdResetSelected, QKeySequence(Qt::ALT | Qt::Key_R));
  // Checkable so UpdateCommands can show it checked while multi-select is on; it flips the same
  // flag as kCmdMultiSelect.
  AddCommand(list_menu_multi_, tr("Return to &Standard Mode"), kCmdLeaveMultiSelect)->setCheckable(true);
  // findChildren searches recursively, so the Bars submenu also refreshes enablement and checks
  // just before it opens.
  for (QMenu* menu : bar->findChildren<QMenu*>()) connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
  connect(list_menu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
  connect(list_menu_multi_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

  // The menu bar sits inside a tool bar band, so it is ordered, broken and stored like the other
  // bands rather than fixed as the window's menu bar.
  auto* band = new QToolBar(tr("Menu Bar"), this);
  band->setObjectName("Bar128");
  band->addWidget(bar);
  bands_[kBandMenuBar] = band;
}

void CMainFrame::AddBars() {
  using namespace frame;
  auto* busy = new QToolBar(tr("Busy"), this);
  busy->setObjectName("Bar155");
  // Idle, the band keeps its place but shows nothing: an empty bar would look
  // like an entry field.
  auto* place = new QWidget(busy);
  place->setFixedSize(kBusyWidth, kBusyHeight);
  // The indicator is a child of the fixed-size placeholder rather than of the bar, so showing or
  // hiding it leaves the band's size unchanged.
  busy_indicator_ = new QProgressBar(place);
  busy_indicator_->setFixedSize(kBusyWidth, kBusyHeight);
  busy_indicator_->setTextVisible(false);
  busy_indicator_->setRange(0, 0);  // plays while shown
  busy_indicator_->hide();
  busy->addWidget(place);
  bands_[kBandBusy] = busy;

  auto* select = new QToolBar(tr("View Select"), this);
  select->setObjectName("Bar154");
  select->addAction(action(kCmdStop));
  select->addAction(action(kCmdRefreshList));
  view_combo_ = new QComboBox(select);
  view_combo_->setMinimumWidth(kViewComboWidth);
  view_combo_->setToolTip(tr("View"));
  select->addWidget(view_combo_);
  select->addAction(action(kCmdModifyCurrentView));
  // textActivated fires on a user choice and not on programmatic changes, so filling the combo
  // does not emit viewChosen.
  connect(view_combo_, &QComboBox::textActivated, this, &CMainFrame::viewChosen);
  bands_[kBandViewSelect] = select;

  auto* tools = new QToolBar(tr("Tools"), this);
  tools->setObjectName("Bar129");
  tools->addAction(action(kCmdAppExit));
  tools->addSeparator();
  tools->addAction(action(kCmdVirtualPort));
  tools->addAction(action(kCmdConnectionStatus));
  tools->addAction(action(kCmdSearch));
  tools->addSeparator();
  tools->addAction(action(kCmdHelpContents));
  tools->addSeparator();
  // The style buttons go on the bar in Large Icons, Details, List order, unlike the menu order.
  for (uint32_t id : {kCmdStyleLargeIcons, kCmdStyleDetails, kCmdStyleList}) tools->addAction(action(id));
  bands_[kBandToolsBar] = tools;
  // Every band, the menu band included, uses 16-pixel icons.
  for (auto& [id, bar] : bands_) bar->setIconSize(QSize(16, 16));
  // Keeps the Bars checks in step however a bar is shown or hidden, not only through the commands.
  connect(tools, &QToolBar::visibilityChanged, action(kCmdToolsBar), &QAction::setChecked);
  connect(select, &QToolBar::visibilityChanged, action(kCmdViewSelectBar), &QAction::setChecked);
}

// Clears every break first, then re-adds each listed band to the top area in list order. A break
// goes before a band whose style has kBandStyleBreak, except the first, which starts the top row
// anyway. An id missing from bands_ throws from at(); bands not in the list stay where they are.
void CMainFrame::PlaceBands(const std::vector<frame::BandSetting>& bands) {
  for (auto& [id, bar] : bands_) removeToolBarBreak(bar);
  bool first = true;
  for (const frame::BandSetting& band : bands) {
    QToolBar* bar = bands_.at(band.id);
    if (!first && (band.style & frame::kBandStyleBreak)) addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
    // A band hidden earlier is shown again whenever a layout is placed.
    bar->show();
    first = false;
  }
}

// Reports the bands in screen order for WriteBands: each gets its default style without the break
// bit, plus that bit when Qt holds a break before it and it is not first. The stored width is the
// bar's width plus kBandWidthExtra, and the busy band stores only the extra; e.g. a 200-pixel
// Tools bar gives 209 and the busy band 9.
std::vector<frame::BandSetting> CMainFrame::CurrentBands() const {
  std::vector<std::pair<QToolBar*, int>> bars;
  for (auto& [id, bar] : bands_) bars.emplace_back(bar, id);
  // The order the user sees: rows from the top, left to right in a row.
  std::stable_sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) {
    const QRect ra = a.first->geometry(), rb = b.first->geometry();
    // Bars with equal top and left keep ascending id order, since the map is ordered and the sort
    // is stable.
    return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
  });
  std::vector<frame::BandSetting> result;
  for (auto& [bar, id] : bars) {
    uint32_t style = frame::DefaultBandStyle(id) & ~frame::kBandStyleBreak;
    if (!result.empty() && toolBarBreak(bar)) style |= frame::kBandStyleBreak;
    const int width = id == frame::kBandBusy ? 0 : bar->width();
    result.push_back({id, width + kBandWidthExtra, style});
  }
  return result;
}

// The message pane stretches on the left; the four captioned panes are permanent widgets on the
// right in the order added, each starting with its resource caption.
void CMainFrame::AddStatusPanes() {
  message_pane_ = new QLabel(this);
  statusBar()->addWidget(message_pane_, 1);
  auto pane = [this](uint32_t id) {
    auto* label = new QLabel(Text(id), this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(label);
    return label;
  };
  count_pane_ = pane(res::kIdsStatusCount);
  protocol_pane_ = pane(res::kIdsStatusProtocol);
  view_pane_ = pane(res::kIdsStatusView);
  filter_pane_ = pane(res::kIdsStatusFilter);
  // Stays disabled until SetViewInfo reports a filtered view.
  filter_pane_->setEnabled(false);
}

void CMainFrame::AddTray(const QString& display_name) {
  // Without a tray (no desktop tray, Xvfb, offscreen) minimising minimises.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(frame::ProgramIcon(), this);
  // Falls back to the display name only when the title is empty.
  tray_->setToolTip(windowTitle().isEmpty() ? display_name : windowTitle().left(kTrayTipLimit));
  auto* menu = new QMenu(this);
  QAction* open = menu->addAction(tr("Open"));
  menu->setDefaultAction(open);
  // Open goes through OnFrameCommand, so kCmdTrayOpen activates the window and is also emitted as
  // command; About and Help only emit command, skipping the local switch and the enablement
  // refresh.
  connect(open, &QAction::triggered, this, [this] { OnFrameCommand(frame::kCmdTrayOpen); });
  menu->addAction(tr("About"), this, [this] { emit command(frame::kCmdAppAbout); });
  menu->addAction(tr("Help"), this, [this] { emit command(frame::kCmdHelpContents); });
  tray_->setContextMenu(menu);
  // Only a double click opens the window; every other activation reason is ignored here.
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) OnFrameCommand(frame::kCmdTrayOpen);
  });
  tray_->show();
}

// Call once with both panes. The tree gets stretch 0, so extra width goes to the list. Until then
// ShowTree only records the flag, so a tree state read by ApplyLayout beforehand takes effect
// here.
void CMainFrame::SetPanes(QWidget* tree, QWidget* list) {
  splitter_->addWidget(tree);
  splitter_->addWidget(list);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  ShowTree(!flags_.tree_hidden);
}

// Reads bands first, then placement: PlaceOnScreens brings the stored rectangle onto the screens'
// available areas, and a result with no positive width, such as a first run with nothing stored,
// leaves size and position as they are. The splitter is clamped against the new width and a
// clamped 0 hides the tree. The mode signals are emitted at the end, so listeners match the
// restored flags even when nothing changed.
void CMainFrame::ApplyLayout(platform::Profile& profile) {
  PlaceBands(frame::ReadBands(profile));
  std::vector<frame::Rect> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens.push_back(ToRect(screen->availableGeometry()));
  auto read = [&](const char* name) {
    // Missing keys read as 0. The unsigned value is cast back to signed, so negative coordinates
    // written by SaveLayout round-trip.
    return static_cast<int32_t>(profile.GetProfileInt(kSectionGeneral, name, 0));
  };
  const frame::Rect stored{read("Left"), read("Top"), read("Right"), read("Bottom")};
  const frame::Rect placed = frame::PlaceOnScreens(stored, screens);
  if (placed.width() > 0) {
    // Left and Top place the frame, as the stored rectangle is the window's.
    resize(placed.width(), placed.height());
    move(placed.left, placed.top);
  }
  flags_ = frame::DecodeFlags(profile.GetProfileInt(kSectionGeneral, "Flags", 0));
  const auto splitter = static_cast<int32_t>(
      profile.GetProfileInt(kSectionGeneral, "Splitter", static_cast<uint32_t>(frame::kDefaultSplitter)));
  tree_width_ = frame::ClampSplitter(splitter, placed.width() > 0 ? placed.width() : width());
  if (tree_width_ == 0) flags_.tree_hidden = true;
  ShowTree(!flags_.tree_hidden);
  // setChecked emits toggled and not triggered, so these calls do not reach OnFrameCommand and
  // flip the flags again.
  action(frame::kCmdPerPortMode)->setChecked(flags_.per_port);
  action(frame::kCmdMultiSelect)->setChecked(flags_.multi_select);
  SetListStyle(flags_.list_style);
  emit perPortModeChanged(flags_.per_port);
  emit multiSelectChanged(flags_.multi_select);
}

// While minimised, maximised or full-screen the normal geometry is saved instead of the current
// one, so the next start opens at normal size. Right and Bottom are exclusive edges, as ToRect
// makes them. The splitter value is the live tree width when the tree shows, else the width
// remembered when it was last hidden.
void CMainFrame::SaveLayout(platform::Profile& profile) const {
  frame::WriteBands(profile, CurrentBands());
  const bool normal_state = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  const QRect normal = normal_state ? QRect(pos(), size()) : normalGeometry();
  profile.WriteProfileInt(kSectionGeneral, "Left", static_cast<uint32_t>(normal.left()));
  profile.WriteProfileInt(kSectionGeneral, "Top", static_cast<uint32_t>(normal.top()));
  profile.WriteProfileInt(kSectionGeneral, "Right", static_cast<uint32_t>(normal.left() + normal.width()));
  profile.WriteProfileInt(kSectionGeneral, "Bottom", static_cast<uint32_t>(normal.top() + normal.height()));
  const int tree = tree_shown() && splitter_->count() > 0 ? splitter_->sizes().value(0) : tree_width_;
  profile.WriteProfileInt(kSectionGeneral, "Splitter", static_cast<uint32_t>(tree));
  frame::FrameFlags flags = flags_;
  flags.tree_hidden = !tree_shown();
  // EncodeFlags receives the stored word, so it can keep bits this frame does not set.
  const uint32_t previous = profile.GetProfileInt(kSectionGeneral, "Flags", 0);
  profile.WriteProfileInt(kSectionGeneral, "Flags", frame::EncodeFlags(previous, flags));
}

// False until SetPanes adds the tree. isHidden rather than isVisible means a tree on a hidden or
// minimised window still counts as shown.
bool CMainFrame::tree_shown() const { return splitter_->count() > 0 && !splitter_->widget(0)->isHidden(); }

// Records the flag and check mark even before the panes exist. Showing gives the tree at least
// kMinShownSplitter and the rest to the list; e.g. with tree_width_ 150, at least that minimum,
// and an 800-pixel splitter, the sizes become 150 and 650.
void CMainFrame::ShowTree(bool show) {
  flags_.tree_hidden = !show;
  action(frame::kCmdShowViewTree)->setChecked(show);
  if (splitter_->count() < 2) return;
  QWidget* tree = splitter_->widget(0);
  if (!show) {
    // Only a visible tree's width is taken, so hiding an already hidden tree does not overwrite
    // the remembered width.
    if (tree->isVisible()) tree_width_ = splitter_->sizes().value(0);
    tree->hide();
    return;
  }
  tree->show();
  const int left = std::max(tree_width_, frame::kMinShownSplitter);
  // Before the window is laid out the splitter may be narrower than the window, so the larger
  // width is used, and the list gets at least 1 pixel.
  const int total = std::max(splitter_->width(), width());
  splitter_->setSizes({left, std::max(total - left, 1)});
}

// Any style other than List and LargeIcons checks Details. listStyleChanged is emitted on every
// call, even when the style is unchanged.
void CMainFrame::SetListStyle(ListStyle style) {
  flags_.list_style = style;
  const uint32_t id = style == ListStyle::List         ? frame::kCmdStyleList
                      : style == ListStyle::LargeIcons ? frame::kCmdStyleLargeIcons
                                                       : frame::kCmdStyleDetails;
  action(id)->setChecked(true);
  emit listStyleChanged(style);
}

// Applies the toggles this frame owns, then emits command for every id, handled here or not, and
// refreshes enablement. Per-port and multi-select flip on each call, so the same id twice restores
// the mode.
void CMainFrame::OnFrameCommand(uint32_t id) {
  using namespace frame;
  switch (id) {
    case kCmdToolsBar: bands_.at(kBandToolsBar)->setVisible(!bands_.at(kBandToolsBar)->isVisible()); break;
    case kCmdViewSelectBar: bands_.at(kBandViewSelect)->setVisible(!bands_.at(kBandViewSelect)->isVisible()); break;
    // The status bar has no visibilityChanged connection, so its check mark is set here and in
    // UpdateCommands.
    case kCmdStatusBar:
      statusBar()->setVisible(!statusBar()->isVisible());
      action(kCmdStatusBar)->setChecked(statusBar()->isVisible());
      break;
    // Toggles by the tree's real visibility, not by the action's checked state, which Qt has
    // already flipped by the time triggered fires.
    case kCmdShowViewTree: ShowTree(!tree_shown()); break;
    case kCmdPerPortMode:
      flags_.per_port = !flags_.per_port;
      action(kCmdPerPortMode)->setChecked(flags_.per_port);
      emit perPortModeChanged(flags_.per_port);
      break;
    case kCmdMultiSelect:
    // Both ids flip the same flag, so Return to Standard Mode turns multi-select off only while it
    // is on.
    case kCmdLeaveMultiSelect:
      flags_.multi_select = !flags_.multi_select;
      action(kCmdMultiSelect)->setChecked(flags_.multi_select);
      emit multiSelectChanged(flags_.multi_select);
      break;
    case kCmdStyleLargeIcons: SetListStyle(ListStyle::LargeIcons); break;
    case kCmdStyleList: SetListStyle(ListStyle::List); break;
    case kCmdStyleDetails: SetListStyle(ListStyle::Details); break;
    case kCmdTrayOpen: Activate(); break;
    default: break;
  }
  emit command(id);
  UpdateCommands();
}

// Takes the rule inputs from the state source, or a state holding only busy, and always replaces
// busy with the frame's own flag, so the source cannot disagree with SetBusy. Then every action is
// enabled by CommandEnabled, and the check marks that can change without a command are resynced.
void CMainFrame::UpdateCommands() {
  const frame::CommandState state = state_source_ ? state_source_() : frame::CommandState{busy_};
  frame::CommandState with_busy = state;
  with_busy.busy = busy_;
  for (auto& [id, action] : actions_) action->setEnabled(frame::CommandEnabled(id, with_busy));
  action(frame::kCmdLeaveMultiSelect)->setChecked(flags_.multi_select);
  action(frame::kCmdToolsBar)->setChecked(bands_.at(frame::kBandToolsBar)->isVisible());
  action(frame::kCmdViewSelectBar)->setChecked(bands_.at(frame::kBandViewSelect)->isVisible());
  action(frame::kCmdStatusBar)->setChecked(statusBar()->isVisible());
}

// A repeated value returns early, keeping the override cursor stack balanced: each set is paired
// with one restore. Ending a search clears the message pane, which HandleMessage fills only while
// busy.
void CMainFrame::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  busy_indicator_->setVisible(busy);
  if (!busy) message_pane_->clear();
  if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
  else QApplication::restoreOverrideCursor();
  UpdateCommands();
}

QString CMainFrame::MessageText() const { return message_pane_->text(); }

// Every %i in the resource format becomes the row count.
void CMainFrame::SetCount(int rows) { count_pane_->setText(Text(res::kIdsCountFormat).replace("%i", QString::number(rows))); }

void CMainFrame::SetViewInfo(const QString& view_name, int view_type, bool filtered) {
  const QString protocol = ProtocolName(view_type);
  // Known view types show the protocol label followed by the folder name; other types fall back to
  // the pane's initial caption.
  protocol_pane_->setText(protocol.isEmpty() ? Text(res::kIdsStatusProtocol) : Text(res::kIdsProtocolLabel) + protocol);
  view_pane_->setText(Text(res::kIdsViewLabel) + view_name);
  filter_pane_->setEnabled(filtered);
}

// The icon is replaced only when StatusIconId gives an id other than the one shown.
void CMainFrame::SetStatusLevel(int level) {
  const int id = frame::StatusIconId(level, status_icons_on_);
  if (id == window_icon_id_) return;
  window_icon_id_ = id;
  setWindowIcon(frame::ProgramIcon(id));
}

// Takes ownership of the pointer at once and captures the current search generation. On the
// user-interface thread the call is dropped if BeginSearch ran since, or, with while_busy, if
// busy_ is now false; otherwise the object is moved into a fresh unique_ptr for deliver. Either
// way the shared_ptr frees the posted object. Returns invokeMethod's result.
template <typename T, typename Deliver>
bool CMainFrame::QueueOwned(uintptr_t wParam, bool while_busy, Deliver deliver) {
  // Owned from here on: freed with the queued call if it never runs. The
  // queued call holds the only reference, so it may run before Post returns.
  auto owned = std::shared_ptr<T>(reinterpret_cast<T*>(wParam));
  // Read on the posting thread, so an object posted before BeginSearch compares unequal when it
  // runs.
  const uint64_t generation = search_generation_.load();
  return QMetaObject::invokeMethod(
      this,
      [this, owned = std::move(owned), generation, while_busy, deliver = std::move(deliver)] {
        if (generation != search_generation_.load() || (while_busy && !busy_)) return;
        // The posted object is moved from; the shared_ptr frees the emptied object when the lambda
        // is destroyed.
        deliver(std::make_unique<T>(std::move(*owned)));
      },
      Qt::QueuedConnection);
}

// Found records also need a running search; queried records are dropped only when a new search
// began; details need a running search. Every other message is queued to HandleMessage unchanged,
// where kMsgStatusText frees its string.
bool CMainFrame::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == frame::kMsgDeviceFound || message == frame::kMsgDeviceQueried) {
    return QueueOwned<devices::DeviceRecord>(wParam, message == frame::kMsgDeviceFound,
                                             [this, message](std::unique_ptr<devices::DeviceRecord> record) {
                                               // With no sink set, the unique_ptr frees the record
                                               // here.
                                               if (record_sink_) record_sink_(std::move(record), message);
                                             });
  }
  if (message == frame::kMsgDeviceDetails) {
    return QueueOwned<devices::DetailUpdate>(wParam, true, [this](std::unique_ptr<devices::DetailUpdate> update) {
      if (detail_sink_) detail_sink_(std::move(update));
    });
  }
  // Queued on this object: dropped, not run, if the window is gone first.
  return QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

// Answers the instance probe directly without emitting anything, and status text returns early
// without being forwarded. Other handled messages, and all unknown ones, go on to messageReceived.
intptr_t CMainFrame::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case frame::kMsgInstanceProbe:
      return frame::kInstanceProbeAnswer;
    case frame::kMsgStatusText: {
      // lParam holds a heap std::string, or is null to use the resource string with id wParam;
      // wrapping it first frees it on every return path, including the busy check.
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      // Only a running search holds the pane; otherwise the text is dropped.
      if (!busy_) return 0;
      message_pane_->setText(text ? QString::fromStdString(*text) : Text(static_cast<uint32_t>(wParam)));
      return 0;
    }
    case frame::kMsgStatusLevel:
      SetStatusLevel(static_cast<int>(wParam));
      break;
    case frame::kMsgPortColumnAdded:
      // A port column forces per-port mode on through the normal toggle, so the check mark, signal
      // and command follow; if the mode is already on, nothing changes.
      if (!flags_.per_port) OnFrameCommand(frame::kCmdPerPortMode);
      break;
    default:
      break;
  }
  emit messageReceived(message, wParam, lParam);
  return 0;
}

// The command runs on a later turn of the event loop, not inside the caller's stack.
void CMainFrame::PostCommand(uint32_t command_id) {
  QMetaObject::invokeMethod(this, [this, command_id] { OnFrameCommand(command_id); }, Qt::QueuedConnection);
}

// closing is emitted before the close is accepted, and the tray icon is hidden so it does not
// linger after the window goes.
void CMainFrame::closeEvent(QCloseEvent* event) {
  emit closing();
  if (tray_) tray_->hide();
  event->accept();
}

// The hide is deferred with a zero timer, so it runs after the state change has been handled
// rather than inside it.
void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // With a tray, minimising hides the window; the tray's Open brings it back.
  if (event->type() == QEvent::WindowStateChange && tray_ && isMinimized())
    QTimer::singleShot(0, this, &QWidget::hide);
}

// showNormal first undoes a minimise, which changeEvent turned into a hide; show, raise and
// activateWindow then bring the window to the front.
void CMainFrame::Activate() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // The last active pop-up (a dialog of this window) comes to the top as well.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}
