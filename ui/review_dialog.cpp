/*
 * Fills the table once, in the constructor; afterwards the check states in column 0 are what the
 * user can change. The two tick buttons go through tickAll, which writes that column, and ticks
 * reads it back. Nothing is applied here: accepting or cancelling only ends the dialog with a
 * result, and the ticks can still be read afterwards, since the table belongs to the dialog.
 */
#include "ui/review_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>


namespace vkc {

ReviewDialog::ReviewDialog(const ReviewTable& table, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("reviewDialog"));
  setWindowTitle(table.title);
  auto* layout = new QVBoxLayout(this);
  for (const QString& note : table.notes) {
    auto* label = new QLabel(note, this);
    // Notes quote file names, which must not format the dialog.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
  }

  QStringList headers = table.columns;
  // The tick column goes in front and the marks column at the end, so three data columns make five
  // headers: ticks in 0, cells in 1 to 3, marks in 4.
  headers.prepend(QString());
  headers.append(QStringLiteral("Marks"));
  rows_ = new QTableWidget(static_cast<int>(table.rows.size()), static_cast<int>(headers.size()), this);
  rows_->setObjectName(QStringLiteral("reviewRows"));
  rows_->setHorizontalHeaderLabels(headers);
  rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_->setSelectionMode(QAbstractItemView::NoSelection);
  rows_->verticalHeader()->hide();
  for (int r = 0; r < rows_->rowCount(); ++r) {
    const ReviewTableRow& row = table.rows[static_cast<std::size_t>(r)];
    auto* tick = new QTableWidgetItem;
    // Without the editable and selectable flags a click can change the tick and nothing else.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
    rows_->setItem(r, 0, tick);
    for (int c = 0; c < row.cells.size(); ++c) rows_->setItem(r, c + 1, new QTableWidgetItem(row.cells[c]));
    auto* marks = new QTableWidgetItem(row.marks.join(QStringLiteral("; ")));
    if (!row.marks.isEmpty()) marks->setBackground(QColor(255, 236, 160));
    rows_->setItem(r, static_cast<int>(headers.size()) - 1, marks);
  }
  rows_->resizeColumnsToContents();
  rows_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(rows_, 1);

  auto* buttons = new QDialogButtonBox(this);
  // ResetRole triggers neither accepted nor rejected, so these two buttons change the ticks and
  // leave the dialog open.
  QPushButton* all = buttons->addButton(QStringLiteral("Tick all"), QDialogButtonBox::ResetRole);
  QPushButton* none = buttons->addButton(QStringLiteral("Untick all"), QDialogButtonBox::ResetRole);
  QPushButton* accept = buttons->addButton(table.acceptText, QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // Enter must not carry out what the user has not looked at: Cancel is the safe answer.
  for (QPushButton* button : {all, none, accept}) button->setAutoDefault(false);
  cancel->setDefault(true);
  connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(1100, 520);
}

void ReviewDialog::tickAll(bool ticked) {
  for (int r = 0; r < rows_->rowCount(); ++r) rows_->item(r, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Entry r of the result belongs to row r of the table given to the constructor, as sorting is not
// turned on. item(r, 0) needs no null check because the constructor puts a tick in each row.
std::vector<bool> ReviewDialog::ticks() const {
  std::vector<bool> result;
  for (int r = 0; r < rows_->rowCount(); ++r) result.push_back(rows_->item(r, 0)->checkState() == Qt::Checked);
  return result;
}

}  // namespace vkc
