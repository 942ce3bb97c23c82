/*
 * A popup with a search field, an all-values box and a ticked list of column values, set up from a
 * TColumnFilter and answering with Applied carrying a new one. Typing hides values not containing
 * the text, and the all box shows and toggles only the values still listed. OK sends Filter(),
 * Clear an empty filter, Only or a double click a filter of that one value; each then closes the
 * popup, which deletes itself.
 */
#include "toolkit/ui/GridFilterPopup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/ui/GridTexts.h"

namespace ui {
namespace {

constexpr int kValueRole = Qt::UserRole + 1;

}  // namespace

TGridFilterPopup::TGridFilterPopup(const QStringList& values, const TColumnFilter& filter,
                                   QWidget* parent)
    : QFrame(parent, Qt::Popup) {
  setObjectName("FilterPopup");
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  text_ = new QLineEdit(this);
  text_->setObjectName("FilterText");
  text_->setPlaceholderText(QString::fromUtf8(texts::kSearch));
  text_->setClearButtonEnabled(true);
  text_->setText(filter.Text);
  all_ = new QCheckBox(QString::fromUtf8(texts::kFilterAll), this);
  all_->setObjectName("FilterAll");
  list_ = new QListWidget(this);
  list_->setObjectName("FilterValues");
  for (const QString& value : values) {
    auto* item =
        new QListWidgetItem(value.isEmpty() ? QString::fromUtf8(texts::kBlankValue) : value, list_);
    // The role keeps the raw value, so a blank shows the blank text yet still filters as an empty
    // string.
    item->setData(kValueRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // A filter without Values lets every value pass, so every item then starts ticked.
    item->setCheckState(!filter.Values || filter.Values->contains(value) ? Qt::Checked
                                                                         : Qt::Unchecked);
  }
  only_ = new QPushButton(QString::fromUtf8(texts::kFilterOnly), this);
  only_->setObjectName("FilterOnly");
  // Only stays disabled until an item is current.
  only_->setEnabled(false);
  auto* ok = new QPushButton(QString::fromUtf8(texts::kFilterOk), this);
  ok->setObjectName("FilterOk");
  auto* clear = new QPushButton(QString::fromUtf8(texts::kFilterClear), this);
  clear->setObjectName("FilterClear");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(only_);
  buttons->addStretch();
  buttons->addWidget(clear);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(text_);
  layout->addWidget(all_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  connect(text_, &QLineEdit::textChanged, this, &TGridFilterPopup::Narrow);
  connect(all_, &QCheckBox::clicked, this, &TGridFilterPopup::TickAll);
  connect(list_, &QListWidget::itemChanged, this, &TGridFilterPopup::ShowAllState);
  connect(list_, &QListWidget::currentItemChanged, this,
          [this](const QListWidgetItem* item) { only_->setEnabled(item != nullptr); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &TGridFilterPopup::ApplyOnly);
  connect(only_, &QPushButton::clicked, this, [this] { ApplyOnly(list_->currentItem()); });
  connect(ok, &QPushButton::clicked, this, [this] {
    emit Applied(Filter());
    close();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    emit Applied(TColumnFilter());
    close();
  });
  // Applies the restored search text now, so the values it excludes are hidden before the popup
  // shows.
  Narrow(text_->text());
}

void TGridFilterPopup::Narrow(const QString& text) {
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    item->setHidden(!text.isEmpty() &&
                    !item->data(kValueRole).toString().contains(text, Qt::CaseInsensitive));
  }
  ShowAllState();
}

// "(Todos)" speaks for the values listed now: ticked when all of them are.
void TGridFilterPopup::ShowAllState() {
  int listed = 0, ticked = 0;
  for (int i = 0; i < list_->count(); ++i) {
    const QListWidgetItem* item = list_->item(i);
    if (item->isHidden()) continue;
    ++listed;
    if (item->checkState() == Qt::Checked) ++ticked;
  }
  // The box's signals are blocked so nothing tied to its state reacts to this update made by the
  // code.
  const bool blocked = all_->blockSignals(true);
  // Example: five listed with two ticked gives partly checked; hidden values are not counted.
  all_->setCheckState(ticked == 0        ? Qt::Unchecked
                      : ticked == listed ? Qt::Checked
                                         : Qt::PartiallyChecked);
  all_->blockSignals(blocked);
}

void TGridFilterPopup::TickAll() {
  bool allTicked = true;
  // If every listed value is ticked, the click unticks them all, else it ticks them all; hidden
  // values keep their state.
  for (int i = 0; i < list_->count() && allTicked; ++i)
    allTicked = list_->item(i)->isHidden() || list_->item(i)->checkState() == Qt::Checked;
  // Blocking the list's signals stops itemChanged from running ShowAllState once per item; it runs
  // once after.
  const bool blocked = list_->blockSignals(true);
  for (int i = 0; i < list_->count(); ++i)
    if (!list_->item(i)->isHidden())
      list_->item(i)->setCheckState(allTicked ? Qt::Unchecked : Qt::Checked);
  list_->blockSignals(blocked);
  ShowAllState();
}

void TGridFilterPopup::ApplyOnly(const QListWidgetItem* item) {
  if (!item) return;
  TColumnFilter filter;
  // The search text is dropped: the filter keeps only this value.
  filter.Values = QSet<QString>{item->data(kValueRole).toString()};
  emit Applied(filter);
  close();
}

TColumnFilter TGridFilterPopup::Filter() const {
  TColumnFilter filter;
  filter.Text = text_->text();
  QSet<QString> ticked;
  bool all = true;
  for (int i = 0; i < list_->count(); ++i) {
    const QListWidgetItem* item = list_->item(i);
    // Hidden items count as well, so a value hidden by the search but still ticked stays in the
    // filter.
    if (item->checkState() == Qt::Checked)
      ticked.insert(item->data(kValueRole).toString());
    else
      all = false;
  }
  // Values stays unset when every item is ticked, so all ticked means no value filter. Example:
  // three values with two ticked give Values of those two.
  if (!all) filter.Values = ticked;
  return filter;
}

}  // namespace ui
