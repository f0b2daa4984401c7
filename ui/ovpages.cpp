/*
 * Provides a tab strip that lays out only the tabs it can show, and a page control built on it
 * that creates and shows pages on demand. TovTabStrip keeps captions and cached widths, and
 * scrolls its view with two arrow buttons, counting from the first tab in view. Changes only mark
 * its layout dirty and schedule one paint; Layout runs when painting or a query needs the tab
 * rectangles. TovPageControl stacks the strip over a framed area and keeps one page pointer per
 * tab, which may stay null until MakePage builds it. When the strip reports a new current tab,
 * only that page goes into the area's layout.
 */
#include "ui/ovpages.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {
// The strip's least width leaves this much beside the arrows for a tab,
// as a QTabBar does.
constexpr int kLeastTabRoom = 75;
}  // namespace

// Takes focus by Tab only and keeps a fixed height. The arrows start hidden and never take focus;
// they auto-repeat, so holding one keeps scrolling.
TovTabStrip::TovTabStrip(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  left_ = new QToolButton(this);
  right_ = new QToolButton(this);
  for (QToolButton* arrow : {left_, right_}) {
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->hide();
  }
  left_->setArrowType(Qt::LeftArrow);
  right_->setArrowType(Qt::RightArrow);
  // An arrow moves the first tab in view by one.
  connect(left_, &QToolButton::clicked, this, [this] {
    first_ = std::max(first_ - 1, 0);
    Relayout();
  });
  connect(right_, &QToolButton::clicked, this, [this] {
    // Lays out first so that shown_ tells how many tabs are in view; the first moves on only while
    // tabs remain past them.
    Layout();
    if (first_ + static_cast<int>(shown_.size()) < count()) ++first_;
    Relayout();
  });
}

QString TovTabStrip::tabText(int index) const {
  // An index out of range gives an empty string.
  return index >= 0 && index < count() ? captions_[static_cast<size_t>(index)] : QString();
}

void TovTabStrip::setCurrentIndex(int index) {
  // Out-of-range indexes and the current one are ignored, and no signal is emitted for them.
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  MakeVisible(index);
  emit currentChanged(index);
}

void TovTabStrip::addTab(const QString& caption) {
  captions_.push_back(caption);
  // A width of 0 marks the tab as not yet measured; TabWidth fills it in.
  widths_.push_back(0);
  Relayout();
  // The first tab added becomes current, which emits currentChanged(0).
  if (current_ < 0) setCurrentIndex(0);
}

void TovTabStrip::removeTabsFrom(int index) {
  index = std::max(index, 0);
  if (index >= count()) return;
  captions_.resize(static_cast<size_t>(index));
  widths_.resize(static_cast<size_t>(index));
  // Keeps the first tab in view among the remaining ones. With 10 tabs and first_ 7, removing from
  // 5 gives first_ 4, the new last tab.
  first_ = std::min(first_, std::max(index - 1, 0));
  Relayout();
  if (current_ >= index) {
    // Cleared first so that setCurrentIndex does not take index - 1 as already current. Removing
    // from 0 leaves no current tab and emits nothing, since -1 is rejected.
    current_ = -1;
    setCurrentIndex(index - 1);
  }
}

QRect TovTabStrip::tabRect(int index) const {
  // Layout is lazy, so it runs before shown_ is read; a tab out of view gives an empty rect.
  const_cast<TovTabStrip*>(this)->Layout();
  const int shown = index - first_;
  return shown >= 0 && shown < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(shown)] : QRect();
}

void TovTabStrip::InitTabOption(QStyleOptionTab& option, int index) const {
  option.initFrom(this);
  // Hover and focus come only from the lines below, not from the widget's own state.
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.shape = QTabBar::RoundedNorth;
  option.text = tabText(index);
  const int last = count() - 1;
  option.position = last == 0       ? QStyleOptionTab::OnlyOneTab
                    : index == 0    ? QStyleOptionTab::Beginning
                    : index == last ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
  option.selectedPosition = current_ == index - 1   ? QStyleOptionTab::PreviousIsSelected
                            : current_ == index + 1 ? QStyleOptionTab::NextIsSelected
                                                    : QStyleOptionTab::NotAdjacent;
  if (index == current_) {
    option.state |= QStyle::State_Selected;
    if (hasFocus()) option.state |= QStyle::State_HasFocus;
  } else {
    option.state &= ~QStyle::State_Selected;
  }
}

