// ovpages: TovPageControl, a page control for windows that add pages by
// the thousand (the SQL window's result pages). Its tab strip keeps the
// captions as a list and measures only the tabs in view, so adding a page
// costs the same with 2 pages or 2,000 (a QTabBar lays out all its tabs at
// each insertion).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QStyleOptionTab;
class QToolButton;

// The captions in a row, the current one raised; when they do not fit, two
// arrow buttons at the right scroll them.
class TovTabStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TovTabStrip(QWidget* parent = nullptr);

  int count() const { return static_cast<int>(captions_.size()); }
  QString tabText(int index) const;
  int currentIndex() const { return current_; }
  // Makes the tab current and scrolls it into view.
  void setCurrentIndex(int index);
  void addTab(const QString& caption);
  // Drops the tabs from `index` on.
  void removeTabsFrom(int index);
  // The tab's place on the strip; empty while it is scrolled out of view.
  QRect tabRect(int index) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void InitTabOption(QStyleOptionTab& option, int index) const;
  int TabWidth(int index) const;
  int TabHeight() const;
  // The places of the tabs in view from the first shown one, and the
  // arrows' state; done again only after a change.
  void Layout();
  // The strip's width left for tabs while the arrows show.
  int RoomBesideArrows() const;
  void MakeVisible(int index);
  void Relayout();

  std::vector<QString> captions_;
  // Measured widths; 0 until a tab is first in view.
  mutable std::vector<int> widths_;
  int current_ = -1;
  int first_ = 0;
  bool dirty_ = true;
  // The places of tabs first_, first_ + 1, ...
  std::vector<QRect> shown_;
  QToolButton* left_;
  QToolButton* right_;
};

// The strip over its pages, of which only the current one is shown.
class TovPageControl : public QWidget {
  Q_OBJECT

 public:
  explicit TovPageControl(QWidget* parent = nullptr);
  ~TovPageControl() override;

  int count() const;
  // The page; null for one added without a page and not yet shown.
  QWidget* widget(int index) const;
  QString tabText(int index) const { return tabs_->tabText(index); }
  int currentIndex() const { return tabs_->currentIndex(); }
  void setCurrentIndex(int index) { tabs_->setCurrentIndex(index); }
  TovTabStrip* tabBar() const { return tabs_; }
  // The parent to make pages in: adding them then moves nothing.
  QWidget* PageParent() const;
  // Appends the page, which the control takes; its index.
  int addTab(QWidget* page, const QString& caption);
  // Appends a tab whose page MakePage makes when it is first shown: a
  // window with thousands of pages pays only for those looked at.
  int addTab(const QString& caption);
  // Makes the page of tab `index`; the control takes it.
  std::function<QWidget*(int index)> MakePage;
  // Removes and frees the pages from `index` on.
  void removePagesFrom(int index);

 signals:
  void currentChanged(int index);

 private:
  // Shows the page (none for -1) in place of the one shown.
  void Show(int index);

  TovTabStrip* tabs_;
  QFrame* area_;
  std::vector<QWidget*> pages_;
  QWidget* shown_ = nullptr;
};
