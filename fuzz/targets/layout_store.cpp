// The grid layout file, through the store's own restore and save. Whatever the file holds, a
// restore either applies a whole layout or leaves the grid as it was; a layout restored, saved
// and restored again gives the same grid; the save keeps the other grids' entries, or, when the
// file is no layout document, keeps the whole file aside as ".bak" and starts a fresh one. The grid
// is the layout store's test grid, whose layout bytes are lines of tab-separated values: the Qt
// grid's own format has a target of its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "settings/UGridUtils.h"
#include "tests/settings/TestGrid.h"

namespace {

using settingstest::TTestGrid;

// The window's product grid, with a column whose field the dataset no longer has.
TTestGrid ProductGrid() {
  TTestGrid grid;
  grid.Columns = {
      {"CODE", 80, true}, {"NAME", 200, true}, {"IVA_MESA", 60, false}, {"GONE", 10, true}};
  grid.Filter = "NAME like 'P%'";
  grid.Summary = "count(CODE)";
  grid.DatasetFields = std::vector<std::string>{"CODE", "NAME", "IVA_MESA"};
  return grid;
}

struct TRestored {
  std::optional<bool> Answer;  // none when the restore failed
  std::string State;
};

// A restore either answers, or fails and leaves the grid as it was.
TRestored Restore(const std::string& key, const std::string& path) {
  TTestGrid grid = ProductGrid();
  const std::string before = grid.State();
  try {
    bool answer = settings::RestoreGridLayout(grid, key, path);
    return {answer, grid.State()};
  } catch (const std::exception&) {
    fuzz::CheckSame(before, grid.State(), "a restore that fails leaves the grid as it was");
    return {std::nullopt, grid.State()};
  }
}

void CheckSaveKeepsOthers(const std::string& path, const std::string& saved, const char* other) {
  TRestored before = Restore(other, path), after = Restore(other, saved);
  fuzz::Check(before.Answer == after.Answer, "a save keeps the other grids' entries");
  fuzz::CheckSame(before.State, after.State, "a save keeps the other grids' layouts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchFolder() + "/morvel_browser.xml";
  const std::string saved = fuzz::ScratchFolder() + "/saved.xml";
  const char* const key = "PLG_MORVEL_MAIN";
  settings::WriteFileReplacing(path, bytes);
  settings::WriteFileReplacing(saved, bytes);
  std::filesystem::remove(saved + ".bak");

  // The window restores, then saves when it closes.
  TTestGrid grid = ProductGrid();
  TRestored restored = Restore(key, path);
  if (restored.Answer) {
    fuzz::Check(settings::RestoreGridLayout(grid, key, path) == *restored.Answer,
                "a restore answers the same twice");
    fuzz::CheckSame(restored.State, grid.State(), "a restore gives the same grid twice");
  }
  settings::RemoveUnboundColumns(grid);
  try {
    settings::SaveGridLayout(grid, key, saved);
  } catch (const settings::ESettingsError&) {
    fuzz::Check(settings::ReadWholeFile(saved) == bytes,
                "a save that fails leaves the file as it was");
    return 0;
  }
  TRestored again = Restore(key, saved);
  fuzz::Check(again.Answer == (grid.ColumnCount() > 0), "a saved layout is restored");
  fuzz::CheckSame(grid.State(), again.State,
                  "a layout restored, saved and restored again gives the same grid");
  if (std::optional<std::string> aside = settings::ReadWholeFile(saved + ".bak")) {
    fuzz::Check(*aside == bytes, "a file that is no layout document is kept aside whole");
    fuzz::Check(Restore("PLG_MORVEL_LOG", saved).Answer == false,
                "the fresh file holds only the grid saved");
  } else {
    CheckSaveKeepsOthers(path, saved, "PLG_MORVEL_LOG");
  }
  return 0;
}
