/*
 * Implements the `view` command-line verb. RunViewCommand checks the verb and its arguments, loads
 * the application environment, then prints either the view tree or one view's stored settings.
 * Both paths build their own ViewManager on the profile with no window and load the tree. `show`
 * also loads the view's record, falling back to its defaults, and prints it as text or as a
 * one-line JSON object. Errors go to stderr and return exit code 2.
 */
#include "app/view_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_environment.h"
#include "app/json_text.h"
#include "views/view_manager.h"

namespace app {
namespace {

constexpr char kViewCommand[] = "view";
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr char kViewUsage[] =
    "usage: corvane view list\n"
    "       corvane view show NAME [--json]\n";

int Refuse(const std::string& message) {
  std::fprintf(stderr, "corvane view: %s\n", message.c_str());
  return kExitUsage;
}

// Walks the tree depth first and marks the current view with "* ". Each level adds two spaces of
// indentation. A view shows its kind name, a node with a parent shows "folder", and the parentless
// node shows "root".
void PrintTree(const views::ViewNode* node, const views::ViewNode* current, int depth) {
  const std::string kind = node->IsView() ? views::ViewKindName(node->type())
                           : node->parent() ? "folder" : "root";
  std::printf("%s%s%s (%s)\n", current == node ? "* " : "  ", std::string(2 * depth, ' ').c_str(),
              node->name().c_str(), kind.c_str());
  for (const views::ViewNode* child : node->children()) PrintTree(child, current, depth + 1);
}

// Items joined by ","; appended piece by piece (GCC 12 at -O3 reports a false
// -Wrestrict for `a + "," + b` chains here).
std::string Joined(const std::vector<std::string>& items) {
  // An empty list gives "" and a single item is returned unchanged.
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

// Quoting each text before joining turns the result into the body of a JSON string array.
std::vector<std::string> JsonStrings(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const auto& text : texts) out.push_back(JsonString(text));
  return out;
}

// Titles follow the record's column order, matching WidthsText index for index.
std::vector<std::string> ColumnTitles(const views::ViewRecord& r) {
  std::vector<std::string> titles;
  for (auto id : r.columns()) titles.push_back(views::ColumnCatalog::Title(id));
  return titles;
}

// "auto", or the widths of the listed columns joined by ",".
std::string WidthsText(const views::ViewRecord& r) {
  if (r.auto_widths()) return "auto";
  std::vector<std::string> widths;
  for (auto id : r.columns()) widths.push_back(std::to_string(r.ColumnWidth(id)));
  return Joined(widths);
}

void ShowJson(const views::ViewNode& node, const views::ViewRecord& r) {
  // Auto widths become the JSON string "auto". Otherwise the widths become a number array such as
  // [120,80].
  std::string widths = r.auto_widths() ? JsonString("auto") : "[";
  if (!r.auto_widths()) {
    widths += WidthsText(r);
    widths += ']';
  }
  // With no filter column the filter column is JSON null, not a string.
  const std::string filter =
      r.filter_column() == views::kNoColumn ? "null" : JsonString(views::ColumnCatalog::Title(r.filter_column()));
  // Type and refresh are printed as unsigned numbers, and the sort column as its title string.
  std::printf(
      "{\"name\":%s,\"type\":%u,\"path\":%s,\"columns\":[%s],\"widths\":%s,"
      "\"sort\":{\"column\":%s,\"descending\":%s},\"filter\":{\"column\":%s,\"values\":[%s]},"
      "\"refresh\":%u,\"search_local\":%s,\"search_listed\":%s,\"search_list\":[%s]}\n",
      JsonString(node.name()).c_str(), node.type(), JsonString(node.RegistryPath()).c_str(),
      Joined(JsonStrings(ColumnTitles(r))).c_str(), widths.c_str(),
      JsonString(views::ColumnCatalog::Title(r.sort().column)).c_str(), r.sort().descending ? "true" : "false",
      filter.c_str(), Joined(JsonStrings(r.filter_values())).c_str(), r.refresh_seconds(),
      r.search_local() ? "true" : "false", r.search_listed() ? "true" : "false",
      Joined(JsonStrings(r.search_list())).c_str());
}

void ShowText(const views::ViewNode& node, const views::ViewRecord& r) {
  std::printf("name: %s\ntype: %u (%s)\npath: %s\ncolumns: %s\n", node.name().c_str(), node.type(),
              views::ViewKindName(node.type()).c_str(), node.RegistryPath().c_str(), Joined(ColumnTitles(r)).c_str());
  std::printf("widths: %s\nsort: %s %s\n", WidthsText(r).c_str(), views::ColumnCatalog::Title(r.sort().column).c_str(),
              r.sort().descending ? "descending" : "ascending");
  if (r.filter_column() == views::kNoColumn)
    std::printf("filter: none\n");
  else
    std::printf("filter: %s = %s\n", views::ColumnCatalog::Title(r.filter_column()).c_str(),
                Joined(r.filter_values()).c_str());
  std::printf("refresh: %u s\nsearch local network: %s\nsearch listed devices: %s\n", r.refresh_seconds(),
              r.search_local() ? "yes" : "no", r.search_listed() ? "yes" : "no");
  // The search-list entries follow the summary lines, one per line, indented two spaces.
  for (const auto& entry : r.search_list()) std::printf("  %s\n", entry.c_str());
}

int Show(AppEnvironment& env, const std::vector<std::string>& args) {
  std::string name;
  bool json = false;
  // "--json" may appear anywhere, and the first argument not starting with "--" is the name. A
  // second name or any other option is refused: "show A B" refuses "B".
  for (const auto& arg : args) {
    if (arg == "--json") json = true;
    else if (name.empty() && arg.rfind("--", 0) != 0) name = arg;
    else return Refuse("unexpected argument \"" + arg + "\"");
  }
  if (name.empty()) return Refuse("show needs a view name");
  views::ViewManager manager(*env.profile, nullptr, nullptr);
  manager.LoadTree();
  views::ViewNode* node = manager.FindNode(name);
  // Folders and the root can be found by name but are refused here.
  if (!node || !node->IsView()) return Refuse("\"" + name + "\" is not a view");
  views::ViewRecord record(*env.profile);
  if (!record.Load(*node)) record.Reset(*node);  // views of other protocols show their defaults
  json ? ShowJson(*node, record) : ShowText(*node, record);
  return kExitOk;
}

}  // namespace

std::string ViewUsageText() { return kViewUsage; }

bool IsViewCommand(const GlobalOptions& options) {
  return !options.args.empty() && options.args[0] == kViewCommand;
}

int RunViewCommand(const GlobalOptions& options) {
  // args[0] is the verb "view", so a bare "view" prints the usage.
  if (options.args.size() < 2) {
    std::fprintf(stderr, "%s", kViewUsage);
    return kExitUsage;
  }
  const std::string& verb = options.args[1];
  const std::vector<std::string> rest(options.args.begin() + 2, options.args.end());
  if (verb != "list" && verb != "show") {
    std::fprintf(stderr, "corvane view: unknown command \"%s\"\n%s", verb.c_str(), kViewUsage);
    return kExitUsage;
  }
  // Bad arguments are rejected before the environment is loaded, so they never read the settings.
  if (verb == "list" && !rest.empty()) return Refuse("list takes no arguments");
  AppEnvironment env = LoadAppEnvironment(options);  // reads only: nothing is written
  if (verb == "show") return Show(env, rest);
  views::ViewManager manager(*env.profile, nullptr, nullptr);
  manager.LoadTree();
  // The view that would open at start is the one marked as current.
  PrintTree(manager.root(), manager.ChooseStartView(), 0);
  return kExitOk;
}

}  // namespace app
