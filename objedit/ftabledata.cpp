// The data page of the table editor: the condition panel above the result
// frame (objedit/rwhere), the column comments the frame's titles show and
// the test-data generator.
#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "objedit/ftable.h"
#include "objedit/rwhere.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

// Hint text of the test-data generator action that setupDataPage adds as the last step of building
// the page.
constexpr const char* kDataGenerateHint = "テストデータ生成";

}  // namespace

// Builds the data page as a vertical splitter: the condition panel, which reads DisplayColumns,
// sits above the result frame on this connection's database link. The page is added under the Data
// tab before the generator action is made.
void TfrmTable::setupDataPage() {
  tabData = new QWidget(pagObject);
  tabData->setObjectName("tabData");
  auto* pageLayout = new QVBoxLayout(tabData);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  splWhere = new QSplitter(Qt::Vertical, tabData);
  splWhere->setObjectName("splWhere");
  pageLayout->addWidget(splWhere);
  pnlWhere = new TfraWhere(*this, DisplayColumns, splWhere);
  fraData = new TfraData(*this, &ConnectionWindow->Module().Connection, splWhere);
  // Only the frame (child 1) takes the height the splitter gains, so the condition panel keeps its
  // own size.
  splWhere->setStretchFactor(1, 1);
  AddPage(TEditorPage::Data, tabData, kDataPageCaption);
  actDataGenerate = AddDataGenerateAction(kDataGenerateHint, kImageNone);
}

// ---- TDataOwner ----

std::string TfrmTable::RecordLimitText() const { return pnlWhere->txtRecord->text().toStdString(); }

// Exact, case-sensitive match against Columns(); the first column of that name wins, and an
// unknown field gives an empty comment.
std::string TfrmTable::FieldComment(const std::string& field) const {
  for (const TTableColumn& column : Columns())
    if (column.Name == field) return column.Comment;
  return {};
}

void TfrmTable::RenewResult() { Reload(nullptr); }

// The panel's conditions follow Columns() in order, carrying only each column's name and type.
void TfrmTable::LoadDataConditions() {
  std::vector<TWhereColumn> columns;
  for (const TTableColumn& column : Columns()) columns.push_back({column.Name, column.Type});
  pnlWhere->LoadConditions(columns);
}

// The data is opened only for a stored table outside script mode, and only while the data page is
// the active one; the changed mark is cleared before the panel fills the frame.
void TfrmTable::Loaded() {
  if (!IsNew && !ScriptMode && ActivePage() == TEditorPage::Data) {
    SetChanged(false);
    pnlWhere->OpenData(*fraData);
  }
}

void TfrmTable::Opening(const TOpenArgs& args) {
  pnlWhere->Opening(args);
}
