/*
 * Tests TovPageControl on a 400-pixel-wide control. One test adds hundreds of pages so the tabs
 * overflow: it checks which tabs are in view, that the two arrow buttons scroll without changing
 * the page, that clicks and arrow keys change the shown page, and that removePagesFrom deletes
 * pages. The other adds tabs without widgets and checks that MakePage builds each page once, when
 * its tab is first shown. QPointer lists record the page widgets so the tests can see when each
 * one is deleted.
 */
#include "ui/ovpages.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Far more tabs than fit, so most lie out of view and the arrows appear.
constexpr int kPages = 300;

// Counts from 1, so index 0 reads as the first caption.
QString Caption(int index) { return QString("結果%1").arg(index + 1); }

// The strip's arrow buttons, left first.
std::vector<QToolButton*> Arrows(const TovTabStrip& strip) {
  std::vector<QToolButton*> arrows;
  for (QToolButton* button : strip.findChildren<QToolButton*>()) arrows.push_back(button);
  return arrows;
}

void ClickTab(TovTabStrip& strip, int index) {
  // Tabs out of view have empty rectangles, so this only hits visible tabs.
  QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(index).center());
}

}  // namespace

// Many pages on a narrow control: the tabs in view from the left, arrows
// that scroll, clicks and keys that change the page shown, and the pages
// after a point removed and freed.
TEST(PageControl, ManyPagesScrollSwitchAndGo) {
  TovPageControl pages;
  // Each pointer becomes null when its page is deleted.
  std::vector<QPointer<QWidget>> made;
  for (int i = 0; i < kPages; ++i) {
    made.emplace_back(new QLabel(Caption(i)));
    EXPECT_EQ(pages.addTab(made.back(), Caption(i)), i);
  }
  pages.resize(400, 300);
  pages.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  TovTabStrip& strip = *pages.tabBar();
  ASSERT_EQ(pages.count(), kPages);
  EXPECT_EQ(pages.currentIndex(), 0);
  EXPECT_EQ(pages.tabText(kPages - 1), Caption(kPages - 1));
  EXPECT_FALSE(strip.tabRect(0).isEmpty());
  EXPECT_TRUE(strip.tabRect(kPages - 1).isEmpty()) << "far out of view";
  EXPECT_LT(strip.tabRect(1).left(), strip.width());
  // Tabs sit edge to edge, with no gap.
  EXPECT_EQ(strip.tabRect(1).left(), strip.tabRect(0).right() + 1);

  const std::vector<QToolButton*> arrows = Arrows(strip);
  ASSERT_EQ(arrows.size(), 2u);
  // The two arrows are told apart by their arrow type, not by the order findChildren returns.
  QToolButton* left = arrows[0]->arrowType() == Qt::LeftArrow ? arrows[0] : arrows[1];
  QToolButton* right = left == arrows[0] ? arrows[1] : arrows[0];
  ASSERT_TRUE(left->isVisible());
  // Scrolled fully left, so only the right arrow works.
  EXPECT_FALSE(left->isEnabled());
  EXPECT_TRUE(right->isEnabled());
  EXPECT_GE(left->geometry().left(), strip.tabRect(0).right()) << "the arrows sit right of the tabs";
  QTest::mouseClick(right, Qt::LeftButton);
  // One click scrolls exactly one tab: tab 1 now starts at x = 0.
  EXPECT_TRUE(strip.tabRect(0).isEmpty()) << "scrolled one tab";
  EXPECT_FALSE(strip.tabRect(1).isEmpty());
  EXPECT_EQ(strip.tabRect(1).left(), 0);
  EXPECT_EQ(pages.currentIndex(), 0) << "scrolling leaves the page shown";
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_FALSE(strip.tabRect(0).isEmpty());

  ClickTab(strip, 2);
  EXPECT_EQ(pages.currentIndex(), 2);
  EXPECT_TRUE(made[2]->isVisible());
  EXPECT_FALSE(made[0]->isVisible());
  QTest::keyClick(&strip, Qt::Key_Right);
  EXPECT_EQ(pages.currentIndex(), 3);
  QTest::keyClick(&strip, Qt::Key_Left);
  EXPECT_EQ(pages.currentIndex(), 2);

  // The last page made current comes into view at the strip's right end.
  pages.setCurrentIndex(kPages - 1);
  const QRect last = strip.tabRect(kPages - 1);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_LE(last.right(), left->geometry().left());
  EXPECT_TRUE(made[kPages - 1]->isVisible());
  // The last tab is in view, so there is nothing left to scroll right.
  EXPECT_FALSE(right->isEnabled());
  int shown = 0;
  for (const QPointer<QWidget>& page : made) shown += page->isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 1) << "one page shown at a time";
  for (int i : {0, 2, kPages - 1}) EXPECT_EQ(pages.widget(i), made[static_cast<size_t>(i)]);
  EXPECT_EQ(pages.widget(kPages), nullptr);

  pages.removePagesFrom(1);
  EXPECT_EQ(pages.count(), 1);
  EXPECT_EQ(pages.currentIndex(), 0);
  EXPECT_TRUE(made[0]->isVisible());
  // All 299 removed pages were deleted.
  for (int i = 1; i < kPages; ++i) ASSERT_TRUE(made[static_cast<size_t>(i)].isNull()) << i;
  EXPECT_FALSE(strip.tabRect(0).isEmpty());
  pages.removePagesFrom(0);
  EXPECT_EQ(pages.count(), 0);
  EXPECT_TRUE(made[0].isNull());
  QApplication::processEvents();
  // Lets the strip lay out again before the arrows are checked.
  EXPECT_FALSE(left->isVisible()) << "one tab fits";
}

