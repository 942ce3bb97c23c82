/*
 * Connects datasets to observers. A TDataSource registers with one dataset and keeps a list of
 * TDataLink. Dataset events arrive through DataEvent, and state changes go through
 * NotifyLinksOfState; both fan out to each link and to the optional OnStateChange and OnDataChange
 * callbacks. Each link derives its active and editing flags from the source's state and calls its
 * virtual hooks only when a flag flips. Links add and remove themselves in the source's links_
 * directly, and the destructors on both sides unhook.
 */
#include "toolkit/db/DataLink.h"

#include <algorithm>

#include "toolkit/db/DataSet.h"

namespace db {

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  // The dataset is detached first. Each SetDataSource(nullptr) call then erases that link from
  // links_, which ends the loop and leaves every link inactive.
  SetDataSet(nullptr);
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  // Assigning the same dataset again does nothing. Any other assignment tells the links, even when
  // the resulting state is unchanged.
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddDataSource(this);
  NotifyLinksOfState();
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  NotifyLinksOfState();
}

TDataSetState TDataSource::State() const {
  // A disabled source reports inactive, so its links drop to inactive with it.
  return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::NotifyLinksOfState() {
  // The links are told over a copy, so a link that leaves or joins during the walk does not
  // disturb the iteration.
  const auto links = links_;  // a link may leave while it is told
  for (TDataLink* link : links) link->UpdateState();
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // A disabled source drops every event, including deUpdateState. SetEnabled sends the state
  // notification itself when re-enabled.
  if (!enabled_) return;
  if (event == deUpdateState) return NotifyLinksOfState();
  const auto links = links_;
  for (TDataLink* link : links) link->DataEvent(event, info);
  // OnDataChange fires only for the five data events. It gets the field pointer only for
  // deFieldChange, whose info carries a TField*; the other events pass null.
  if (OnDataChange &&
      (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
       event == deDataSetScroll || event == deLayoutChange))
    OnDataChange(*this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
}

TDataLink::~TDataLink() {
  // Removal happens here without calling any hooks.
  if (dataSource_) {
    auto& links = dataSource_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_) {
    auto& links = dataSource_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  dataSource_ = source;
  // Links are appended, so they are told in the order they joined.
  if (dataSource_) dataSource_->links_.push_back(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// ActiveChanged runs before EditingChanged. For example, going from dsBrowse to dsEdit leaves
// active unchanged and calls only EditingChanged.
void TDataLink::UpdateState() {
  const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
  const bool active = state != dsInactive;
  if (active != active_) {
    active_ = active;
    ActiveChanged();
  }
  const bool editing = state == dsEdit || state == dsInsert;
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  // An inactive link ignores every event, including deUpdateState. State changes reach it through
  // UpdateState, which NotifyLinksOfState calls directly.
  if (!active_) return;
  switch (event) {
    case deFieldChange: RecordChanged(reinterpret_cast<TField*>(info)); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    // The info value is narrowed to int for the scroll hook.
    case deDataSetScroll: DataSetScrolled(static_cast<int>(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateData(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deUpdateState: UpdateState(); break;
  }
}

}  // namespace db
