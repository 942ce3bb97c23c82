#include "toolkit/ui/GridColumnList.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "toolkit/ui/DataGrid.h"

namespace ui {
namespace {

constexpr int kColumnRole = Qt::UserRole + 1;

}  // namespace

TGridColumnList::TGridColumnList(TDataGrid* grid, QWidget* parent) : QFrame(parent, Qt::Popup), grid_(grid) {
  setObjectName("QuickColumnList");
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  list_ = new QListWidget(this);
  list_->setObjectName("Columns");
  for (const int column : grid->VisualColumnOrder()) {
    const TGridColumn& info = grid->Column(column);
    QString text = info.Caption();
    if (info.BandIndex() >= 0 && info.BandIndex() < grid->BandCount())
      text = grid->Band(info.BandIndex()).Caption() + " - " + text;
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kColumnRole, column);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(info.Visible() ? Qt::Checked : Qt::Unchecked);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemChanged, this, &TGridColumnList::Toggled);
}

void TGridColumnList::Toggled(QListWidgetItem* item) {
  const int column = item->data(kColumnRole).toInt();
  if (column >= 0 && column < grid_->ColumnCount())
    grid_->Column(column).SetVisible(item->checkState() == Qt::Checked);
}

}  // namespace ui
