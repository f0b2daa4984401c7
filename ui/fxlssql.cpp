/*
 * Dialog for writing an SQL result to Excel, and the data frame's command that uses it. TfrmXlsSQL
 * loads its fields from the AppOption settings on construction. btnOkClick checks them and writes
 * them back before accepting, and Output() then hands the target, sheet, form file and start cell
 * to TfraData::btnExcelClick. That command uses either this dialog or, when AppOption.ExcelDialog
 * is set, only a save-file dialog. It then checks the output, renews the result if needed, reads
 * all records and writes them with WriteXlsOutput.
 */
#include "ui/fxlssql.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/core/fmaincore.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qstr.h"
#include "ui/core/ovworkbook.h"
#include "ui/ovstdctl.h"
#include "ui/rdata.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kXlsHelpContext = 21400;
// Second accepted extension beside kExcelExt, compared with the chosen file's upper-cased suffix.
constexpr const char* kOldExcelExt = ".XLS";

// A name typed with a folder's trailing separator names no file.
std::string WithoutTrailingSeparator(std::string name) {
  if (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// Builds a captioned group box with one radio button per item. Ids count from 0 in item order, so
// the checked id is the item's index, and checkedId() is -1 while no button is checked.
QButtonGroup* RadioGroup(QWidget* parent, QBoxLayout* layout, const char* caption,
                         std::initializer_list<const char*> items) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* row = new QHBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item), box);
    group->addButton(button, id++);
    row->addWidget(button);
  }
  layout->addWidget(box);
  return group;
}

void Check(QButtonGroup* group, int id) {
  // An id with no button, such as an out-of-range stored setting, leaves every button unchecked.
  if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

}  // namespace

TfrmXlsSQL::TfrmXlsSQL(QWidget* owner) : QDialog(owner) {
  setupUi();
  setProperty(platform::kHelpContextProperty, kXlsHelpContext);
  txtSheet->setText(Q(AppOption.ExcelSheet));
  txtFormFile->setText(Q(AppOption.ExcelForm));
  Check(rdoExcel, AppOption.ExcelMode);
  Check(rdoExcelTitle, AppOption.ExcelTitle);
  chkRefresh->setChecked(AppOption.ExcelRefresh);
  // ExcelTop is kept zero-based and shown one-based: a stored 0 appears as row 1.
  txtRow->SetInteger(AppOption.ExcelTop + 1);
  // Combo index i stands for column i + 1 (see the item fill in setupUi); the clamp puts an
  // out-of-range stored value on a valid entry.
  cmbColumn->setCurrentIndex(std::clamp(AppOption.ExcelLeft, 0, kXlsStartColumns - 1));
  // Centred on the screen rather than over the frame.
  adjustSize();
  if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
}

void TfrmXlsSQL::setupUi() {
  setWindowTitle("EXCEL出力(SQL結果)");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowContextHelpButtonHint);
  auto* root = new QVBoxLayout(this);
  auto* files = new QGridLayout;
  // Adds a label, an edit and, when browse is given, a '...' button as one grid row; the label is
  // the edit's buddy, so its mnemonic focuses the edit.
  const auto fileRow = [&](int row, const char* caption, TovStrEdit*& edit, QPushButton** browse) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    edit = new TovStrEdit(this);
    label->setBuddy(edit);
    files->addWidget(label, row, 0);
    files->addWidget(edit, row, 1);
    if (browse != nullptr) {
      *browse = new QPushButton("...", this);
      files->addWidget(*browse, row, 2);
    }
  };
  fileRow(0, "保存ファイル名", txtSaveFile, &btnSaveFile);
  fileRow(1, "シート名", txtSheet, nullptr);
  fileRow(2, "フォームファイル", txtFormFile, &btnFormFile);
  root->addLayout(files);

  auto* grpHomePosition = new QGroupBox("開始位置", this);
  auto* home = new QHBoxLayout(grpHomePosition);
  cmbColumn = new TovComboBox(grpHomePosition);
  cmbColumn->setEditable(false);
  // Items hold the names of columns 1 to kXlsStartColumns, in that order.
  for (int column = 1; column <= kXlsStartColumns; ++column) cmbColumn->addItem(Q(ColumnName(column)));
  txtRow = new TovNumEdit(grpHomePosition);
  home->addWidget(new QLabel("桁", grpHomePosition));
  home->addWidget(cmbColumn);
  home->addWidget(new QLabel("行", grpHomePosition));
  home->addWidget(txtRow);
  root->addWidget(grpHomePosition);
  rdoExcel = RadioGroup(this, root, "出力方向", {"縦方向", "横方向"});
  rdoExcelTitle = RadioGroup(this, root, " 列タイトル出力 ", {"項目名を使用", "コメントを使用", "出力しない"});
  chkRefresh = new QCheckBox("最新のデータを読み直してから出力する", this);
  root->addWidget(chkRefresh);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton("開始", this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton("キャンセル", this);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
  connect(btnFormFile, &QPushButton::clicked, this, [this] { btnFormFileClick(); });
}