// As a QTabBar measures a tab of text alone.
int TovTabStrip::TabWidth(int index) const {
  int& width = widths_[static_cast<size_t>(index)];
  // A measured width is reused until changeEvent clears the cache.
  if (width > 0) return width;
  QStyleOptionTab option;
  InitTabOption(option, index);
  const QSize text(fontMetrics().size(Qt::TextShowMnemonic, option.text).width() +
                       style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                   fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
  // At least 1, so a measured tab never reads as unmeasured again.
  width = std::max(style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this).width(), 1);
  return width;
}

// The height of a tab without text: the font's line height plus the style's vertical space, as the
// style sizes a tab.
int TovTabStrip::TabHeight() const {
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  const QSize text(style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                   fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this).height();
}

QSize TovTabStrip::sizeHint() const {
  int width = 0;
  // Stops adding once the sum reaches the strip's current width, so a strip with thousands of tabs
  // measures only a few. At a width of 300 with tabs 100 wide, three are summed.
  for (int i = 0; i < count() && width < this->width(); ++i) width += TabWidth(i);
  return {width, TabHeight()};
}

QSize TovTabStrip::minimumSizeHint() const {
  // Room for both arrows and one tab.
  return {2 * right_->sizeHint().width() + kLeastTabRoom, TabHeight()};
}

int TovTabStrip::RoomBesideArrows() const {
  QStyleOption option;
  option.initFrom(this);
  // The left edge of the style's left arrow; while the arrows show, tabs must end before it.
  return style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this).left();
}

void TovTabStrip::Layout() {
  if (!dirty_) return;
  dirty_ = false;
  shown_.clear();
  const int height = this->height();
  // The arrows show once the tabs from the first in view on do not all fit.
  int room = width();
  bool scrolls = first_ > 0;
  // Stops measuring at the first tab that overflows.
  for (int i = first_, x = 0; i < count() && !scrolls; ++i) scrolls = (x += TabWidth(i)) > room;
  if (scrolls) room = RoomBesideArrows();
  int x = 0;
  for (int i = first_; i < count(); ++i) {
    const int width = TabWidth(i);
    // The first tab in view shows, cut, even where it is wider than the room.
    if (x + width > room && !shown_.empty()) break;
    shown_.emplace_back(x, 0, width, height);
    x += width;
  }
  left_->setVisible(scrolls);
  right_->setVisible(scrolls);
  if (scrolls) {
    QStyleOption option;
    option.initFrom(this);
    left_->setGeometry(style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this));
    right_->setGeometry(style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this));
    left_->setEnabled(first_ > 0);
    // Each arrow is enabled only while tabs lie beyond its side.
    right_->setEnabled(first_ + static_cast<int>(shown_.size()) < count());
  }
}

void TovTabStrip::MakeVisible(int index) {
  Layout();
  // An index before the view becomes the first in view; one already in view changes nothing.
  if (index < first_) {
    first_ = index;
  } else if (index >= first_ + static_cast<int>(shown_.size())) {
    // The first tab in view is the lowest that leaves the tab room.
    const int room = RoomBesideArrows();
    // Walks back from the index, adding earlier tabs while they fit. With room 250 and tabs 100
    // wide, index 9 brings in tab 8 but not tab 7, so first_ ends at 8.
    int width = TabWidth(index);
    first_ = index;
    while (first_ > 0 && width + TabWidth(first_ - 1) <= room) width += TabWidth(--first_);
  }
  Relayout();
}

void TovTabStrip::Relayout() {
  // While dirty a paint is pending already: thousands of pages added in a
  // row ask for one.
  if (dirty_) return;
  // Layout itself waits for the paint or the next query.
  dirty_ = true;
  update();
}

void TovTabStrip::paintEvent(QPaintEvent*) {
  Layout();
  QStylePainter painter(this);
  QStyleOptionTabBarBase base;
  base.initFrom(this);
  base.shape = QTabBar::RoundedNorth;
  // The base line along the bottom, as tall as the style's overlap; the selected rect is empty
  // when the current tab is scrolled out of view.
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &base, this);
  base.rect = QRect(0, height() - overlap, width(), overlap);
  for (const QRect& shown : shown_) base.tabBarRect |= shown;
  base.selectedTabRect = tabRect(current_);
  painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
  // The current tab last: it overlaps its neighbours.
  for (int k = 0; k < static_cast<int>(shown_.size()); ++k) {
    const int index = first_ + k;
    if (index == current_) continue;
    QStyleOptionTab option;
    InitTabOption(option, index);
    option.rect = shown_[static_cast<size_t>(k)];
    painter.drawControl(QStyle::CE_TabBarTab, option);
  }
  if (const QRect current = tabRect(current_); !current.isEmpty()) {
    QStyleOptionTab option;
    InitTabOption(option, current_);
    option.rect = current;
    painter.drawControl(QStyle::CE_TabBarTab, option);
  }
}

