/*
 * A tool window with an unload page (database table to file), a load page (file to table) and a
 * log page. Execute works on whichever page is current. Each path gathers its input, checks it,
 * asks for confirmation, saves the choices in LoadOption, builds a command and runs it through
 * ToolRun, and the output replaces the log. The constructor fills the controls from LoadOption and
 * then calls the three click handlers so that enabled states match the restored choices. Number
 * edits are stored as -1 when they are empty or unreadable.
 */
#include "admin/floader.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kLoaderTitle[] = "ロード";
constexpr char kLoaderSizeKey[] = "LOADER";
constexpr int kLoaderWindowImage = 9;
constexpr int kLoaderDesignWidth = 490;
constexpr int kLoaderDesignHeight = 470;
// Both caption arrays and every radio array hold exactly this many entries, and CheckedIndex
// values index them.
constexpr int kFormats = 3;
// -1 stands for an empty number edit in the options.
constexpr int kEmptyNumber = -1;
constexpr const char* kOutFormatCaptions[kFormats] = {"標準出力", "条件指定", "分割指定"};
constexpr const char* kDataFormatCaptions[kFormats] = {"テキスト", "バイナリ（有効長）", "バイナリ（定義長）"};
constexpr char kConditionLabel[] = "条件指定ファイル";
constexpr char kSplitLabel[] = "分割指定ファイル";
constexpr char kNullCaption[] = "データにNULL値を含む行を出力しない";
constexpr char kDataFilter[] = "データファイル(*.DAT)|*.DAT|すべてのファイル(*.*)|*.*";

// A value outside 0 to 2 leaves the buttons as they are.
void Check(TovRadioButton* const (&buttons)[kFormats], int value) {
  if (value >= 0 && value < kFormats) buttons[value]->setChecked(true);
}

// -1 gives an empty edit and 5 gives "5".
QString NumberText(int value) { return value == kEmptyNumber ? QString() : QString::number(value); }

// " 12 " gives 12, while "" or "abc" gives -1. A typed "-1" is also stored as -1 and so reappears
// empty next time.
int NumberOf(const TovNumEdit& edit) {
  bool ok = false;
  const int value = edit.text().trimmed().toInt(&ok);
  return ok ? value : kEmptyNumber;
}

}  // namespace

void TfrmLoader::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmLoader>(kLoaderTitle, connection)) return;
  new TfrmLoader(connection);
}

TfrmLoader::TfrmLoader(TovConnectionWindow& connection) : TfrmToolAdmin(connection, kLoaderTitle) {
  setObjectName("frmLoader");
  SetDesignSize(kLoaderDesignWidth, kLoaderDesignHeight);
  setMinimumSize(kLoaderDesignWidth, kLoaderDesignHeight);
  setupUi();
  CreateTaskButton();
  setWindowIcon(imgMain().Icon(kLoaderWindowImage));
  // The unload page is shown first whenever the window opens.
  pagLoader->setCurrentWidget(tabUnload);
  FillFromOptions();
  StartOn(connection);
  rdoOutFormatClick();
  rdoInDataFormatClick();
  chkErrorClick();
  TaskButtonClick();
}

void TfrmLoader::setupUi() {
  SetupToolBar([this] { btnExecClick(); });
  pagLoader = new QTabWidget(this);
  pagLoader->setObjectName("pagLoader");
  pages_ = pagLoader;
  tabUnload = UnloadPage();
  tabLoad = LoadPage();
  pagLoader->addTab(tabUnload, "DB→ファイル");
  pagLoader->addTab(tabLoad, "ファイル→DB");
  tabLog = LogPage(*pagLoader);
  layout_->addWidget(pagLoader, 1);
}

