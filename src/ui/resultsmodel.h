// The results list's rows over the records of the last check: one row per
// message, in the order the list shows them (records from the last to the
// first, each record's messages in order). Nothing is built per row until the
// view asks for it, so a check with a hundred thousand messages fills the list
// at once.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <memory>
#include <string>
#include <vector>

#include "checker/validcss.h"
#include "text/lines.h"

namespace stylora {

class TResultsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { SelectorColumn, MessageColumn, LineColumn, kColumnCount };
  // On the selector column: the row's image, 0 information, 1 warning,
  // 2 error; and its place as "line;column" (1-based, columns in
  // characters), none for a message without one.
  static constexpr int kImageRole = Qt::UserRole;
  static constexpr int kPlaceRole = Qt::UserRole + 1;
  enum Image { kImageInformation = 0, kImageWarning = 1, kImageError = 2 };

  explicit TResultsModel(QObject* parent = nullptr);

  // Shows `results`, whose positions are bytes of `text` (UTF-8). The
  // records are shared with whoever keeps them, and kept here for as long as
  // the list shows them.
  void SetResults(std::shared_ptr<const TCSSVldtnRslts> results, std::string text);
  void Clear();
  int Errors() const { return errors_; }
  int Warnings() const { return warnings_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Stable: rows that compare equal keep the list's order. The place sorts
  // by line, then column; rows without a place come first.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  struct Row {
    const TCSSVldtnRslt* record;
    const TVldtnMsg* message;
    int order;  // in the list's own order
  };
  LineIndex::Place PlaceOf(const Row& row) const;

  std::shared_ptr<const TCSSVldtnRslts> records_;
  std::string text_;
  std::unique_ptr<LineIndex> lines_;
  std::vector<Row> rows_;
  int errors_ = 0;
  int warnings_ = 0;
};

}  // namespace stylora
