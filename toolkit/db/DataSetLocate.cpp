// Searching: Locate and Lookup walk the records from the first one and compare keys.
#include <cstring>

#include "toolkit/db/DataSet.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace db {
namespace {

// Only these three types get the trimmed, case-folded and prefix comparison in KeyMatches; every
// other type, ftGuid included, compares as a plain variant.
bool isTextField(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

// Only blanks are stripped, not tabs, so "  Name ; " yields "Name".
std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// A null or empty value on either side never matches, so a null key finds no record. The field
// value is converted to the key's variant type, and a conversion failure counts as no match rather
// than an error. Text loses trailing blanks on both sides, so "AB  " equals "AB". With
// loPartialKey, value "ABCD" matches key "AB" as a prefix.
bool TDataSet::KeyMatches(TFieldType fieldType, const Variant& fieldValue, const Variant& key,
                          TLocateOptions options) {
  if (fieldValue.IsNullOrEmpty() || key.IsNullOrEmpty()) return false;
  Variant converted;
  try {
    converted = VarAsType(fieldValue, key.VarType());
  } catch (const EConvertError&) {
    return false;
  }
  if (!isTextField(fieldType)) return converted == key;
  std::string value = TrimRightSpaces(VarToStr(converted));
  std::string wanted = TrimRightSpaces(VarToStr(key));
  if (options & loCaseInsensitive) {
    value = Utf8UpperCase(value);
    wanted = Utf8UpperCase(wanted);
  }
  if (options & loPartialKey) return value.compare(0, wanted.size(), wanted) == 0;
  return value == wanted;
}

// The loop condition start <= size lets the piece after the last ';' be read: "A;B" gives the
// pieces [0,1) and [2,3). Empty pieces from "A;;B" or a trailing ';' are skipped. An unknown name
// raises through FieldByName.
std::vector<TField*> TDataSet::FieldList(const std::string& names) const {
  std::vector<TField*> list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = trimmed(names.substr(start, end - start));
    if (!name.empty()) list.push_back(&FieldByName(name));
    start = end + 1;
  }
  return list;
}

bool TDataSet::RecordMatches(const std::vector<TField*>& fields,
                             const std::vector<Variant>& keyValues, TLocateOptions options) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    // With one key field, keyValues[0] is used even when more values are passed. Otherwise the
    // i-th value pairs with the i-th field, and LocateRecord's size check ensures that value
    // exists.
    const Variant& key = fields.size() == 1 ? keyValues[0] : keyValues[i];
    if (!KeyMatches(fields[i]->DataType(), fields[i]->AsVariant(), key, options)) return false;
  }
  return true;
}

bool TDataSet::LocateRecord(const std::string& keyFields, const std::vector<Variant>& keyValues,
                            TLocateOptions options, bool restoreOnFailure) {
  CheckBrowseMode();
  UpdateCursorPos();
  const std::vector<TField*> fields = FieldList(keyFields);
  // More fields than values is rejected, e.g. "A;B" with a single value. An empty keyFields gives
  // no fields, so the first record matches.
  if (keyValues.size() < fields.size() && !(fields.size() == 1 && !keyValues.empty()))
    throw EDatabaseError("Key values do not match the key fields '" + keyFields + "'");
  // The start position and the BOF/EOF flags are saved so a failed search can return to them.
  const TBookmark start = GetBookmark();
  const bool startBof = bof_, startEof = eof_;
  bool found = false;
  // Controls stay disabled during the per-record moves of the scan and are re-enabled on both the
  // normal and the exception path.
  DisableControls();
  try {
    InternalFirstRecord();
    while (hasRecord_) {
      if (RecordMatches(fields, keyValues, options)) {
        found = true;
        break;
      }
      // The scan stops when InternalMoveBy(1) moves no records, i.e. after the last one.
      if (InternalMoveBy(1) == 0) break;
    }
    // Locate asks for the position to be restored. LookupValues does not, because it restores the
    // whole buffer itself. An empty start bookmark leaves the cursor where the scan stopped.
    if (!found && restoreOnFailure && !start.empty()) {
      InternalGotoBookmarkAndResync(start);
      bof_ = startBof;
      eof_ = startEof;
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return found;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  // BeforeScroll fires even when no record is found; AfterScroll fires only on success.
  Fire(BeforeScroll);
  const bool found = LocateRecord(keyFields, keyValues, options, true);
  if (found) Fire(AfterScroll);
  return found;
}

std::vector<Variant> TDataSet::LookupValues(const std::string& keyFields,
                                            const std::vector<Variant>& keyValues,
                                            const std::string& resultFields) {
  CheckBrowseMode();
  const std::vector<TField*> results = FieldList(resultFields);
  // One entry per result field; each stays a default Variant when no record matches.
  std::vector<Variant> values(results.size());
  // The search runs on a copy of the active record's buffer and leaves the original
  // untouched, so the position does not change and no link hears of the search.
  std::memcpy(tempBuffer_, activeBuffer_, static_cast<size_t>(recordSize_));
  std::swap(activeBuffer_, tempBuffer_);
  const bool savedHas = hasRecord_, savedBof = bof_, savedEof = eof_;
  ++silentCount_;
  // Undoes the buffer swap and the saved flags. It runs on both the success and the exception
  // path, so the buffers and silentCount_ stay balanced.
  auto restore = [&] {
    std::swap(activeBuffer_, tempBuffer_);
    hasRecord_ = savedHas;
    bof_ = savedBof;
    eof_ = savedEof;
    --silentCount_;
    UpdateCursorPos();
  };
  try {
    if (LocateRecord(keyFields, keyValues, 0, false))
      for (size_t i = 0; i < results.size(); ++i) values[i] = results[i]->AsVariant();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return values;
}

Variant TDataSet::Lookup(const std::string& keyFields, const std::vector<Variant>& keyValues,
                         const std::string& resultField) {
  std::vector<Variant> values = LookupValues(keyFields, keyValues, resultField);
  // A resultField with zero names or several, e.g. "A;B", gives a size other than 1 and raises.
  if (values.size() != 1) throw EDatabaseError("Lookup gives one field: '" + resultField + "'");
  return values[0];
}

}  // namespace db
