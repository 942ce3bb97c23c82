/*
 * Keeps connection parameters as key=value lines: lookups and updates find a line by the text
 * before its first "=", compared byte by byte with only ASCII letters folded, while the text
 * helpers split, trim and join such lines.
 */
#include "dac/connection/ParamLines.h"

namespace dac {
namespace {
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Every byte counts, a NUL too (strncasecmp would stop there and match a different key), and
// only ASCII letters fold, whatever the locale.
bool sameKey(const std::string& line, size_t length, const std::string& key) {
  // Unequal lengths fail at once, so "DSN" never matches a line keyed "DSNX".
  if (length != key.size()) return false;
  for (size_t i = 0; i < length; ++i)
    if (asciiUpper(line[i]) != asciiUpper(key[i])) return false;
  return true;
}

// Index of the first line whose key matches, or -1.
long findKey(const TStrings& lines, const std::string& key) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines without "=" are skipped, and a key containing "=" can never match, since only text
    // before the first one is compared.
    size_t equals = lines[i].find('=');
    if (equals != std::string::npos && sameKey(lines[i], equals, key)) return static_cast<long>(i);
  }
  return -1;
}
}  // namespace

std::string LookupParam(const TStrings& lines, const std::string& key) {
  long index = findKey(lines, key);
  return index < 0 ? std::string() : lines[index].substr(lines[index].find('=') + 1);
}

void SetParam(TStrings& lines, const std::string& key, const std::string& value) {
  long index = findKey(lines, key);
  // An empty value removes only the first matching line; later duplicates stay.
  if (value.empty()) {
    if (index >= 0) lines.erase(lines.begin() + index);
  } else if (index >= 0) {
    lines[index] = key + "=" + value;
  } else {
    lines.push_back(key + "=" + value);
  }
}

TStrings TextToLines(const std::string& text) {
  TStrings lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      // A CR directly followed by LF counts as one break, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // After a trailing break current is empty, so no empty last line is added; an empty text gives
  // no lines.
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string TrimSpacesAndControls(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

std::string LinesToText(const TStrings& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace dac