QWidget* TfrmLoader::UnloadPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(RadioGroup(page, "実行形式", kOutFormatCaptions, rdoOutFormat, "rdoOutFormat"));
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  txtOutFile = FileRow(*grid, 0, lblOutFile, "出力先", btnOutFile);
  txtOutFile->setObjectName("txtOutFile");
  auto* dsiLabel = new QLabel("表のDSI名", page);
  cmbOutDsi = new TovComboBox(page);
  cmbOutDsi->setObjectName("cmbOutDsi");
  dsiLabel->setBuddy(cmbOutDsi);
  FillOnDropDown(*cmbOutDsi);
  grid->addWidget(dsiLabel, 1, 0);
  grid->addWidget(cmbOutDsi, 1, 1);
  txtCtrlFile = FileRow(*grid, 2, lblCtrlFile, kConditionLabel, btnCtrlFile);
  txtCtrlFile->setObjectName("txtCtrlFile");
  layout->addWidget(RadioGroup(page, "データ形式", kDataFormatCaptions, rdoOutDataFormat, "rdoOutDataFormat"));
  chkOutNull = new TovCheckBox(kNullCaption, page);
  chkOutNull->setObjectName("chkOutNull");
  layout->addWidget(chkOutNull);
  layout->addStretch(1);

  for (TovRadioButton* button : rdoOutFormat)
    connect(button, &QRadioButton::clicked, this, [this] { rdoOutFormatClick(); });
  connect(btnOutFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtOutFile, platform::FileDialogKind::Save, kDataFilter); });
  connect(btnCtrlFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtCtrlFile, platform::FileDialogKind::Open, kTextFileFilter); });
  return page;
}

QWidget* TfrmLoader::LoadPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  // The input file's label is not kept, unlike the unload page's labels, because no handler
  // changes it.
  QLabel* inLabel = nullptr;
  txtInFile = FileRow(*grid, 0, inLabel, "入力ファイル", btnInFile);
  txtInFile->setObjectName("txtInFile");
  auto* dsiLabel = new QLabel("データを追加する表のDSI名", page);
  cmbInDsi = new TovComboBox(page);
  cmbInDsi->setObjectName("cmbInDsi");
  dsiLabel->setBuddy(cmbInDsi);
  FillOnDropDown(*cmbInDsi);
  grid->addWidget(dsiLabel, 1, 0);
  grid->addWidget(cmbInDsi, 1, 1);
  auto* ratioLabel = new QLabel("インデックスのページ内未使用率", page);
  txtIdxMisiyo = new TovNumEdit(page);
  txtIdxMisiyo->setObjectName("txtIdxMisiyo");
  grid->addWidget(ratioLabel, 2, 0);
  grid->addWidget(txtIdxMisiyo, 2, 1);
  layout->addWidget(RadioGroup(page, "データ形式", kDataFormatCaptions, rdoInDataFormat, "rdoInDataFormat"));
  chkInNull = new TovCheckBox(kNullCaption, page);
  chkInNull->setObjectName("chkInNull");
  chkDlmEnable = new TovCheckBox("最終のデータ項目の後に区切り文字を許可", page);
  chkDlmEnable->setObjectName("chkDlmEnable");
  layout->addWidget(chkInNull);
  layout->addWidget(chkDlmEnable);
  auto* text = new QGridLayout();
  layout->addLayout(text);
  txtDlmChar = new TovStrEdit(page);
  txtDlmChar->setObjectName("txtDlmChar");
  cmbQuoteChar = new TovComboBox(page);
  cmbQuoteChar->setObjectName("cmbQuoteChar");
  cmbQuoteChar->setEditable(false);
  // The order of the items is the index that is stored in LoadOption.QuoteChar.
  for (const char* item : kLoaderQuoteItems) cmbQuoteChar->addItem(QString::fromUtf8(item));
  text->addWidget(new QLabel("区切り文字", page), 0, 0);
  text->addWidget(txtDlmChar, 0, 1);
  text->addWidget(new QLabel("囲み文字", page), 1, 0);
  text->addWidget(cmbQuoteChar, 1, 1);
  chkError = new TovCheckBox("エラー時の設定", page);
  chkError->setObjectName("chkError");
  layout->addWidget(chkError);
  grpError = new QGroupBox(page);
  auto* error = new QGridLayout(grpError);
  txtErrRec = new TovNumEdit(grpError);
  txtErrRec->setObjectName("txtErrRec");
  error->addWidget(new QLabel("中段までのエラー件数", grpError), 0, 0);
  error->addWidget(txtErrRec, 0, 1);
  QLabel* errLabel = nullptr;
  txtErrFile = FileRow(*error, 1, errLabel, "エラー出力ファイル", btnErrFile);
  txtErrFile->setObjectName("txtErrFile");
  layout->addWidget(grpError);
  layout->addStretch(1);

  for (TovRadioButton* button : rdoInDataFormat)
    connect(button, &QRadioButton::clicked, this, [this] { rdoInDataFormatClick(); });
  connect(chkError, &QCheckBox::clicked, this, [this] { chkErrorClick(); });
  connect(btnInFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtInFile, platform::FileDialogKind::Open, kDataFilter); });
  connect(btnErrFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtErrFile, platform::FileDialogKind::Save, kTextFileFilter); });
  return page;
}

