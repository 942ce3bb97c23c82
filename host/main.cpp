// morvel-host: loads any plugin by path and calls its exports, as the back-office host does.
#include <dlfcn.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/PluginMessages.h"
#include "plugin/UPluginCommon.h"

namespace {

// Holds the command-line choices filled by parse; main runs the info, background and execute steps
// in that order, each only when asked for.
struct Options {
  std::string pluginPath;
  bool info = false;
  bool execute = false;
  bool background = false;
  bool answerMessages = false;
  // Both come from atoi, so a value that is not a number reads as 0, which for --execute means
  // "run".
  int32_t action = 0;
  int32_t site = 0;
  std::vector<std::string> params;
  // When given, its content comes first in the connection text; the --param lines are appended
  // after it.
  std::string paramsFile;
};

const char* const kUsage =
    "usage: morvel-host PLUGIN.so [--info] [--background]\n"
    "       [--execute ACTION [--site CODE] [--params-file FILE] [--param KEY=VALUE]...]\n"
    "       [--answer-messages]\n"
    "       morvel-host --help | --version\n"
    "\n"
    "  --info             call Plugin_GetInfo and print what it answers\n"
    "  --background       call Plugin_RunInBackground\n"
    "  --execute ACTION   call Plugin_Execute with ACTION (0: run) and the connection text\n"
    "                     given by --params-file and --param lines\n"
    "  --answer-messages  print each message box and answer it, and close the plugin's\n"
    "                     windows: for runs without a display (QT_QPA_PLATFORM=offscreen)\n"
    "\n"
    "Exit status: 0 done; 1 the plugin could not be loaded, refused the run or could not\n"
    "open its database; 2 usage errors.\n";

// Prints to stderr rather than stdout and returns 2, the exit status for usage errors.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The plugin path must be the first argument: "morvel-host --info x.so" takes "--info" as the path
// and then refuses "x.so". A repeated option keeps its last value, except --param, which
// accumulates.
bool parse(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.pluginPath = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the final else and fails the
    // parse.
    bool hasValue = i + 1 < argc;
    if (arg == "--info")
      options.info = true;
    else if (arg == "--background")
      options.background = true;
    else if (arg == "--answer-messages")
      options.answerMessages = true;
    else if (arg == "--execute" && hasValue)
      options.execute = true, options.action = std::atoi(argv[++i]);
    else if (arg == "--site" && hasValue)
      options.site = std::atoi(argv[++i]);
    else if (arg == "--param" && hasValue)
      options.params.push_back(argv[++i]);
    else if (arg == "--params-file" && hasValue)
      options.paramsFile = argv[++i];
    else
      return false;
  }
  // --site, --param or --answer-messages alone give nothing to do, so they count as a usage error.
  return options.info || options.execute || options.background;
}

// Builds the text handed to Plugin_Execute. For example, a file holding "DSN=x" and --param UID=a
// give "DSN=x\nUID=a". It fails only when the file cannot be opened; with no file and no params
// the text stays empty.
bool connectionText(const Options& options, std::string& text) {
  if (!options.paramsFile.empty()) {
    std::ifstream file(options.paramsFile);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", options.paramsFile.c_str());
      return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
  }
  for (const std::string& line : options.params) {
    // A newline is added only between pieces, never at the start and never after one already
    // there.
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += line;
  }
  return true;
}

// Reports a missing export on stderr and returns null; main turns that into exit status 1.
template <typename Proc>
Proc lookup(void* module, const char* name) {
  Proc proc = reinterpret_cast<Proc>(dlsym(module, name));
  if (!proc) std::fprintf(stderr, "%s: export not found\n", name);
  return proc;
}

// For unattended runs: prints every message box the plugin shows and presses its OK button;
// any other modal window of the plugin is closed as a user would close it.
void answerMessagesFromNowOn(QApplication& application) {
  // Parented to the application, so it lives as long as the application does; every 50 ms it looks
  // at whichever modal widget is active.
  auto* timer = new QTimer(&application);
  QObject::connect(timer, &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    // Any modal window that is not a message box is closed; message boxes are handled below.
    if (!box && modal && modal->isVisible()) {
      std::printf("[%s] closed\n", modal->windowTitle().toUtf8().constData());
      std::fflush(stdout);
      modal->close();
      return;
    }
    if (!box || !box->isVisible()) return;
    std::printf("[%s] %s\n", box->windowTitle().toUtf8().constData(),
                box->text().toUtf8().constData());
    std::fflush(stdout);
    // Without an OK button the box is rejected, as Escape would do.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->reject();
  });
  timer->start(50);
}

bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool offscreenPlatform() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // Matched by prefix, so a value such as "offscreen:size=..." counts as offscreen too.
  return platform.startsWith("offscreen") || platform.startsWith("minimal");
}

// A window no one can see waits for ever: refuse before it opens.
bool refuseInvisibleWindow(const Options& options) {
  // Only an execute run without --answer-messages can wait for a window no one answers.
  if (!options.execute || options.answerMessages) return false;
  if (offscreenPlatform()) {
    std::fputs(
        "morvel-host: offscreen, the plugin's window is seen by no one and never closes;\n"
        "add --answer-messages to answer its messages and close it.\n",
        stderr);
    return true;
  }
  // No platform chosen and no display: Qt would have nowhere to show the window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay()) {
    std::fputs(
        "morvel-host: no display (DISPLAY is not set). Run it in a desktop session, or\n"
        "offscreen with QT_QPA_PLATFORM=offscreen and --answer-messages.\n",
        stderr);
    return true;
  }
  return false;
}

// Sees every message box the plugin shows, whoever answers it.
class TMessageWatch : public QObject {
 public:
  // Set on the Show of a box whose text is exactly kMsgDatabaseOpenFailed; main reads it after
  // Plugin_Execute returns.
  bool databaseOpenFailed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* box = qobject_cast<QMessageBox*>(watched);
      if (box && box->text() == QString::fromUtf8(plugin::kMsgDatabaseOpenFailed))
        databaseOpenFailed = true;
    }
    // Returning false lets every event reach its object as usual; the filter only watches.
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are recognised only as the sole argument.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("morvel-host %s\n", MORVEL_PROJECT_VERSION);
    return 0;
  }
  Options options;
  if (!parse(argc, argv, options)) return usage();
  // Refused like a usage error, before any application object or plugin exists.
  if (refuseInvisibleWindow(options)) return 2;
  // Asking for the plugin's identity needs no screen.
  if (!options.execute && !hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The host owns the application object; the plugin's windows live in it.
  QApplication application(argc, argv);
  // Installed on the application, so it sees Show events of every object, whether the timer or a
  // user answers the box.
  TMessageWatch messageWatch;
  application.installEventFilter(&messageWatch);
  if (options.answerMessages) answerMessagesFromNowOn(application);
  // RTLD_NOW resolves every symbol at load, so a missing dependency of the plugin fails here and
  // dlerror says which.
  void* module = dlopen(options.pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", options.pluginPath.c_str(), dlerror());
    return 1;
  }
  int status = 0;
  if (options.info) {
    auto getInfo = lookup<TPluginGetInfoProc>(module, "Plugin_GetInfo");
    // The early failure returns leave the module loaded; only the normal path reaches dlclose.
    if (!getInfo) return 1;
    TPluginInfo info{};
    TPluginInfo* infoPointer = &info;
    int32_t result = getInfo(&infoPointer);
    std::printf("Plugin_GetInfo: %d\ncode: %s\ntitle: %s\nnumber: %d\n", result, info.PluginCode,
                info.DisplayTitle, info.Number);
  }
  if (options.background) {
    auto runInBackground = lookup<TPluginRunInBackgroundProc>(module, "Plugin_RunInBackground");
    if (!runInBackground) return 1;
    std::printf("Plugin_RunInBackground: %d\n", runInBackground());
  }
  if (options.execute) {
    auto execute = lookup<TPluginExecuteProc>(module, "Plugin_Execute");
    std::string text;
    if (!execute || !connectionText(options, text)) return 1;
    TPluginExecParams params{};
    params.Action = options.action;
    // The pointer stays valid only while text is in scope, which covers the whole execute call.
    params.ConnectionParams = text.c_str();
    params.SiteCode = options.site;
    const int32_t result = execute(&params);
    std::printf("Plugin_Execute: %d\n", result);
    // A result of 0 is a refusal; a nonzero result still fails the run if the database-open
    // message was shown.
    if (result == 0) {
      std::fputs("morvel-host: the plugin refused the run\n", stderr);
      status = 1;
    } else if (messageWatch.databaseOpenFailed) {
      std::fputs("morvel-host: the plugin could not open its database\n", stderr);
      status = 1;
    }
  }
  std::fflush(stdout);
  dlclose(module);
  return status;
}
