/*
 * Shows the DDL statements about to run in a modal dialog, to start, cancel or save them as a
 * file. Execute skips the dialog and returns true when the ShowDDL option is off. Otherwise it
 * fills a read-only editor with the list, runs the dialog, and replaces the list with the editor's
 * lines only when the dialog was accepted and the text modified. btnSaveClick writes what the
 * editor shows, joined with CR LF, to a file chosen in a save dialog, named after the schema and
 * object Execute set.
 */
#include "objedit/fddlpreview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/objeditcore.h"
#include "objedit/objwindows.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr const char* kPreviewBoundsKey = "SQLPREVIEW";
constexpr int kPreviewIcon = 10;
constexpr int kPreviewClientWidth = 600;
constexpr int kPreviewClientHeight = 400;
constexpr const char* kPreviewSaveTitle = "SQL文の保存";
constexpr const char* kSaved = "SQL文の保存が完了しました。";

// Copies the editor's lines, one per element, for saving and for taking back a changed list.
std::vector<std::string> EditorLines(const TovMemo& memo) {
  std::vector<std::string> lines;
  const TEditorStrings& strings = memo.Lines();
  for (int i = 0; i < strings.GetCount(); ++i) lines.push_back(strings.Get(i));
  return lines;
}

}  // namespace

TfrmDDLPreview::TfrmDDLPreview(QWidget* owner) : QDialog(owner) { setupUi(); }

void TfrmDDLPreview::setupUi() {
  setSizeGripEnabled(true);
  setWindowIcon(imgMain().Icon(kPreviewIcon));
  txtLog = new TovMemo(this);
  txtLog->setObjectName("txtLog");
  txtLog->SetReadOnly(true);
  txtLog->SetScrollBars(ssVertical);
  txtLog->SetWordWrap(false);
  btnOK = new QPushButton(Q("開始(&E)"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnSave = new QPushButton(Q("&SQL出力"), this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton(Q("キャンセル"), this);
  btnCancel->setObjectName("btnCancel");
  chkModifySource = new TovCheckBox(Q("ソースを変更可能にする"), this);
  chkModifySource->setObjectName("chkModifySource");
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSave, &QPushButton::clicked, this, [this] { RunReported([this] { btnSaveClick(); }); });
  // Ticking the box makes the editor writable, unticking makes it read-only again.
  connect(chkModifySource, &QCheckBox::clicked, this,
          [this](bool checked) { txtLog->SetReadOnly(!checked); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkModifySource);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtLog, 1);
  layout->addLayout(buttons);
  resize(kPreviewClientWidth, kPreviewClientHeight);
}

void TfrmDDLPreview::btnSaveClick() {
  const platform::FileRequest request{platform::FileDialogKind::Save, kPreviewSaveTitle, "",
                                      DDLPreviewFileName(SchemaName, ObjectName), kSqlFileFilter};
  const std::optional<std::string> path = platform::Dialogs().ShowFile(request);
  // A cancelled file dialog writes nothing.
  if (!path) return;
  platform::WriteTextFile(*path, CrLfText(EditorLines(*txtLog)));
  MsgBox(kSaved, MB_ICONINFORMATION);
}

bool TfrmDDLPreview::Execute(std::vector<std::string>& list, const std::string& schema, const std::string& name) {
  // With preview off the list runs as given, and true lets the caller go on.
  if (!AppOption.ShowDDL) return true;
  TfrmDDLPreview form(MainFormWidget());
  // The statements are shown as they will run: the source is never
  // editable here.
  form.chkModifySource->hide();
  form.SchemaName = schema;
  form.ObjectName = name;
  form.setWindowTitle(Q(DDLPreviewCaption(schema, name)));
  CentreOnMainForm(form);
  LoadFormBounds(form, kPreviewBoundsKey);
  ApplyControlOptions(form.txtLog);
  form.txtLog->SetReadOnly(true);
  form.txtLog->Lines().Assign(list);
  // Modified is cleared after filling, so only later edits count below.
  form.txtLog->SetModified(false);
  const bool ok = form.exec() == QDialog::Accepted;
  // The statements stay the units their generator made: read back as the
  // editor's lines, a line break inside a literal, a quoted name or a
  // comment would become a line of its own. Only text the user changed is
  // taken from the editor, and then cut as the SQL window cuts it.
  if (ok && form.txtLog->Modified()) list = EditorLines(*form.txtLog);
  // Bounds are saved whether the dialog was accepted or not.
  SaveFormBounds(form, kPreviewBoundsKey);
  return ok;
}

#include "moc_fddlpreview.cpp"