void TovTabStrip::mousePressEvent(QMouseEvent* event) {
  // Other buttons pass on to the parent. Clicks on the arrows reach the buttons themselves, as
  // child widgets.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  Layout();
  for (int k = 0; k < static_cast<int>(shown_.size()); ++k)
    if (shown_[static_cast<size_t>(k)].contains(event->position().toPoint())) {
      setCurrentIndex(first_ + k);
      return;
    }
}

void TovTabStrip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
    setCurrentIndex(current_ + (event->key() == Qt::Key_Left ? -1 : 1));
  else
    event->ignore();
}

void TovTabStrip::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Wheel up selects the previous tab, wheel down the next.
  if (delta != 0) setCurrentIndex(current_ + (delta > 0 ? -1 : 1));
}

void TovTabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // From the first tab again, scrolled only as far as the current one needs.
  first_ = 0;
  Relayout();
  // Relayout has marked the layout dirty, so MakeVisible lays out afresh from tab 0.
  if (current_ >= 0) MakeVisible(current_);
}

void TovTabStrip::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Cached widths depend on font and style. Zero makes TabWidth measure again, and
    // updateGeometry lets layouts ask for the new hints.
    std::fill(widths_.begin(), widths_.end(), 0);
    Relayout();
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

TovPageControl::TovPageControl(QWidget* parent) : QWidget(parent) {
  // The strip sits above and the framed area below takes all extra height. Focus given to the
  // control goes to the strip. A new current tab shows its page before currentChanged is passed
  // on.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new TovTabStrip(this);
  area_ = new QFrame(this);
  area_->setFrameShape(QFrame::StyledPanel);
  auto* pageLayout = new QVBoxLayout(area_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  layout->addWidget(area_, 1);
  setFocusProxy(tabs_);
  connect(tabs_, &TovTabStrip::currentChanged, this, [this](int index) {
    Show(index);
    emit currentChanged(index);
  });
}

int TovPageControl::count() const { return tabs_->count(); }

QWidget* TovPageControl::widget(int index) const {
  // Also null for a tab whose page MakePage has not built yet.
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

QWidget* TovPageControl::PageParent() const { return area_; }

int TovPageControl::addTab(QWidget* page, const QString& caption) {
  // Stays hidden and out of the layout until Show picks it. It is pushed before the tab is added,
  // because adding the first tab makes it current and Show must then find its page.
  page->hide();
  page->setParent(area_);
  pages_.push_back(page);
  tabs_->addTab(caption);
  return count() - 1;
}

int TovPageControl::addTab(const QString& caption) {
  // Null until Show first shows this tab and MakePage builds its page; without MakePage the tab
  // shows no page.
  pages_.push_back(nullptr);
  tabs_->addTab(caption);
  return count() - 1;
}

// Only the page shown is in the area's layout: a layout (or a stacked
// widget) holding every page would go through them all at each addition.
void TovPageControl::Show(int index) {
  QWidget* page = widget(index);
  if (!page && index >= 0 && index < static_cast<int>(pages_.size()) && MakePage) {
    page = MakePage(index);
    if (page->parentWidget() != area_) page->setParent(area_);
    pages_[static_cast<size_t>(index)] = page;
  }
  if (page == shown_) return;
  // Focus follows to the new page only when it was inside the page being hidden.
  QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = shown_ && focused && shown_->isAncestorOf(focused);
  if (shown_) {
    area_->layout()->removeWidget(shown_);
    shown_->hide();
  }
  shown_ = page;
  // Show(-1) leaves the area empty.
  if (!page) return;
  area_->layout()->addWidget(page);
  page->show();
  if (hadFocus) page->setFocus();
}

// Deletes every page, in the order the pages were added.
TovPageControl::~TovPageControl() { removePagesFrom(0); }

void TovPageControl::removePagesFrom(int index) {
  index = std::max(index, 0);
  if (index >= static_cast<int>(pages_.size())) return;
  // The current page first, so that no page after it shows on the way.
  if (currentIndex() >= index) setCurrentIndex(index - 1);
  tabs_->removeTabsFrom(index);
  const std::vector<QWidget*> removed(pages_.begin() + index, pages_.end());
  pages_.resize(static_cast<size_t>(index));
  // A removed page that is still shown is hidden and leaves the layout before it is deleted.
  if (std::find(removed.begin(), removed.end(), shown_) != removed.end()) Show(-1);
  // In the order they were added: each is then found near the front of
  // the area's children.
  for (QWidget* page : removed) delete page;
}

#include "moc_ovpages.cpp"
