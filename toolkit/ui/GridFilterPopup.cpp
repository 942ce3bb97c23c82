#include "toolkit/ui/GridFilterPopup.h"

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

TGridFilterPopup::TGridFilterPopup(const QStringList& values, const TColumnFilter& filter, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
  setObjectName("FilterPopup");
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  text_ = new QLineEdit(this);
  text_->setObjectName("FilterText");
  text_->setPlaceholderText(QString::fromUtf8(texts::kSearch));
  text_->setClearButtonEnabled(true);
  text_->setText(filter.Text);
  list_ = new QListWidget(this);
  list_->setObjectName("FilterValues");
  for (const QString& value : values) {
    auto* item = new QListWidgetItem(value.isEmpty() ? QString::fromUtf8(texts::kBlankValue) : value, list_);
    item->setData(kValueRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(!filter.Values || filter.Values->contains(value) ? Qt::Checked : Qt::Unchecked);
  }
  auto* ok = new QPushButton(QString::fromUtf8(texts::kFilterOk), this);
  ok->setObjectName("FilterOk");
  auto* clear = new QPushButton(QString::fromUtf8(texts::kFilterClear), this);
  clear->setObjectName("FilterClear");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(clear);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(text_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  connect(text_, &QLineEdit::textChanged, this, &TGridFilterPopup::Narrow);
  connect(ok, &QPushButton::clicked, this, [this] {
    emit Applied(Filter());
    close();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    emit Applied(TColumnFilter());
    close();
  });
  Narrow(text_->text());
}

void TGridFilterPopup::Narrow(const QString& text) {
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    item->setHidden(!text.isEmpty() && !item->data(kValueRole).toString().contains(text, Qt::CaseInsensitive));
  }
}

TColumnFilter TGridFilterPopup::Filter() const {
  TColumnFilter filter;
  filter.Text = text_->text();
  QSet<QString> ticked;
  bool all = true;
  for (int i = 0; i < list_->count(); ++i) {
    const QListWidgetItem* item = list_->item(i);
    if (item->checkState() == Qt::Checked)
      ticked.insert(item->data(kValueRole).toString());
    else
      all = false;
  }
  if (!all) filter.Values = ticked;
  return filter;
}

}  // namespace ui
