// The project's programs as a user types them: --help answers on stdout, an unknown argument is
// refused with exit status 2, a missing folder or database is said in words, hostgen replaces
// only its own files, and morvel-host neither waits on an invisible window nor calls a failed
// connection a success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestDatabases.h"
#include "tests/tools/RunProgram.h"
#include "tools/hostgen/HostBuilder.h"

using toolstest::RunProgram;
using toolstest::TProgramRun;

namespace {

// The three project programs, plus any listed in MORVEL_BENCH_PROGRAMS separated by colons. "a:b"
// adds a and b, and an empty list adds none.
std::vector<std::string> Programs() {
  std::vector<std::string> programs{MORVEL_HOSTGEN, MORVEL_HOST, MORVEL_CONVERT};
#ifdef MORVEL_BENCH_PROGRAMS
  std::string list = MORVEL_BENCH_PROGRAMS;
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    programs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
#endif
  return programs;
}

// A new, not yet created path in the test temporary folder.
std::string FreshPath(const std::string& name) {
  return testdb::TempDir() + "/" + testdb::UniqueName(name);
}

void WriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// For --help, every program must print usage on stdout, exit 0 and leave stderr empty. An unknown
// option must be refused with status 2 and usage on stderr.
TEST(CommandLines, HelpAnswersOnStdoutAndUnknownArgumentsAreRefused) {
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const TProgramRun help = RunProgram({program, "--help"});
    EXPECT_EQ(help.Status, 0) << help.Err;
    EXPECT_EQ(help.Out.rfind("usage: ", 0), 0u) << help.Out;
    EXPECT_EQ(help.Err, "");
    const TProgramRun unknown = RunProgram({program, "--no-such-option"});
    EXPECT_EQ(unknown.Status, 2) << unknown.Out << unknown.Err;
    EXPECT_NE(unknown.Err.find("usage: "), std::string::npos) << unknown.Err;
  }
  // The version line is compared whole, with the project version taken from the build.
  const TProgramRun version = RunProgram({MORVEL_HOST, "--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "morvel-host " MORVEL_PROJECT_VERSION "\n");
}

// Each command names a folder that does not exist. Each must fail with status 1 and a plain
// sentence naming the folder, with no SQL state text, and must not create the folder.
TEST(CommandLines, MissingFoldersAreSaidInWords) {
  const std::string missing = FreshPath("missing");
  std::vector<std::vector<std::string>> commands{
      {MORVEL_HOSTGEN, "--products", "10", "--sqlite", missing + "/shop.sqlite"}};
#ifdef MORVEL_BENCH_PROGRAMS
  commands.push_back({MORVEL_BENCH_DIR "/bench_dataset", missing});
  commands.push_back({MORVEL_BENCH_DIR "/bench_conversion", "sqlite", "--dir", missing});
  commands.push_back({MORVEL_BENCH_DIR "/bench_progress", "sqlite", "--dir", missing});
  commands.push_back({MORVEL_BENCH_DIR "/bench_window", "1000", "--dir", missing});
#endif
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    const TProgramRun run = RunProgram(command);
    EXPECT_EQ(run.Status, 1) << run.Out;
    EXPECT_NE(run.Err.find("the folder " + missing + " does not exist"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("SQLSTATE"), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A file hostgen did not build is refused and left as it was. hostgen's own file is rebuilt on
// each of two runs without asking, and --replace lets it overwrite the other file.
TEST(CommandLines, HostgenReplacesOnlyTheFilesItMade) {
  const std::string notes = FreshPath("notes") + ".txt";
  WriteText(notes, "the shop's notes\n");
  const std::vector<std::string> build{MORVEL_HOSTGEN, "--products", "20", "--sqlite", notes};
  const TProgramRun refused = RunProgram(build);
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Err.find("is not a host database made by hostgen"), std::string::npos)
      << refused.Err;
  EXPECT_EQ(toolstest::ReadWholeFile(notes), "the shop's notes\n");

  // Its own file is built again without asking; another file only when told.
  const std::string shop = FreshPath("shop") + ".sqlite";
  for (int round = 0; round < 2; ++round) {
    const TProgramRun made = RunProgram({MORVEL_HOSTGEN, "--products", "20", "--sqlite", shop});
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_TRUE(hostgen::IsBuiltHostFile(shop));
  }
  std::vector<std::string> replace = build;
  replace.push_back("--replace");
  const TProgramRun replaced = RunProgram(replace);
  EXPECT_EQ(replaced.Status, 0) << replaced.Err;
  EXPECT_TRUE(hostgen::IsBuiltHostFile(notes));
  std::filesystem::remove(notes);
  std::filesystem::remove(shop);
}

// Each test gets fresh paths for a parameters file and a database, removed in TearDown. Execute
// runs the host with the plugin, --execute 0, --site 0 and that parameters file, followed by the
// extra arguments.
class HostExecute : public testing::Test {
 protected:
  void SetUp() override {
    paramsFile_ = FreshPath("params") + ".txt";
    database_ = FreshPath("shop") + ".sqlite";
  }
  void TearDown() override {
    std::filesystem::remove(paramsFile_);
    std::filesystem::remove(database_);
  }
  TProgramRun Execute(const std::vector<std::string>& extra,
                      const std::map<std::string, std::string>& environment,
                      const std::vector<std::string>& removed = {}) {
    std::vector<std::string> command{MORVEL_HOST, MORVEL_PLUGIN_PATH, "--execute", "0", "--site",
                                     "0",         "--params-file",    paramsFile_};
    command.insert(command.end(), extra.begin(), extra.end());
    return RunProgram(command, environment, removed);
  }
  std::string paramsFile_, database_;
};

// With the offscreen platform and no --answer-messages, or with no display variables at all, the
// host exits with 2 before the plugin runs, so the database file is never made.
TEST_F(HostExecute, AWindowNoOneCanSeeIsRefused) {
  WriteText(paramsFile_, "Driver=SQLite3\nDatabase=" + database_ + "\n");
  const TProgramRun offscreen = Execute({}, {{"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(offscreen.Status, 2);
  EXPECT_NE(offscreen.Err.find("--answer-messages"), std::string::npos) << offscreen.Err;
  const TProgramRun noDisplay = Execute({}, {}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(noDisplay.Status, 2);
  EXPECT_NE(noDisplay.Err.find("no display"), std::string::npos) << noDisplay.Err;
  EXPECT_FALSE(std::filesystem::exists(database_)) << "the plugin ran";
}

// A built database gives "Plugin_Execute: 2" on stdout and exit 0. A database path inside a
// missing folder must end with status 1, the plugin's message on stdout and a sentence on stderr.
TEST_F(HostExecute, AFailedConnectionIsNoSuccess) {
  hostgen::THostShape shape;
  shape.Products = 20;
  hostgen::BuildHost(hostgen::THostTarget::SqliteFile(database_), shape,
                     MORVEL_SOURCE_DIR "/demo/schema.sql");
  const std::map<std::string, std::string> offscreen{{"QT_QPA_PLATFORM", "offscreen"}};
  WriteText(paramsFile_, "Driver=SQLite3\nDatabase=" + database_ + "\n");
  const TProgramRun reached = Execute({"--answer-messages"}, offscreen);
  EXPECT_EQ(reached.Status, 0) << reached.Out << reached.Err;
  EXPECT_NE(reached.Out.find("Plugin_Execute: 2"), std::string::npos) << reached.Out;

  WriteText(paramsFile_, "Driver=SQLite3\nDatabase=" + FreshPath("missing") + "/shop.sqlite\n");
  const TProgramRun failed = Execute({"--answer-messages"}, offscreen);
  EXPECT_EQ(failed.Status, 1) << failed.Out << failed.Err;
  EXPECT_NE(failed.Out.find("Ocorreu um erro na abertura da base de dados!"), std::string::npos)
      << failed.Out;
  EXPECT_NE(failed.Err.find("could not open its database"), std::string::npos) << failed.Err;
}

}  // namespace
