#include "resultsmodel.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <tuple>

namespace stylora {

namespace {

int ImageOf(uint8_t kind) {
  return kind == vkWarning ? TResultsModel::kImageWarning
         : kind == vkError ? TResultsModel::kImageError
                           : TResultsModel::kImageInformation;
}

QIcon ImageIcon(int image) {
  const QStyle* style = QApplication::style();
  switch (image) {
    case TResultsModel::kImageWarning:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TResultsModel::kImageError:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
      return style->standardIcon(QStyle::SP_MessageBoxInformation);
  }
}

// A selector written over several lines is shown on one.
QString OneLineSelector(const std::string& selector) {
  QString s = QString::fromStdString(selector);
  static const QRegularExpression kBreaks(QStringLiteral("[\r\n\t]+"));
  if (s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\t'))) {
    s.replace(kBreaks, QStringLiteral(" "));
  }
  return s;
}

}  // namespace

TResultsModel::TResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TResultsModel::SetResults(std::shared_ptr<const TCSSVldtnRslts> results, std::string text) {
  beginResetModel();
  records_ = std::move(results);
  text_ = std::move(text);
  lines_ = std::make_unique<LineIndex>(text_);
  rows_.clear();
  errors_ = warnings_ = 0;
  if (!records_) records_ = std::make_shared<const TCSSVldtnRslts>();
  for (auto r = records_->rbegin(); r != records_->rend(); ++r) {
    for (const TVldtnMsg& m : r->Messages) {
      rows_.push_back(Row{&*r, &m, static_cast<int>(rows_.size())});
      errors_ += m.Kind == vkError ? 1 : 0;
      warnings_ += m.Kind == vkWarning ? 1 : 0;
    }
  }
  endResetModel();
}

void TResultsModel::Clear() { SetResults(nullptr, {}); }

int TResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

LineIndex::Place TResultsModel::PlaceOf(const Row& row) const { return lines_->At(row.message->Pos); }

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  const TVldtnMsg& m = *row.message;
  const bool placed = m.Pos > 0;
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case SelectorColumn:
        return QStringLiteral("  ") + OneLineSelector(row.record->Selector);
      case MessageColumn:
        return QString::fromStdString(m.Text).trimmed();
      case LineColumn: {
        if (!placed) return QString();
        const LineIndex::Place p = PlaceOf(row);
        return QStringLiteral("%1:%2").arg(p.line).arg(p.column);
      }
    }
    return {};
  }
  if (index.column() != SelectorColumn) return {};
  if (role == Qt::DecorationRole) return ImageIcon(ImageOf(m.Kind));
  if (role == kImageRole) return ImageOf(m.Kind);
  if (role == kPlaceRole && placed) {
    const LineIndex::Place p = PlaceOf(row);
    return QStringLiteral("%1;%2").arg(p.line).arg(p.column);
  }
  return {};
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case SelectorColumn:
      return tr("Selector");
    case MessageColumn:
      return tr("Message");
    case LineColumn:
      return tr("Line");
  }
  return {};
}

void TResultsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> old_rows;
  for (const QModelIndex& i : before) old_rows.push_back(rows_[static_cast<size_t>(i.row())].order);

  // Sort keys made once, not per comparison.
  std::vector<std::tuple<int, int, QString>> keys(rows_.size());
  for (const Row& row : rows_) {
    auto& key = keys[static_cast<size_t>(row.order)];
    if (column == LineColumn) {
      if (row.message->Pos > 0) {
        const LineIndex::Place p = PlaceOf(row);
        key = {p.line, p.column, QString()};
      } else {
        key = {0, 0, QString()};
      }
    } else {
      const TVldtnMsg& m = *row.message;
      key = {
          0, 0,
          column == SelectorColumn ? OneLineSelector(row.record->Selector) : QString::fromStdString(m.Text).trimmed()};
    }
  }
  const auto less = [&](const Row& a, const Row& b) {
    return keys[static_cast<size_t>(a.order)] < keys[static_cast<size_t>(b.order)];
  };
  if (order == Qt::AscendingOrder) {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  } else {
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) { return less(b, a); });
  }

  std::vector<int> position(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) position[static_cast<size_t>(rows_[i].order)] = static_cast<int>(i);
  QModelIndexList after;
  for (qsizetype k = 0; k < before.size(); ++k) {
    after << index(position[static_cast<size_t>(old_rows[static_cast<size_t>(k)])], before[k].column());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace stylora
