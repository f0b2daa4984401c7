/*
 * Tree-widget based views. TovListView is a flat list with columns. A header click steps a signed
 * sort state (column number, with the sign for direction) and reorders the top-level items by that
 * column's texts while keeping the current and selected items. Its list style hides the header and
 * every column after the caption. TovTreeView shows one column of TovTreeNode items and takes
 * further columns from an external header control. drawRow paints each node's sub items into that
 * header's sections, and the viewport repaints whenever those sections change.
 */
#include "ui/ovcomctrls.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ui/core/ovcomctrlscore.h"

namespace {
// Room before a node's text and around a column text.
constexpr int kTextIndent = 2;
constexpr int kColumnMargin = 5;

// Draws the columns after the caption unselected unless the list selects
// by rows.
class TCaptionSelectionDelegate : public QStyledItemDelegate {
 public:
  explicit TCaptionSelectionDelegate(TovListView& list) : QStyledItemDelegate(&list), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shown(option);
    // Clearing State_Selected for every column after the first makes only the caption show as
    // selected.
    if (!list_.RowSelect() && index.column() > 0) shown.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, shown, index);
  }

 private:
  const TovListView& list_;
};

}  // namespace

// ---- TovListView ----

TovListView::TovListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setItemDelegate(new TCaptionSelectionDelegate(*this));
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &TovListView::ColumnClick);
  // Columns set by a later fill follow the style too.
  connect(header(), &QHeaderView::sectionCountChanged, this, [this] {
    // Reapplying the style after a change in column count hides columns added since.
    if (listStyle_) SetListStyle(true);
  });
}

void TovListView::SetRowSelect(bool row) {
  rowSelect_ = row;
  viewport()->update();
}

void TovListView::ColumnClick(int column) {
  // NextSortState gives the new state. Its absolute value is the 1-based column, and a negative
  // value passes the reverse flag to ListSortOrder: -2 sorts the second column reversed.
  sortState_ = NextSortState(sortState_, column);
  CustomSort();
}

void TovListView::CustomSort() {
  const int column = std::abs(sortState_);
  // State 0 means unsorted, and a column past columnCount is ignored.
  if (column == 0 || columnCount() < column) return;
  // A right-aligned header marks the column as numeric for ListSortOrder.
  const bool numeric = headerItem()->textAlignment(column - 1) & Qt::AlignRight;
  std::vector<QString> texts;
  texts.reserve(static_cast<size_t>(topLevelItemCount()));
  for (int i = 0; i < topLevelItemCount(); ++i) texts.push_back(topLevelItem(i)->text(column - 1));
  const std::vector<size_t> order = ListSortOrder(texts, numeric, sortState_ < 0);
  // A fill in the catalogue's order moves nothing.
  if (std::ranges::is_sorted(order)) return;
  QTreeWidgetItem* current = currentItem();
  // Current and selected items are saved because takeChildren removes them from the view.
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // Blocks the widget's signals during removal and reinsertion, so the interim selection and
  // current-item changes emit nothing.
  const QSignalBlocker blocker(this);
  const QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
  QList<QTreeWidgetItem*> sorted;
  sorted.reserve(items.size());
  for (const size_t i : order) sorted.append(items[static_cast<qsizetype>(i)]);
  addTopLevelItems(sorted);
  // NoUpdate restores the current item without touching the selection, which the next line
  // restores.
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
}

void TovListView::CopyToClipboard() {
  if (Editing()) return;
  QStringList captions;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) captions << topLevelItem(i)->text(0);
  if (!captions.isEmpty()) QApplication::clipboard()->setText(captions.join(QStringLiteral("\r\n")));
}

void TovListView::SelectAll() {
  // Ignored while an item is being edited or when the selection mode cannot hold several items.
  if (Editing() || (selectionMode() != MultiSelection && selectionMode() != ExtendedSelection)) return;
  // Updates are suspended so the view repaints once after every item is selected.
  setUpdatesEnabled(false);
  selectAll();
  setUpdatesEnabled(true);
}

void TovListView::SetDragData(std::function<QByteArray()> data, const std::string& format) {
  dragData_ = std::move(data);
  dragFormat_ = QString::fromStdString(format);
}

QMimeData* TovListView::DragMimeData() const {
  QMimeData* data = model()->mimeData(selectedIndexes());
  // The model's standard data, plus the provider's bytes under the given format when a provider
  // was set.
  if (data && dragData_) data->setData(dragFormat_, dragData_());
  return data;
}

void TovListView::startDrag(Qt::DropActions actions) {
  QMimeData* data = DragMimeData();
  if (!data) return;
  // The QDrag is parented to the view; exec runs the drag with the view's default drop action.
  auto* drag = new QDrag(this);  // no picture under the pointer
  drag->setMimeData(data);
  drag->exec(actions, defaultDropAction());
}

// ---- TovTreeNode ----

void TovTreeNode::SetSubItem(int index, const QString& text) {
  // An index outside the current sub items is ignored; AddSubItem is the way to grow the list.
  if (index < 0 || index >= subItems_.size()) return;
  subItems_[index] = text;
  Repaint();
}

void TovTreeNode::AddSubItem(const QString& text) {
  subItems_.append(text);
  Repaint();
}

