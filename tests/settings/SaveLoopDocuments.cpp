/*
 * Builds the two documents of the kill trials and saves them in numbered versions: Payload gives
 * text that changes with each version, FirstIniText and the two grids give version 0, SaveVersion
 * writes one version over the file, and BytesOfVersion replays version 0 and then one version in a
 * scratch file to get the exact bytes the test expects.
 */
#include "tests/settings/SaveLoopDocuments.h"

#include <filesystem>

#include "settings/IniDocument.h"
#include "settings/TextFile.h"
#include "settings/UGridUtils.h"
#include "tests/settings/TestGrid.h"

namespace settingstest {
namespace {

// Text that differs from one version to the next all along. The layout's is smaller: the XML
// writer's escaping of the line breaks of its Base64 text takes time that grows with the
// square of the text's length.
std::string Payload(long version, std::size_t size) {
  std::string text(size, ' ');
  // Each letter moves on by one per version: at i = 0, version 0 gives 'a' and version 1 gives
  // 'b'; at i = 1, version 0 gives 'h'. The same text comes back every 26 versions.
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = char('a' + (i * 7 + std::size_t(version)) % 26);
  return text;
}

constexpr std::size_t kIniPayload = 4'000'000, kLayoutPayload = 300'000;

std::string FirstIniText() {
  std::string text =
      "[FORM_PLG_MORVEL]\nScrWidth=1920\nScrHeight=1080\nWindowState=1\n"
      "Width=1024\nHeight=700\nLeft=40\nTop=30\n\n[Other]\n";
  for (int i = 0; i < 2000; ++i)
    text += "Key" + std::to_string(i) + "=value " + std::to_string(i * i) + "\n";
  return text + "\n[Trial]\nVersion=0\nPayload=" + Payload(0, kIniPayload) + "\n";
}

TTestGrid GridOfVersion(long version) {
  TTestGrid grid;
  grid.Columns = {{"PRODUCT_CODE", 60, false}, {"PRODUCT_NAME", 200 + int(version % 100), true}};
  grid.Filter = Payload(version, kLayoutPayload);
  grid.Summary = "count(PRODUCT_CODE)";
  grid.Mode = version % 2 == 1;
  return grid;
}

TTestGrid LogGrid() {
  TTestGrid grid;
  grid.Columns = {{"CHANGED_AT", 120, true}, {"PRODUCT_CODE", 60, true}};
  return grid;
}

}  // namespace

const char* KindName(TSavedKind kind) { return kind == TSavedKind::Ini ? "ini" : "layout"; }

std::optional<TSavedKind> KindNamed(const std::string& name) {
  // Compares with KindName, so parsing and printing share one spelling; any other text gives
  // nullopt.
  for (TSavedKind kind : {TSavedKind::Ini, TSavedKind::Layout})
    if (name == KindName(kind)) return kind;
  return std::nullopt;
}

void SaveFirstVersion(TSavedKind kind, const std::string& path) {
  // Removing first means the file holds only what is saved here, not anything left by an earlier
  // trial.
  std::filesystem::remove(path);
  if (kind == TSavedKind::Ini) {
    settings::WriteFileReplacing(path, FirstIniText());
  } else {
    // The log grid is saved only here, so every later version keeps it beside the main grid that
    // SaveVersion rewrites.
    settings::SaveGridLayout(LogGrid(), "PLG_MORVEL_LOG", path);
    settings::SaveGridLayout(GridOfVersion(0), "PLG_MORVEL_MAIN", path);
  }
}

void SaveVersion(TSavedKind kind, const std::string& path, long version) {
  if (kind == TSavedKind::Layout)
    return settings::SaveGridLayout(GridOfVersion(version), "PLG_MORVEL_MAIN", path);
  // Read, change, write back, as the window does, so the file's other sections and keys are kept.
  settings::TIniDocument document = settings::TIniDocument::LoadFromFile(path);
  document.WriteInteger("Trial", "Version", int(version));
  document.WriteString("Trial", "Payload", Payload(version, kIniPayload));
  document.SaveToFile(path);
}

std::string BytesOfVersion(TSavedKind kind, long version, const std::string& scratchFolder) {
  const std::string path = scratchFolder + "/version-" + KindName(kind);
  SaveFirstVersion(kind, path);
  // Version 0 is already what SaveFirstVersion wrote. The path is the same for every call of a
  // kind, so each call overwrites the previous call's file.
  if (version != 0) SaveVersion(kind, path, version);
  // value() throws if the file could not be read, instead of returning empty bytes.
  return settings::ReadWholeFile(path).value();
}

}  // namespace settingstest
