// Connection parameters: key=value lines, the ";" lists that ODBC connection strings are, and the
// server's version text. Lines split from any text hold no line break and split the same way
// once joined again; a ";" list splits into items without ";" or breaks, and joining the lines
// and splitting the string keeps every line that is not blank; setting a key makes it read back
// and leaves the other keys as they were; a version text of numbers gives those numbers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/ODBCLists.h"
#include "dac/connection/ParamLines.h"
#include "fuzz/FuzzCheck.h"

namespace {

using TLines = std::vector<std::string>;

std::string Listed(const TLines& lines) {
  std::string text;
  for (const std::string& line : lines) text += fuzz::Shown(line) + "\n";
  return text;
}

bool HasBreak(const std::string& text, bool semicolonToo) {
  return text.find_first_of(semicolonToo ? "\r\n;" : "\r\n") != std::string::npos;
}

void CheckLines(const std::string& text) {
  TLines lines = dac::TextToLines(text);
  for (const std::string& line : lines)
    fuzz::Check(!HasBreak(line, false), "a line holds no line break", Listed(lines));
  fuzz::Check(dac::TextToLines(dac::LinesToText(lines)) == lines,
              "lines joined and split again are the same", Listed(lines));
}

void CheckSemicolonList(const std::string& text) {
  TLines items{"left over"};
  dac::SemicolonTextToStrings(text, items);
  for (const std::string& item : items)
    fuzz::Check(!HasBreak(item, true), "an item holds no \";\" and no line break", Listed(items));
  // Joining trims every line and writes a separator only after something, so leading blank
  // lines and the blanks around each line go; a trailing separator adds no item.
  const std::string joined = dac::StringsToSemicolonText(items);
  TLines again;
  dac::SemicolonTextToStrings(joined, again);
  TLines kept, keptAgain;
  for (const std::string& item : items)
    if (!dac::TrimSpacesAndControls(item).empty()) kept.push_back(dac::TrimSpacesAndControls(item));
  for (const std::string& item : again)
    if (!item.empty()) keptAgain.push_back(item);
  fuzz::Check(kept == keptAgain, "joining and splitting keeps every line that is not blank",
              Listed(kept) + "--\n" + Listed(keptAgain));
}

// Whether the text before the line's first "=" is key, ignoring case.
bool IsLineOf(const std::string& line, const std::string& key) {
  size_t equals = line.find('=');
  if (equals != key.size()) return false;
  for (size_t i = 0; i < equals; ++i) {
    char a = line[i], b = key[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The rest of the key's first line, as LookupParam reads it.
std::string Expected(const TLines& lines, const std::string& key) {
  for (const std::string& line : lines)
    if (IsLineOf(line, key)) return line.substr(key.size() + 1);
  return {};
}

void CheckKeys(const std::string& text, FuzzedDataProvider& input) {
  TLines lines = dac::TextToLines(text);
  TLines keys;  // a key never holds "=": the text after one is the value
  for (const std::string& line : lines)
    if (size_t equals = line.find('='); equals != std::string::npos)
      keys.push_back(line.substr(0, equals));
  std::string extra = input.ConsumeRandomLengthString(12);
  if (extra.find('=') == std::string::npos) keys.push_back(extra);
  if (keys.empty()) return;
  for (const std::string& key : keys)
    fuzz::CheckSame(Expected(lines, key), dac::LookupParam(lines, key),
                    "LookupParam reads the first line of its key");

  const std::string key = keys[input.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
  const std::string value = input.ConsumeRandomLengthString(20);
  if (HasBreak(key, false) || HasBreak(value, false)) return;
  TLines changed = lines;
  dac::SetParam(changed, key, value);
  if (value.empty()) {
    TLines expected = lines;
    for (size_t i = 0; i < expected.size(); ++i)
      if (IsLineOf(expected[i], key)) {
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    fuzz::Check(changed == expected, "an empty value removes the key's first line",
                Listed(lines) + "--\n" + Listed(changed));
    return;
  }
  fuzz::CheckSame(value, dac::LookupParam(changed, key), "a key set reads back");
  for (const std::string& other : keys)
    if (!IsLineOf(other + "=", key))
      fuzz::CheckSame(dac::LookupParam(lines, other), dac::LookupParam(changed, other),
                      "setting a key leaves the other keys");
}

void CheckServerVersion(const std::string& text, FuzzedDataProvider& input) {
  dac::ServerVersionFromText(text);  // any text gives a number
  uint64_t expected = 0;
  std::string version;
  size_t parts = input.ConsumeIntegralInRange<size_t>(1, 6);
  for (size_t i = 0; i < parts; ++i) {
    uint16_t part = input.ConsumeIntegral<uint16_t>();
    if (i < 4) expected = (expected << 16) | part;
    version += (i == 0 ? "" : input.ConsumeBool() ? "." : " ") + std::to_string(part);
  }
  fuzz::Check(dac::ServerVersionFromText(version) == expected,
              "a version text of numbers gives them", version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckLines(text);
  CheckSemicolonList(text);
  FuzzedDataProvider input(data, size);
  CheckKeys(text, input);
  CheckServerVersion(text, input);
  return 0;
}
