// The conversion window closing when its settings cannot be written (the folder closed to
// writes, the disk full): no message reaches the user, the window closes, and the placement
// and layout files stay exactly as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>

#include "conversion/window/UPlgExecute.h"
#include "tests/settings/SaveFaultSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/ui/DataGrid.h"

namespace {

enum class TFault { None, ReadOnlyFolder, FullDisk };

void Settle() { QApplication::processEvents(); }

class WindowSaveFaultTest : public testing::TestWithParam<TFault> {
 protected:
  // A window shown, changed as a user would, so that closing it has something new to save.
  std::unique_ptr<conversion::TPlgExecuteFRM> ChangedWindow() {
    auto window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->show();
    Settle();
    window->resize(777, 555);
    window->findChild<ui::TDataGrid*>("Grid")->Column(1).SetWidth(321);
    return window;
  }
  // Closes window under fault; answers the messages it showed.
  std::vector<TShownBox> CloseUnder(TFault fault, conversion::TPlgExecuteFRM& window,
                                    const std::string& folder) {
    TScriptedAnswers answers;
    std::optional<settingstest::TUnwritableFolder> unwritable;
    std::optional<settingstest::TFileSizeLimit> full;
    if (fault == TFault::ReadOnlyFolder) {
      unwritable.emplace(folder);
      EXPECT_TRUE(unwritable->RefusesNewFiles());
    } else if (fault == TFault::FullDisk) {
      full.emplace(16);
    }
    window.close();
    Settle();
    return answers.Shown();
  }

  settingstest::TEnvOverride config_{"XDG_CONFIG_HOME", settingstest::NewFolder("window_config")};
};

TEST_P(WindowSaveFaultTest, ClosingSaysNothingAndLeavesTheSettingsFilesAsTheyWere) {
  // A first run leaves both files.
  std::unique_ptr<conversion::TPlgExecuteFRM> window =
      std::make_unique<conversion::TPlgExecuteFRM>();
  window->show();
  Settle();
  window->close();
  window = ChangedWindow();
  const std::string folder = std::filesystem::path(window->SettingsFile()).parent_path().string();
  ASSERT_TRUE(settingstest::FileExists(window->SettingsFile()));
  ASSERT_TRUE(settingstest::FileExists(window->LayoutFile()));
  const auto before = settingstest::FolderContents(folder);

  EXPECT_TRUE(CloseUnder(GetParam(), *window, folder).empty());
  EXPECT_FALSE(window->isVisible());
  const auto after = settingstest::FolderContents(folder);
  if (GetParam() == TFault::None) {
    EXPECT_NE(after, before) << "the changes are saved when nothing stops the save";
    EXPECT_EQ(after.size(), before.size()) << "and no temporary stays";
  } else {
    EXPECT_EQ(after, before);
  }
}

std::string FaultName(const testing::TestParamInfo<TFault>& info) {
  static const char* const names[] = {"None", "ReadOnlyFolder", "FullDisk"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowSaveFaultTest,
                         testing::Values(TFault::None, TFault::ReadOnlyFolder, TFault::FullDisk),
                         FaultName);

}  // namespace
