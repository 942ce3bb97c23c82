#include "toolkit/ui/LookupList.h"

#include <algorithm>
#include <exception>

#include "toolkit/db/DataSet.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace ui {
namespace {

// Keys compare by their text without trailing blanks, so that an integer code finds the
// same code read as a decimal or as fixed-width text.
std::string KeyText(const db::Variant& key) { return db::TrimRightSpaces(db::VarToStr(key)); }

// The datasets a list is walking to read them. The walk ends with the dataset's notice of a
// change to every link: for the other lists over the same dataset it is none, and taking it
// as one made each list's reading send the others' columns again, and theirs its own.
std::vector<const db::TDataSet*>& Walked() {
  static std::vector<const db::TDataSet*> walked;
  return walked;
}

bool BeingWalked(const db::TDataSet* dataSet) {
  const std::vector<const db::TDataSet*>& walked = Walked();
  return std::find(walked.begin(), walked.end(), dataSet) != walked.end();
}

class TWalk {
 public:
  explicit TWalk(const db::TDataSet* dataSet) { Walked().push_back(dataSet); }
  ~TWalk() { Walked().pop_back(); }
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;
};

}  // namespace

TLookupList::TLookupList(db::TDataSource* source, std::string keyField, std::string listField,
                         QObject* parent)
    : QObject(parent), keyField_(std::move(keyField)), listField_(std::move(listField)) {
  SetDataSource(source);
}

void TLookupList::RecordChanged(db::TField* field) {
  // A field changing while the list dataset is edited says nothing yet; its post will.
  if (!field) Invalidate();
}

void TLookupList::Invalidate() {
  // Our own walk, or another list's, and the notice that ends it.
  if (reading_ || BeingWalked(DataSet())) return;
  stale_ = true;
  emit Changed();
}

const std::vector<TLookupList::TItem>& TLookupList::Items() {
  if (stale_) Read();
  return items_;
}

int TLookupList::IndexOf(const db::Variant& key) {
  if (key.IsNullOrEmpty()) return -1;
  if (stale_) Read();
  const auto found = indexOfKey_.find(KeyText(key));
  return found == indexOfKey_.end() ? -1 : found->second;
}

QString TLookupList::TextOf(const db::Variant& key) {
  const int index = IndexOf(key);
  return index < 0 ? QString() : items_[static_cast<size_t>(index)].Text;
}

void TLookupList::Read() {
  stale_ = false;
  items_.clear();
  indexOfKey_.clear();
  db::TDataSet* dataSet = DataSet();
  if (!Active() || !dataSet || dataSet->State() != db::dsBrowse) return;
  db::TField* key = dataSet->FindField(keyField_);
  db::TField* text = dataSet->FindField(listField_);
  if (!key || !text) return;
  reading_ = true;
  const TWalk walk(dataSet);
  dataSet->DisableControls();
  try {
    const db::TBookmark mark = dataSet->GetBookmark();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      const db::Variant value = key->AsVariant();
      indexOfKey_.emplace(KeyText(value), static_cast<int>(items_.size()));
      items_.push_back({value, QString::fromStdString(text->AsString())});
    }
    if (!mark.empty() && dataSet->BookmarkValid(mark)) dataSet->GotoBookmark(mark);
  } catch (const std::exception&) {
    // A dataset that cannot be walked (one-way, or failing) lists nothing rather than half.
    items_.clear();
    indexOfKey_.clear();
  }
  dataSet->EnableControls();
  reading_ = false;
}

}  // namespace ui