void TfrmLoader::FillFromOptions() {
  const TLoadOption& o = LoadOption;
  Check(rdoOutFormat, o.OutFormat);
  Check(rdoOutDataFormat, o.OutDataFormat);
  Check(rdoInDataFormat, o.InDataFormat);
  txtOutFile->setText(Q(o.OutFile));
  cmbOutDsi->setEditText(Q(o.OutDsi));
  txtInFile->setText(Q(o.InFile));
  cmbInDsi->setEditText(Q(o.InDsi));
  txtDlmChar->setText(Q(o.DlmChar));
  txtErrFile->setText(Q(o.ErrFile));
  chkOutNull->setChecked(o.OutNull);
  chkInNull->setChecked(o.InNull);
  chkDlmEnable->setChecked(o.DlmEnable);
  chkError->setChecked(o.Error);
  // An out-of-range stored index gives -1, which leaves the combo with no selection.
  cmbQuoteChar->setCurrentIndex(o.QuoteChar >= 0 && o.QuoteChar < cmbQuoteChar->count() ? o.QuoteChar : -1);
  txtIdxMisiyo->setText(NumberText(o.IdxMisiyo));
  txtErrRec->setText(NumberText(o.ErrRec));
}

void TfrmLoader::rdoOutFormatClick() {
  const int format = CheckedIndex(rdoOutFormat);
  // The output file row follows UnloadWritesOutFile. The control file row is used only by the
  // condition and split formats, and its label names the file each of them expects.
  const bool out = UnloadWritesOutFile(format);
  for (QWidget* w : std::initializer_list<QWidget*>{lblOutFile, txtOutFile, btnOutFile}) w->setEnabled(out);
  const bool control = format == ufCondition || format == ufSplit;
  for (QWidget* w : std::initializer_list<QWidget*>{lblCtrlFile, txtCtrlFile, btnCtrlFile}) w->setEnabled(control);
  if (format == ufCondition) lblCtrlFile->setText(kConditionLabel);
  if (format == ufSplit) lblCtrlFile->setText(kSplitLabel);
}

void TfrmLoader::rdoInDataFormatClick() {
  const int format = CheckedIndex(rdoInDataFormat);
  // The delimiter, quote and trailing-delimiter controls apply only to the text format, and the
  // NULL-row box only to binary formats.
  for (QWidget* w : std::initializer_list<QWidget*>{txtDlmChar, cmbQuoteChar, chkDlmEnable})
    w->setEnabled(IsTextFormat(format));
  chkInNull->setEnabled(IsBinaryFormat(format));
}

void TfrmLoader::chkErrorClick() {
  const bool on = chkError->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{grpError, txtErrRec, btnErrFile, txtErrFile}) w->setEnabled(on);
}

TUnloadInput TfrmLoader::UnloadInput() const {
  TUnloadInput in;
  // Without a connection window the data source stays empty, and the input check then sees it
  // empty.
  if (ConnectionWindow) in.DataSource = ConnectionWindow->Module().Connection.DataSource;
  in.Dsi = cmbOutDsi->currentText().toStdString();
  in.DataFormat = CheckedIndex(rdoOutDataFormat);
  in.NoNullRows = chkOutNull->isChecked();
  in.OutFormat = CheckedIndex(rdoOutFormat);
  in.OutFile = txtOutFile->text().toStdString();
  in.CtrlFile = txtCtrlFile->text().toStdString();
  return in;
}