void TfrmXlsSQL::btnOkClick() {
  // The range is checked on the float value before AsInteger is used for the setting.
  const long double row = txtRow->AsFloat();
  if (row < 1 || row > kXlsMaxStartRow) {
    MsgBox("行は 1 ～ 65536 の範囲で指定して下さい。", MB_ICONWARNING);
    txtRow->setFocus();
    return;
  }
  const std::string form = txtFormFile->text().toStdString();
  // An empty form file means no form and passes; a named one must exist.
  if (!form.empty() && !QFileInfo::exists(txtFormFile->text())) {
    MsgBox(form + " が存在しません。", MB_ICONWARNING);
    txtFormFile->setFocus();
    return;
  }
  const std::string target = txtSaveFile->text().toStdString();
  // Overwriting an existing file needs an explicit Yes, with No as the default button; declining
  // leaves the dialog open.
  if (QFileInfo::exists(txtSaveFile->text()) &&
      MsgBox(target + " はすでに存在します。\r\n上書きしますか？", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  AppOption.ExcelSheet = txtSheet->text().toStdString();
  AppOption.ExcelForm = form;
  // std::max lifts any id below kExcelVertical, such as the -1 of a group with nothing checked, to
  // kExcelVertical; the title below is treated the same with kPasteTitleNames.
  AppOption.ExcelMode = std::max(rdoExcel->checkedId(), kExcelVertical);
  AppOption.ExcelTitle = static_cast<uint8_t>(std::max(rdoExcelTitle->checkedId(), kPasteTitleNames));
  AppOption.ExcelRefresh = chkRefresh->isChecked();
  // Back to zero-based: row 1 is stored as 0.
  AppOption.ExcelTop = txtRow->AsInteger() - 1;
  AppOption.ExcelLeft = cmbColumn->currentIndex();
  accept();
}

void TfrmXlsSQL::btnSaveFileClick() {
  // The current text, minus a trailing '/', is offered as the dialog's starting name.
  const std::string name = WithoutTrailingSeparator(txtSaveFile->text().toStdString());
  const platform::FileRequest request{platform::FileDialogKind::Save, "", "", name, ExcelSaveFilter()};
  std::optional<std::string> chosen = platform::Dialogs().ShowFile(request);
  if (!chosen) return;
  const std::string ext = UpperCase(Trim(QFileInfo(Q(*chosen)).suffix().toStdString()));
  // A missing or different extension gets AppOption.ExcelExt appended, keeping the typed one:
  // "book.csv" becomes "book.csv" followed by ExcelExt. "book.xls" is kept, since its upper-cased
  // suffix matches kOldExcelExt.
  if (ext.empty() || ("." + ext != kExcelExt && "." + ext != kOldExcelExt)) *chosen += AppOption.ExcelExt;
  txtSaveFile->setText(Q(*chosen));
}

void TfrmXlsSQL::btnFormFileClick() {
  const std::string name = WithoutTrailingSeparator(txtFormFile->text().toStdString());
  const platform::FileRequest request{platform::FileDialogKind::Open, "", "", name, ExcelSaveFilter()};
  // Cancelling leaves the form file field as it was.
  if (std::optional<std::string> chosen = platform::Dialogs().ShowFile(request)) txtFormFile->setText(Q(*chosen));
}

// Only the fields this dialog owns are filled; the caller sets Mode and Title from AppOption.
TXlsOutput TfrmXlsSQL::Output() const {
  TXlsOutput output;
  output.Target = txtSaveFile->text().toStdString();
  output.Sheet = txtSheet->text().toStdString();
  output.Form = txtFormFile->text().toStdString();
  output.StartRow = txtRow->AsInteger() - 1;
  output.StartColumn = cmbColumn->currentIndex();
  return output;
}

// ---- the frame's output command ----

void TfraData::btnExcelClick() {
  TXlsOutput output;
  // The proposed name is ExcelDir, ColWidthKey and ExcelExt joined and passed through
  // UniqueFileName.
  const std::string proposed = UniqueFileName(AppOption.ExcelDir + ColWidthKey + AppOption.ExcelExt);
  // With ExcelDialog set, only a save dialog asks for the target, and the other TXlsOutput fields
  // keep their defaults.
  if (AppOption.ExcelDialog) {
    const platform::FileRequest request{platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter()};
    const std::optional<std::string> chosen = platform::Dialogs().ShowFile(request);
    if (!chosen) return;
    output.Target = *chosen;
  } else {
    TfrmXlsSQL form(this);
    // Re-reading is offered only while the data set is open; a closed set is renewed below in any
    // case.
    form.chkRefresh->setEnabled(cdsData.Active());
    form.txtSaveFile->setText(Q(proposed));
    if (form.exec() != QDialog::Accepted) return;
    output = form.Output();
  }
  // Direction and titles as the settings hold them, whichever dialog ran.
  output.Mode = AppOption.ExcelMode;
  output.Title = AppOption.ExcelTitle;
  // Refused before the result is renewed or anything written.
  if (const std::string refusal = XlsOutputRefusal(output); !refusal.empty()) {
    MsgBox(refusal, MB_ICONWARNING);
    return;
  }
  // A false return from WritePendingForOutput stops the output with no message from here.
  if (!result_->WritePendingForOutput()) return;
  // A closed data set is always renewed; an open one only when ExcelRefresh is set.
  if (!cdsData.Active() || AppOption.ExcelRefresh) {
    // The QPointer becomes null if this frame is deleted during RenewResult, which the check below
    // relies on.
    const QPointer<TfraData> self(this);
    owner_.RenewResult();
    // The SQL window's run makes its later result pages anew: the frame of
    // such a page went with it, and the new pages show the run's results.
    if (!self) return;
    if (!cdsData.Active()) {
      MsgBox("SQL が結果を返しませんでした。", MB_ICONWARNING);
      return;
    }
  }
  const TObjectCountBack countBack;
  try {
    TSqlWaitCursor wait;
    // The field list is built before the read, with titles chosen by output.Title.
    const std::vector<TXlsField> fields = XlsFields(cdsData, FieldComments(), output.Title);
    // Held across the read and the write that follow, and released on every return path and on an
    // exception.
    TovControlsOff off(cdsData);
    // Esc during the read writes nothing.
    if (!cdsData.ReadToEnd()) return;
    const int count = cdsData.RecordCount();
    // The extent check needs the full record count, so it comes only after ReadToEnd.
    if (const std::string refusal = XlsExtentRefusal(output, static_cast<int>(fields.size()), count);
        !refusal.empty()) {
      MsgBox(refusal, MB_ICONWARNING);
      return;
    }
    // Back to the first record so the record source starts at the top; progress counts up to
    // count.
    cdsData.First();
    TDataSetRecords records(cdsData, TOutputValues::Spreadsheet, ProgressTo(count));
    WriteXlsOutput(output, fields, records);
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
    return;
  }
  MsgBox("ファイルに出力しました。", MB_ICONINFORMATION);
}
