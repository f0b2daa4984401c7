/*
 * Merges a child window's menus into the main menu bar and paints the bar in one colour. A window
 * marks its menus with a group through SetMenuGroup. MergeMenus takes the window's direct child
 * menus that carry the mark and gets an order of own and child menus from MergeMenuGroups. It
 * inserts the child menus into that order and hides the own menus the order leaves out, recording
 * both so that Unmerge can undo them. The paint pass draws over the style's own painting and
 * carries the bar colour on past the help menu.
 */
#include "ui/ovmenubar.h"

#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "platform/gui/wingdi.h"
#include "ui/core/ovmenumerge.h"

namespace {

// Compared with each action's text in paintEvent to find the help menu, mnemonic marker included.
constexpr const char* kHelpCaption = "ヘルプ(&H)";
// The dynamic property that marks a menu for merging; its integer value is the menu's group.
constexpr const char* kGroupProperty = "orvMenuGroup";

// A menu without the property reads as group 0.
int GroupOf(const QMenu& menu) { return menu.property(kGroupProperty).toInt(); }

}  // namespace

// The right end of the painted bar: the window's width less a fixed reserve, and less a further
// reserve while the active MDI child is maximized.
int MenuFillEnd(int formWidth, bool childMaximized) {
  return formWidth - kMenuRightReserve - (childMaximized ? kMaximizedChildReserve : 0);
}

void SetMenuGroup(QMenu& menu, int group) { menu.setProperty(kGroupProperty, group); }

std::vector<QMenu*> MergedMenusOf(const QWidget& window) {
  std::vector<QMenu*> menus;
  // Only direct children with the property set count, whatever its value, so a menu explicitly
  // given group 0 still merges.
  for (QMenu* menu : window.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    if (menu->property(kGroupProperty).isValid()) menus.push_back(menu);
  return menus;
}

TovMenuBar::TovMenuBar(QWidget* parent) : QMenuBar(parent) {}

// Gives the bar back its own menus: merged child menus are taken out and hidden own menus are
// shown again; the QPointers skip any that have been deleted since.
void TovMenuBar::Unmerge() {
  for (const QPointer<QMenu>& menu : merged_)
    if (menu) removeAction(menu->menuAction());
  for (const QPointer<QAction>& own : replaced_)
    if (own) own->setVisible(true);
  merged_.clear();
  replaced_.clear();
}

void TovMenuBar::MergeMenus(const QWidget* window) {
  // An earlier merge is undone first, so the own actions collected below are the bar's full set.
  Unmerge();
  if (!window) return;
  const std::vector<QMenu*> child = MergedMenusOf(*window);
  if (child.empty()) return;
  std::vector<QAction*> own;
  std::vector<int> ownGroups;
  for (QAction* item : actions())
    if (item->menu()) {
      own.push_back(item);
      ownGroups.push_back(GroupOf(*item->menu()));
    }
  std::vector<int> childGroups;
  for (const QMenu* menu : child) childGroups.push_back(GroupOf(*menu));
  const std::vector<TMergedMenu> order = MergeMenuGroups(ownGroups, childGroups);
  // Own menus the order names are kept; the rest are hidden after the loop.
  std::vector<bool> kept(own.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    if (!order[i].Child) {
      kept[order[i].Index] = true;
      continue;
    }
    // Before the next of the bar's own menus, else at the end.
    QAction* before = nullptr;
    for (size_t j = i + 1; j < order.size() && !before; ++j)
      if (!order[j].Child) before = own[order[j].Index];
    QMenu* menu = child[order[i].Index];
    // A null before appends the menu at the end.
    insertAction(before, menu->menuAction());
    merged_.emplace_back(menu);
  }
  for (size_t i = 0; i < own.size(); ++i)
    if (!kept[i] && own[i]->isVisible()) {
      own[i]->setVisible(false);
      replaced_.emplace_back(own[i]);
    }
}

bool TovMenuBar::ChildMaximized() const {
  const QMdiSubWindow* active = mdiArea_ ? mdiArea_->activeSubWindow() : nullptr;
  return active && active->isMaximized();
}

// Repaints each visible action over the base painting: the bar colour, or the highlight for the
// active one, then its text centred with its mnemonic.
void TovMenuBar::paintEvent(QPaintEvent* event) {
  QMenuBar::paintEvent(event);
  QPainter painter(this);
  const QColor bar = platform::ColorToQColor(kBarColour);
  for (QAction* item : actions()) {
    if (!item->isVisible()) continue;
    const QRect rect = actionGeometry(item);
    if (rect.isEmpty()) continue;
    const bool hot = activeAction() == item;
    if (!hot && item->text() == kHelpCaption) {
      // The strip right of the help menu up to the fill end. With help ending at x 300 and the
      // fill end at 700, the strip starts at 301 and is 399 wide. It is filled only while help is
      // not the active item.
      const QRect rest(rect.right() + 1, rect.top(), MenuFillEnd(window()->width(), ChildMaximized()) - rect.right() - 1,
                       rect.height());
      painter.fillRect(rest, bar);
    }
    painter.fillRect(rect, hot ? palette().color(QPalette::Highlight) : bar);
    QStyleOptionMenuItem option;
    initStyleOption(&option, item);
    option.rect = rect;
    option.palette.setColor(QPalette::ButtonText, hot ? palette().color(QPalette::HighlightedText)
                                                      : palette().color(QPalette::ButtonText));
    style()->drawItemText(&painter, rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, option.palette,
                          item->isEnabled(), item->text(), QPalette::ButtonText);
  }
}

#include "moc_ovmenubar.cpp"