TLoadInput TfrmLoader::LoadInput() const {
  TLoadInput in;
  if (ConnectionWindow) in.DataSource = ConnectionWindow->Module().Connection.DataSource;
  in.Dsi = cmbInDsi->currentText().toStdString();
  in.IdxMisiyo = txtIdxMisiyo->text().toStdString();
  in.DataFormat = CheckedIndex(rdoInDataFormat);
  in.NullRows = chkInNull->isChecked();
  in.DelimiterAfterLast = chkDlmEnable->isChecked();
  in.Delimiter = txtDlmChar->text().toStdString();
  in.Quote = cmbQuoteChar->currentIndex();
  in.Error = chkError->isChecked();
  in.ErrRec = txtErrRec->text().toStdString();
  in.ErrFile = txtErrFile->text().toStdString();
  in.InFile = txtInFile->text().toStdString();
  return in;
}

void TfrmLoader::btnExecClick() {
  if (pagLoader->currentWidget() == tabUnload)
    Unload();
  else if (pagLoader->currentWidget() == tabLoad)
    Load();
  // Any text in the log switches to the log page, including text from an earlier run. This happens
  // even when this click was refused or declined.
  if (!txtLog->Text().empty()) pagLoader->setCurrentWidget(tabLog);
}

void TfrmLoader::Unload() {
  const TUnloadInput in = UnloadInput();
  if (const std::optional<TLoaderError> error = CheckUnloadInput(in)) {
    // lfOutFile focuses the output file, and every other field focuses the DSI combo.
    Refuse(error->Message, *tabUnload, error->Field == lfOutFile ? static_cast<QWidget&>(*txtOutFile) : *cmbOutDsi);
    return;
  }
  if (MsgBox(kUnloadQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  LoadOption.OutFormat = in.OutFormat;
  LoadOption.OutFile = in.OutFile;
  LoadOption.OutDsi = in.Dsi;
  LoadOption.OutDataFormat = in.DataFormat;
  LoadOption.OutNull = in.NoNullRows;
  RunTool(UnloadCommand(in));
}

void TfrmLoader::Load() {
  const TLoadInput in = LoadInput();
  if (const std::optional<TLoaderError> error = CheckLoadInput(in)) {
    // The widget to focus is picked by error->Field.
    QWidget* controls[] = {txtOutFile, cmbOutDsi, txtInFile, txtErrRec, txtErrFile};
    Refuse(error->Message, *tabLoad, *controls[error->Field]);
    return;
  }
  if (MsgBox(kLoadQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  TLoadOption& o = LoadOption;
  o.InFile = in.InFile;
  o.InDsi = in.Dsi;
  // The saved numbers come from parsing the edits, not from the strings in `in`. A blank ratio is
  // stored as -1.
  o.IdxMisiyo = NumberOf(*txtIdxMisiyo);
  o.InDataFormat = in.DataFormat;
  o.InNull = in.NullRows;
  o.DlmEnable = in.DelimiterAfterLast;
  o.DlmChar = in.Delimiter;
  o.QuoteChar = in.Quote;
  o.Error = in.Error;
  o.ErrRec = NumberOf(*txtErrRec);
  o.ErrFile = in.ErrFile;
  // The ratio is saved before this line, and then the edit is cleared when it shows the default
  // value. LoadInput is read again on the next line, so the command is built with an empty ratio
  // rather than the default text.
  if (txtIdxMisiyo->text() == kDefaultIdxMisiyo) txtIdxMisiyo->clear();
  RunTool(LoadCommand(LoadInput()));
}

void TfrmLoader::RunTool(const std::string& command) {
  std::vector<std::string> lines;
  // The tool's output lines replace the log's contents.
  ToolRun()(command, lines, true);
  SetLog(lines);
}

void TfrmLoader::LoadWindowSize() { LoadWindowSizeFrom(kLoaderSizeKey); }
void TfrmLoader::SaveWindowSize() { SaveWindowSizeTo(kLoaderSizeKey); }

#include "moc_floader.cpp"
