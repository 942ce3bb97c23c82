/*
 * Keeps an ini file as a vector of parsed lines, each with its text as read and its kind, name and
 * value. FromText checks the bytes are UTF-8 text, splits them at every CR or LF and parses each
 * line; the first line break seen becomes the one ToText writes after every line. Every lookup
 * first finds a section's range, the lines between its header and the next header, and then
 * searches for a key inside that range. Writes change, insert or erase whole lines, so untouched
 * lines come back byte for byte.
 */
#include "settings/IniDocument.h"

#include <charconv>

#include "settings/SettingsError.h"
#include "settings/TextFile.h"

namespace settings {
namespace {

// A line of only blanks becomes empty, which ParseLine reads as a blank line.
std::string_view Trim(std::string_view text) {
  const char* blanks = " \t";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Only ASCII letters fold; bytes from 0x80 up must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 would go beyond
  // U+10FFFF; all give 0, as do bare continuation bytes.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // A sequence cut off by the end of the text is invalid too.
  if (length == 0 || text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned char second = length > 1 ? byte(i + 1) : 0;
  // The second byte narrows the range further: 0xE0 0x80 0x80 would spell a value below U+0800 in
  // three bytes and is rejected.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;  // overlong forms, surrogates, beyond U+10FFFF
  return length;
}

void CheckIsText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
      throw ESettingsError("The settings file holds binary data");
    std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) throw ESettingsError("The settings file is not UTF-8 text");
    i += length;
  }
}

}  // namespace

TIniDocument::TLine TIniDocument::ParseLine(std::string_view text) {
  std::string_view trimmed = Trim(text);
  // Any line matching no rule below stays Malformed; Text keeps the line untrimmed so it is
  // written back unchanged.
  TLine line{TLineKind::Malformed, std::string(text), "", ""};
  if (trimmed.empty()) {
    line.Kind = TLineKind::Blank;
  } else if (trimmed.front() == ';' || trimmed.front() == '#') {
    line.Kind = TLineKind::Comment;
  } else if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() > 2) {
    line.Kind = TLineKind::Section;
    line.Name = Trim(trimmed.substr(1, trimmed.size() - 2));
  } else if (std::size_t equals = trimmed.find('=');
             equals != std::string_view::npos && equals > 0) {
    line.Kind = TLineKind::Key;
    line.Name = Trim(trimmed.substr(0, equals));
    line.Value = Trim(trimmed.substr(equals + 1));
  }
  return line;
}

TIniDocument TIniDocument::FromText(std::string_view text) {
  // An editor may add a mark to a file that had one: a mark left on the first line would be
  // dropped by the next read, after a save, and the line would change meaning.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Repeated marks are all stripped.
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  CheckIsText(text);
  TIniDocument document;
  // Every CR and LF ends a line, so no line keeps one: a line break in a line would be read
  // as a break after the document is saved with its own line breaks.
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    document.lines_.push_back(ParseLine(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    // CR LF counts as one break, but CR CR is two, giving an empty line between.
    std::size_t breakLength = text.substr(end, 2) == "\r\n" ? 2 : 1;
    // Only the first line's break is kept; a file mixing breaks is saved with that one throughout.
    if (document.lines_.size() == 1) document.lineBreak_ = text.substr(end, breakLength);
    text.remove_prefix(end + breakLength);
  }
  return document;
}

TIniDocument TIniDocument::LoadFromFile(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // Text "a\n" gives one line and writes back the same; text "a" gains a break; empty text gives
  // no lines.
  return bytes ? FromText(*bytes) : TIniDocument();
}

std::string TIniDocument::ToText() const {
  std::string text;
  for (const TLine& line : lines_) text += line.Text + lineBreak_;
  return text;
}

void TIniDocument::SaveToFile(const std::string& path) const { WriteFileReplacing(path, ToText()); }

std::optional<TIniDocument::TRange> TIniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // With duplicate section headers only the first is ever found, read or written.
    if (lines_[i].Kind != TLineKind::Section || !SameName(lines_[i].Name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && lines_[end].Kind != TLineKind::Section) ++end;
    // The range excludes the header and runs up to the next header or the end of the document.
    return TRange{i + 1, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> TIniDocument::FindKey(const TRange& range, std::string_view key) const {
  for (std::size_t i = range.Begin; i < range.End; ++i)
    if (lines_[i].Kind == TLineKind::Key && SameName(lines_[i].Name, key)) return i;
  return std::nullopt;
}

bool TIniDocument::SectionExists(std::string_view section) const {
  return FindSection(section).has_value();
}

bool TIniDocument::SectionIsWellFormed(std::string_view section) const {
  std::optional<TRange> range = FindSection(section);
  // A section that is absent has no malformed lines, so it counts as well formed.
  if (!range) return true;
  for (std::size_t i = range->Begin; i < range->End; ++i)
    if (lines_[i].Kind == TLineKind::Malformed) return false;
  return true;
}

std::optional<std::string> TIniDocument::ReadString(std::string_view section,
                                                    std::string_view key) const {
  std::optional<TRange> range = FindSection(section);
  if (!range) return std::nullopt;
  std::optional<std::size_t> index = FindKey(*range, key);
  if (!index) return std::nullopt;
  return lines_[*index].Value;
}

int TIniDocument::ReadInteger(std::string_view section, std::string_view key,
                              int defaultValue) const {
  std::optional<std::string> text = ReadString(section, key);
  if (!text) return defaultValue;
  std::string_view digits = *text;
  // from_chars takes no leading '+', so one is stripped here first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Empty values, trailing characters such as "12abc", and values out of int's range all throw.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw ESettingsError("The value of " + std::string(key) + " is not an integer: " + *text);
  return value;
}

void TIniDocument::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  TLine line{TLineKind::Key, std::string(key) + "=" + std::string(value), std::string(key),
             std::string(value)};
  std::optional<TRange> range = FindSection(section);
  if (!range) {
    // A blank line separates the new section from the previous content unless the document already
    // ends in one.
    if (!lines_.empty() && lines_.back().Kind != TLineKind::Blank)
      lines_.push_back({TLineKind::Blank, "", "", ""});
    lines_.push_back(
        {TLineKind::Section, "[" + std::string(section) + "]", std::string(section), ""});
    lines_.push_back(std::move(line));
    return;
  }
  if (std::optional<std::size_t> index = FindKey(*range, key)) {
    // An existing key keeps its spelling and case; the spacing around '=' and any old value are
    // replaced.
    line.Text = lines_[*index].Name + "=" + std::string(value);
    line.Name = lines_[*index].Name;
    lines_[*index] = std::move(line);
    return;
  }
  // Trailing blanks stay after the section: for lines k1, blank, blank the new key goes right
  // after k1.
  std::size_t at = range->End;  // after the last line that is not blank
  while (at > range->Begin && lines_[at - 1].Kind == TLineKind::Blank) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniDocument::DropMalformedLines(std::string_view section) {
  std::optional<TRange> range = FindSection(section);
  if (!range) return;
  // Erasing from the back keeps the indices still to visit valid.
  for (std::size_t i = range->End; i-- > range->Begin;)
    if (lines_[i].Kind == TLineKind::Malformed)
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace settings