void TovTreeNode::ClearSubItems() {
  subItems_.clear();
  Repaint();
}

void TovTreeNode::Repaint() {
  // A node that is not yet in a tree repaints nothing.
  if (treeWidget()) treeWidget()->viewport()->update();
}

// ---- TovTreeView ----

TovTreeView::TovTreeView(QWidget* parent) : QTreeWidget(parent) {
  // The tree's own header is hidden; the columns for sub items come from SetHeaderControl.
  setHeaderHidden(true);
  setColumnCount(1);
}

void TovTreeView::SetHeaderControl(QHeaderView* header) {
  if (header == header_) return;
  // Drops every connection from the old header to this view before following the new one.
  if (header_) header_->disconnect(this);
  header_ = header;
  if (header_) {
    // Changes in section size, position or order move the sub item columns, so the viewport
    // repaints.
    auto repaint = [this] { viewport()->update(); };
    connect(header_, &QHeaderView::sectionResized, this, repaint);
    connect(header_, &QHeaderView::geometriesChanged, this, repaint);
    connect(header_, &QHeaderView::sectionMoved, this, repaint);
  }
  viewport()->update();
}

void TovTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Qt's drawing comes first; for a TovTreeNode, the area from its text to the viewport's right
  // edge is then painted over.
  QTreeWidget::drawRow(painter, option, index);
  auto* node = dynamic_cast<TovTreeNode*>(itemFromIndex(index));
  if (!node) return;
  painter->save();
  QRect textRect = visualRect(index);
  // When the node has an icon, the text area starts after the icon and the indent.
  if (!node->icon(0).isNull()) textRect.setLeft(textRect.left() + iconSize().width() + kTextIndent);
  const QRect row(textRect.left(), option.rect.top(), viewport()->width() - textRect.left(), option.rect.height());
  const bool selected = selectionModel()->isSelected(index);
  painter->fillRect(row, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
  // The node's text ends kTextEndGap before the end of the header's first section, or of the
  // viewport when there is no header.
  const int textEnd = (header_ ? header_->sectionSize(0) : viewport()->width()) - kTextEndGap;
  textRect.setRight(std::min(textRect.right(), textEnd));
  textRect.setTop(option.rect.top());
  textRect.setHeight(option.rect.height());
  if (hasFocus() && selected && selectionBehavior() != SelectRows) {
    QStyleOptionFocusRect focus;
    focus.rect = textRect;
    focus.palette = option.palette;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
  }
  // A node's own text colour holds until it is selected; the column texts
  // keep the tree's.
  const QColor textColour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QVariant nodeColour = node->data(0, Qt::ForegroundRole);
  painter->setPen(!selected && nodeColour.canConvert<QBrush>() ? nodeColour.value<QBrush>().color() : textColour);
  const QRect nameRect = textRect.adjusted(kTextIndent, 0, 0, 0);
  const QString name = option.fontMetrics.elidedText(node->text(0), Qt::ElideRight, nameRect.width());
  painter->drawText(nameRect, Qt::AlignVCenter | Qt::TextSingleLine, name);
  painter->setPen(textColour);
  if (header_) {
    // Header section i shows sub item i - 1: with a 4-section header and 5 sub items, sections 1
    // to 3 show sub items 0 to 2.
    const int shown = std::min(header_->count() - 1, node->SubItemCount());
    for (int i = 1; i <= shown; ++i) {
      const int left = header_->sectionViewportPosition(i);
      const QRect cell(left, option.rect.top(), header_->sectionSize(i), option.rect.height());
      bool defaultDraw = true;
      if (OnCustomDrawSubItem)
        OnCustomDrawSubItem(const_cast<TovTreeView&>(*this), *node, i - 1, option.state, cell, defaultDraw, *painter);
      if (!defaultDraw) continue;
      const QRect inner = cell.adjusted(kColumnMargin, 0, -kColumnMargin, 0);
      // Horizontal alignment comes from the header's data for the section; a section with no
      // alignment set draws left-aligned.
      const Qt::Alignment align =
          Qt::Alignment(header_->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
          Qt::AlignHorizontal_Mask;
      const QString text = option.fontMetrics.elidedText(node->SubItem(i - 1), Qt::ElideRight, inner.width());
      painter->drawText(inner, (align ? align : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
  }
  painter->restore();
}

void TovTreeView::mousePressEvent(QMouseEvent* e) {
  // Anywhere on a row selects its node, also right of its text.
  const QModelIndex index = indexAt(QPoint(columnViewportPosition(0), e->position().toPoint().y()));
  if (QTreeWidgetItem* item = itemFromIndex(index)) setCurrentItem(item);
  QTreeWidget::mousePressEvent(e);
}

void TovTreeView::scrollContentsBy(int dx, int dy) {
  QTreeWidget::scrollContentsBy(dx, dy);
  // Lets a listener follow each scroll after it has happened.
  if (OnScroll) OnScroll(*this);
}

void TovListView::SetListStyle(bool list) {
  listStyle_ = list;
  header()->setVisible(!list);
  // Column 0, the caption, stays visible in either style.
  for (int column = 1; column < columnCount(); ++column) setColumnHidden(column, list);
}

#include "moc_ovcomctrls.cpp"
