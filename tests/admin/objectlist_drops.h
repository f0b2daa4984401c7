// The admin object lists (space usage, users and roles): rows by name, and
// drops with Delete where the stand-in fails some of them on purpose.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/core/ovoptions.h"
#include "standin/symfoware/session/standin.h"
#include "tests/platform/temp_settings.h"
#include "ui/ovcomctrls.h"

namespace testing_admin {

inline std::vector<std::string> ListNames(const TovListView& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0).toStdString());
  return names;
}

inline void SelectNames(TovListView& list, const std::vector<std::string>& names) {
  list.clearSelection();
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list.topLevelItem(i);
    if (std::find(names.begin(), names.end(), row->text(0).toStdString()) != names.end()) row->setSelected(true);
  }
}

// Two objects dropped with Delete, in passes when errors are ignored
// (DelErr): a drop that fails once, one that always fails, a single row,
// and without DelErr the first failure ending the drop. Before each case
// `remake` brings both objects back into `list`; `drop` is the statement
// before an object's name. Checked: the question answered Yes, the
// messages after it, the objects left and the rows left selected.
inline void CheckDropsInPasses(TovListView& list, testing_support::TempSettings& env, const std::string& first,
                               const std::string& second, const std::string& drop,
                               const std::function<void()>& remake) {
  using Lines = std::vector<std::string>;
  const std::string failed = "JYP9999E test";
  struct DropCase {
    const char* name;
    Lines selected;
    int failAt;           // the journal position of the one drop that fails, -1 none
    std::string failing;  // the drop of this object always fails, when not empty
    bool delErr;
    Lines left;           // of the two objects
    Lines stillSelected;  // the failed rows
    Lines boxes;          // after the question
  };
  const DropCase cases[] = {
      {"fails once, then succeeds", {first, second}, 0, "", true, {}, {}, {"オブジェクトが削除されました。"}},
      {"fails twice", {first, second}, -1, drop + first, true, {first}, {first}, {failed}},
      {"a single row", {first}, -1, drop + first, true, {first, second}, {first}, {failed}},
      {"without DelErr the first failure ends", {first, second}, 0, "", false, {first, second}, {first, second},
       {failed}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    remake();
    SelectNames(list, c.selected);
    AppOption.DelErr = c.delErr;
    symfoware::ClearStatementJournal();
    if (c.failAt >= 0) symfoware::FailStatementAt(static_cast<size_t>(c.failAt), failed);
    if (!c.failing.empty()) symfoware::FailStatementsMatching(c.failing, failed);
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(IDYES);
    QTest::keyClick(&list, Qt::Key_Delete);
    symfoware::ClearStatementFailures();
    Lines boxes;
    for (const platform::MessageRequest& m : env.Dialogs().messages) boxes.push_back(m.text);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "オブジェクトを削除しますか？");
    boxes.erase(boxes.begin());
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos);
    Lines left;
    for (const std::string& name : ListNames(list))
      if (name == first || name == second) left.push_back(name);
    EXPECT_EQ(left, c.left);
    Lines selected;
    for (QTreeWidgetItem* row : list.selectedItems()) selected.push_back(row->text(0).toStdString());
    EXPECT_EQ(selected, c.stillSelected) << "failed rows stay selected";
  }
}

}  // namespace testing_admin
