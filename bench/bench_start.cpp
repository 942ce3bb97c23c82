// Start-up: the plugin's first window from the build tree's module, beside an empty Qt
// dialog. Each start is a process of its own, timed from its start to its first window's
// expose, with its peak resident memory.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_host.h"
#include "bench_measure.h"
#include "plugin/UPluginCommon.h"

// This is the parent's environment, which posix_spawn passes to every child unchanged, including
// the XDG and platform variables that Compare sets.
extern char** environ;

namespace {

const char* const kUsage =
    "usage: bench_start [--runs N] [--dir DIR]\n"
    "  Starts an empty Qt dialog and the plugin's first window (build tree's module, a small\n"
    "  SQLite shop in DIR) N times each (default 15), each in a process of its own, offscreen,\n"
    "  and prints the median time to the first window and the peak memory, and their ratio.\n";

// Ends the process at the first window the platform exposes: what the user sees first.
class TFirstExpose : public QObject {
 protected:
  // _exit ends the child without destructors or atexit handlers, so the child's life, and with it
  // the measured time, stops at the first exposed window and not after teardown. stdout is flushed
  // by hand because _exit does not flush it.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Expose && qobject_cast<QWindow*>(object)) {
      std::fflush(stdout);
      _exit(0);
    }
    return false;
  }
};

// This is the baseline child: a bare QApplication and an empty dialog, ended by TFirstExpose when
// the dialog is first exposed.
int ChildEmpty(int argc, char** argv) {
  QApplication application(argc, argv);
  TFirstExpose watch;
  application.installEventFilter(&watch);
  QDialog dialog;
  dialog.show();
  return application.exec();
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int ChildWindow(int argc, char** argv, const std::string& module, const std::string& params) {
  QApplication application(argc, argv);
  TFirstExpose watch;
  application.installEventFilter(&watch);
  // RTLD_NOW resolves every symbol while loading, so the module's whole load cost falls inside the
  // timed start.
  void* plugin = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) {
    std::fprintf(stderr, "cannot load %s: %s\n", module.c_str(), dlerror());
    return 1;
  }
  auto execute = reinterpret_cast<TPluginExecuteProc>(dlsym(plugin, "Plugin_Execute"));
  if (!execute) return 1;
  const std::string text = FileText(params);
  TPluginExecParams run{};
  run.Action = kPluginActionRun;
  run.ConnectionParams = text.c_str();
  // The process is meant to end inside execute when the plugin's window is first exposed. Reaching
  // the next line means no window was exposed, and the child exits with 1.
  execute(&run);
  std::fputs("the window never showed\n", stderr);
  return 1;
}

struct TStart {
  double Ms = 0;
  long PeakKb = 0;
};

// Times one child from just before posix_spawn until wait4 reaps it. The peak resident memory
// comes from the rusage that wait4 fills in; ru_maxrss is in kilobytes on Linux. posix_spawn does
// not search PATH, so arguments[0] must be a path.
TStart Start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto began = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  rusage usage{};
  // Any end other than a normal exit with status 0, whether a signal or a child returning 1,
  // aborts the whole benchmark. arguments[1] names which child mode failed.
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("a start of " + arguments[1] + " failed");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
  return {took.count(), usage.ru_maxrss};
}

void Compare(int runs, const std::string& dir) {
  // A fresh settings folder: every start is the first one.
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchconv::TBenchHost host("SQLite", 26, dir, {});
  const std::string params = dir + "/bench_start_params.txt";
  // The host's connection lines are written one per line to a file. The window child gets that
  // file's path as its last argument and reads it back with FileText.
  std::ofstream(params) << [&] {
    std::string lines;
    for (const std::string& line : host.Params()) lines += line + "\n";
    return lines;
  }();
  // The benchmark's own executable, resolved through /proc, is started again in a child mode, so
  // no separate binary is needed.
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<double> emptyMs, windowMs, emptyKb, windowKb;
  // Each run starts an empty child and then a window child, so the two kinds alternate rather than
  // one kind running first over cold caches.
  for (int i = 0; i < runs; ++i) {
    const TStart empty = Start({self, "--child-empty"});
    const TStart window = Start({self, "--child-window", MORVEL_PLUGIN_MODULE, params});
    emptyMs.push_back(empty.Ms), emptyKb.push_back(double(empty.PeakKb));
    windowMs.push_back(window.Ms), windowKb.push_back(double(window.PeakKb));
  }
  struct stat module {};
  // The module's size is only printed. module is zero-initialised, so st_size reads 0 when stat
  // does not fill it.
  stat(MORVEL_PLUGIN_MODULE, &module);
  const double empty = benchconv::Median(emptyMs), window = benchconv::Median(windowMs);
  std::printf("starts: %d of each, offscreen, a 26-product SQLite shop\n", runs);
  std::printf("empty Qt dialog:        %7.1f ms, peak %6.1f MiB\n", empty,
              benchconv::Median(emptyKb) / 1024);
  std::printf("first window (module %.1f MiB): %7.1f ms, peak %6.1f MiB\n",
              double(module.st_size) / (1 << 20), window, benchconv::Median(windowKb) / 1024);
  // A median first window of 300 ms against a 100 ms empty dialog prints 3.00x.
  std::printf("ratio first window / empty dialog: %.2fx (goal: 3x at most)\n", window / empty);
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes are checked before RunBenchmark, so a spawned child never parses options or
  // touches folders. --child-window needs both the module path and the parameter file.
  if (argc >= 2 && std::string(argv[1]) == "--child-empty") return ChildEmpty(argc, argv);
  if (argc >= 4 && std::string(argv[1]) == "--child-window")
    return ChildWindow(argc, argv, argv[2], argv[3]);
  return RunBenchmark("bench_start", kUsage, argc, argv, [&] {
    int runs = 15;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--runs" && i + 1 < argc)
        runs = WholeNumberArgument(arg, argv[++i]);
      else if (arg == "--dir" && i + 1 < argc)
        dir = argv[++i];
      else
        RefuseArgument(arg);
    }
    RequireFolder(dir);
    // Each invocation works in a folder of its own, named after its process id and removed at the
    // end. Compare points the XDG folders inside it, so every child starts without saved settings.
    const std::string own = dir + "/bench_start_" + std::to_string(getpid());
    std::filesystem::create_directories(own);
    Compare(runs, own);
    std::filesystem::remove_all(own);
  });
}
