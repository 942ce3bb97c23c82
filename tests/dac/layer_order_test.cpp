// The layers of dac/ as a reader finds them: every file includes only its own layer, the
// layers below it and what lies under dac/ (the toolkit's data types, the translator), never a
// layer above it or a subsystem that uses dac/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"odbc", "values", "connection", "statements", "datasets"};
// Project folders dac/ may use: those below it.
const std::vector<std::string> kBelow = {"toolkit/db/", "QuenTranslate/"};

int LayerIndex(const std::string& layer) {
  auto found = std::find(kLayers.begin(), kLayers.end(), layer);
  return found == kLayers.end() ? -1 : int(found - kLayers.begin());
}

std::vector<std::string> ProjectIncludes(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::ifstream in(file);
  std::vector<std::string> includes;
  std::smatch match;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, match, include)) includes.push_back(match[1]);
  return includes;
}

// What is wrong with one include of a file of layer `own`, or nothing.
std::string Offence(int own, const std::string& included) {
  if (included.rfind("dac/", 0) == 0) {
    const std::string rest = included.substr(4);
    const int layer = LayerIndex(rest.substr(0, rest.find('/')));
    if (layer < 0) return "a file outside the five layers";
    if (layer > own) return "the layer above, " + kLayers[layer];
    return {};
  }
  for (const std::string& below : kBelow)
    if (included.rfind(below, 0) == 0) return {};
  return "a subsystem that is not below dac/";
}

TEST(DacLayers, NoIncludeRunsBackUpALayer) {
  const fs::path dac = fs::path(MORVEL_SOURCE_DIR) / "dac";
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dac)) {
    const fs::path path = entry.path();
    if (path.extension() != ".h" && path.extension() != ".cpp") continue;
    const std::string layer = path.parent_path().filename();
    const int own = LayerIndex(layer);
    ASSERT_GE(own, 0) << path << " lies in no layer";
    ++files;
    for (const std::string& included : ProjectIncludes(path)) {
      const std::string offence = Offence(own, included);
      EXPECT_TRUE(offence.empty())
          << fs::relative(path, dac) << " includes " << included << ": " << offence;
    }
  }
  EXPECT_GT(files, 90) << "the layer files were not found under " << dac;
}

}  // namespace
