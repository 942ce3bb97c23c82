#include "toolkit/ui/GridColumnList.h"

#include <QHash>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

#include "toolkit/ui/DataGrid.h"

namespace ui {
namespace {

constexpr int kColumnRole = Qt::UserRole + 1;

// Each column's entry, told apart from every other: its list caption; its band's caption
// after it where a column of another band has the same caption; its field where two columns
// of one band would still read alike; a number where even the field is the same.
QStringList EntryTexts(const TDataGrid& grid, const std::vector<int>& columns) {
  QHash<QString, QSet<int>> bandsOfCaption;
  for (const int column : columns)
    bandsOfCaption[grid.Column(column).ListCaption()].insert(grid.Column(column).BandIndex());
  QStringList texts;
  for (const int column : columns) {
    const TGridColumn& info = grid.Column(column);
    QString text = info.ListCaption();
    const int band = info.BandIndex();
    if (bandsOfCaption[text].size() > 1 && band >= 0 && band < grid.BandCount())
      text += QString::fromUtf8(" — ") + grid.Band(band).Caption();
    texts << text;
  }
  const QStringList alike = texts;
  for (int i = 0; i < texts.size(); ++i)
    if (alike.count(alike[i]) > 1)
      texts[i] += " (" +
                  QString::fromStdString(grid.Column(columns[static_cast<size_t>(i)]).FieldName()) +
                  ")";
  // One field shown twice under one caption: numbered.
  for (int i = 0; i < texts.size(); ++i)
    for (int j = i + 1, next = 2; j < texts.size(); ++j)
      if (texts[j] == texts[i]) texts[j] += " " + QString::number(next++);
  return texts;
}

}  // namespace

TGridColumnList::TGridColumnList(TDataGrid* grid, QWidget* parent)
    : QFrame(parent, Qt::Popup), grid_(grid) {
  setObjectName("QuickColumnList");
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  list_ = new QListWidget(this);
  list_->setObjectName("Columns");
  const std::vector<int> columns = grid->VisualColumnOrder();
  const QStringList texts = EntryTexts(*grid, columns);
  for (size_t i = 0; i < columns.size(); ++i) {
    auto* item = new QListWidgetItem(texts[static_cast<int>(i)], list_);
    item->setData(kColumnRole, columns[i]);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(grid->Column(columns[i]).Visible() ? Qt::Checked : Qt::Unchecked);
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
