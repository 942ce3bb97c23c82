/*
 * Converts between parameter lines and ODBC's semicolon-joined form by reusing the line helpers of
 * ParamLines.
 */
#include "dac/connection/ODBCLists.h"

#include <algorithm>

#include "dac/connection/ParamLines.h"

namespace dac {

std::string StringsToSemicolonText(const std::vector<std::string>& strings) {
  std::string result;
  for (const std::string& item : strings) {
    if (!result.empty()) result += ';';
    result += TrimSpacesAndControls(item);
  }
  return result;
}

void SemicolonTextToStrings(const std::string& text, std::vector<std::string>& strings) {
  std::string lines = text;
  // Turning every separator into a line feed lets TextToLines split at both at once.
  std::replace(lines.begin(), lines.end(), ';', '\n');
  strings = TextToLines(lines);
}

}  // namespace dac