// Tabs added without their pages: a page is made when its tab is first
// clicked or stepped to, once, and is then kept; one never shown is never
// made, and the made ones go with their tabs.
TEST(PageControl, PagesAddedWithoutWidgetsAreMadeWhenFirstShown) {
  constexpr int kLazyPages = 4;
  TovPageControl pages;
  std::vector<int> asked;
  std::vector<QPointer<QWidget>> made(kLazyPages);
  // Called with the tab index; the page must be parented to PageParent.
  pages.MakePage = [&](int index) -> QWidget* {
    asked.push_back(index);
    made[static_cast<size_t>(index)] = new QLabel(Caption(index), pages.PageParent());
    return made[static_cast<size_t>(index)];
  };
  auto* first = new QLabel(Caption(0));
  pages.addTab(first, Caption(0));
  // Adds a tab with a caption and no widget.
  for (int i = 1; i < kLazyPages; ++i) EXPECT_EQ(pages.addTab(Caption(i)), i);
  pages.resize(400, 300);
  pages.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  TovTabStrip& strip = *pages.tabBar();
  EXPECT_TRUE(asked.empty()) << "none made before it shows";
  for (int i = 1; i < kLazyPages; ++i) EXPECT_EQ(pages.widget(i), nullptr) << i;
  EXPECT_EQ(pages.tabText(kLazyPages - 1), Caption(kLazyPages - 1));

  ClickTab(strip, 2);
  EXPECT_EQ(pages.currentIndex(), 2);
  ASSERT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(pages.widget(2), made[2]);
  EXPECT_TRUE(made[2]->isVisible());
  EXPECT_EQ(made[2]->parentWidget(), pages.PageParent());
  EXPECT_FALSE(first->isVisible());
  // Stepping to tab 1 also builds its page.
  QTest::keyClick(&strip, Qt::Key_Left);
  EXPECT_TRUE(made[1]->isVisible());
  ClickTab(strip, 2);
  // Returning to tab 2 reuses the page built before.
  EXPECT_EQ(asked, (std::vector<int>{2, 1})) << "a page is made once";
  EXPECT_FALSE(made[1]->isVisible());
  EXPECT_EQ(pages.widget(3), nullptr) << "never shown";

  pages.removePagesFrom(1);
  EXPECT_EQ(pages.count(), 1);
  EXPECT_TRUE(first->isVisible());
  // Pages built by MakePage are deleted with their tabs.
  EXPECT_TRUE(made[1].isNull());
  EXPECT_TRUE(made[2].isNull());
  EXPECT_EQ(asked.size(), 2u);
}
