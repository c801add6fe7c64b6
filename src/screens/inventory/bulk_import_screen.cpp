/*
 * Runs the bulk product import page: a two-segment switch between an in-app spreadsheet and a CSV
 * upload, a card with the last import's outcome, and an import bar. Rows live in rows_ as shared
 * pointers also given to the grid. Every edit goes through revalidate, which reparses the rows,
 * marks errors and relabels the import button. import sends only valid rows with snapshots of
 * them, and applyResult removes accepted rows unless they were edited meanwhile. A picked CSV is
 * parsed on a worker thread and replaces the grid's rows. render redraws the page from its state.
 */
#include "screens/inventory/bulk_import_screen.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/bulk_import_provider.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/bulk_product_grid.h"
#include "screens/inventory/csv_drop_area.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "theme/app_semantic_colors.h"
#include "utils/csv.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/file_dialog_picker.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"
#include "widgets/run_action.h"
#include "widgets/save_dialog_share_service.h"
#include "widgets/text_label.h"

namespace {

// Both texts are decoded as UTF-8, so literals with characters such as the ellipsis in
// "Importing…" reach AppLocalizations::text intact.
QString t(const AppLocalizations& l, const char* en, const char* sw) {
  return l.text(QString::fromUtf8(en), QString::fromUtf8(sw));
}

// Returns a card-styled frame and hands its padded vertical layout back through `layout` for the
// caller to fill. With a null parent, the frame is reparented when it is added to a layout.
QFrame* card(QWidget* parent, QVBoxLayout** layout, const QString& name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  setVariant(frame, Variant::card);
  *layout = new QVBoxLayout(frame);
  (*layout)->setContentsMargins(16, 16, 16, 16);
  (*layout)->setSpacing(10);
  return frame;
}

QLabel* iconLabel(QWidget* parent, int size) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  return label;
}

// The icon is drawn at the label's width, so the label must already have its fixed size, as
// iconLabel gives it. render calls this again so theme colours reach the pixmap.
void paintIcon(QLabel* label, const QString& icon, const QColor& color) {
  label->setPixmap(AppIcons::icon(icon, color, label->width()).pixmap(label->size()));
}

// What reading a picked file came to, made on a worker thread.
struct FileOutcome {
  // Only unclosedQuote and notText fill `line`, and only other fills `message`. rows hold data
  // only when failure is none.
  enum class Failure { none, unreadable, tooLarge, unclosedQuote, notText, other };
  Failure failure = Failure::none;
  int line = 0;
  QString message;
  bulk::CsvRows rows;
};

// Runs on a worker thread and touches no widget. Every std::exception becomes a FileOutcome, so
// the awaiting coroutine always receives a value.
FileOutcome readFile(const QString& path) {
  FileOutcome outcome;
  try {
    outcome.rows = bulk::loadCsvFile(path);
  } catch (const bulk::FileUnreadable&) {
    outcome.failure = FileOutcome::Failure::unreadable;
  } catch (const bulk::FileTooLarge&) {
    outcome.failure = FileOutcome::Failure::tooLarge;
  } catch (const CsvUnclosedQuote& e) {
    outcome.failure = FileOutcome::Failure::unclosedQuote;
    outcome.line = e.line();
  } catch (const CsvUnreadableText& e) {
    outcome.failure = FileOutcome::Failure::notText;
    outcome.line = e.line();
  } catch (const std::exception& e) {
    outcome.failure = FileOutcome::Failure::other;
    outcome.message = QString::fromUtf8(e.what());
  }
  return outcome;
}

// Each row is a separate object, because rows are later found by pointer (indexOf, removeOne).
QList<BulkRow> blankRows(int count) {
  QList<BulkRow> rows;
  for (int i = 0; i < count; ++i) rows << std::make_shared<BulkGridRow>();
  return rows;
}

}  // namespace

BulkImportScreen::BulkImportScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("bulkImport"), .maxWidth = 1320, .scrolls = false}, parent),
      bulk_(container.read(bulkImportProvider)) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("bulkImportContent"));
  auto* column = new QVBoxLayout(content);
  const int pad = 16;
  column->setContentsMargins(pad, 12, pad, 12);
  column->setSpacing(12);
  column->addWidget(buildModeSwitch());
  column->addWidget(buildResultCard());
  stack_ = new QStackedWidget(content);
  stack_->setObjectName(QStringLiteral("bulkModeStack"));
  // The sheet must stay at index 0 and the CSV page at index 1, since render selects the page with
  // setCurrentIndex(sheet ? 0 : 1).
  stack_->addWidget(buildSheet());
  stack_->addWidget(buildCsv());
  column->addWidget(stack_, 1);
  column->addWidget(buildImportBar());
  setContent(new ResponsiveBody(content, 1320));

  // grid_ exists only once buildSheet has run, so the starting bulk::startRows blank rows are
  // handed to it here, after all the widgets are built.
  rows_ = blankRows(bulk::startRows);
  grid_->setRows(rows_);
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  followTheme(this, [this] { render(); });  // icons drawn in the theme's colours
}

BulkImportScreen::~BulkImportScreen() = default;

QWidget* BulkImportScreen::buildModeSwitch() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("bulkModeSwitch"));
  row->setMaximumWidth(560);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  modeSheet_ = new QPushButton(row);
  modeSheet_->setObjectName(QStringLiteral("bulkModeSheet"));
  modeCsv_ = new QPushButton(row);
  modeCsv_->setObjectName(QStringLiteral("bulkModeCsv"));
  for (QPushButton* b : {modeSheet_, modeCsv_}) {
    b->setCursor(Qt::PointingHandCursor);
    // As the sidebar's destinations: Tab reaches a segment, a click does not leave it ringed.
    b->setFocusPolicy(Qt::TabFocus);
    b->setCheckable(true);
    b->setAutoDefault(true);
    line->addWidget(b, 1);
  }
  // A checkable button flips its own checked state on click. setMode always ends in render, which
  // sets both segments from mode_, so pressing the chosen segment again does not leave it
  // unchecked.
  connect(modeSheet_, &QPushButton::clicked, this, [this] { setMode(Mode::sheet); });
  connect(modeCsv_, &QPushButton::clicked, this, [this] { setMode(Mode::csv); });
  auto* holder = new QWidget;
  auto* holderLine = new QHBoxLayout(holder);
  holderLine->setContentsMargins(0, 0, 0, 0);
  holderLine->addWidget(row, 1);
  holderLine->addStretch(0);
  return holder;
}

QWidget* BulkImportScreen::buildResultCard() {
  QVBoxLayout* layout = nullptr;
  // Made without a parent and hidden: the constructor's column adopts it, and renderResult shows
  // it only while result_ holds a value.
  resultCard_ = card(nullptr, &layout, QStringLiteral("bulkResultCard"));
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  resultIcon_ = iconLabel(resultCard_, 24);
  resultIcon_->setObjectName(QStringLiteral("bulkResultIcon"));
  top->addWidget(resultIcon_);
  resultTitle_ = makeLabel(resultCard_, "titleMedium");
  resultTitle_->setObjectName(QStringLiteral("bulkResultTitle"));
  top->addWidget(resultTitle_, 1);
  layout->addLayout(top);
  resultSummary_ = makeLabel(resultCard_, "bodyMedium");
  resultSummary_->setObjectName(QStringLiteral("bulkResultSummary"));
  resultSummary_->setWordWrap(true);
  layout->addWidget(resultSummary_);
  resultLines_ = new QVBoxLayout;
  resultLines_->setSpacing(2);
  layout->addLayout(resultLines_);
  resultCard_->hide();
  return resultCard_;
}

QWidget* BulkImportScreen::buildSheet() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("bulkSheet"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  hint_ = makeLabel(page, "bodySmall", {}, "muted");
  hint_->setObjectName(QStringLiteral("bulkHint"));
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  grid_ = new BulkProductGrid(page);
  // Every cell edit revalidates the whole list. The grid's remove action goes through removeRow,
  // which replaces the row list rather than changing it in place.
  grid_->onChanged = [this] { revalidate(); };
  grid_->onRemoveRow = [this](int position) { removeRow(position); };
  column->addWidget(grid_, 1);
  addRow_ = new QPushButton(page);
  addRow_->setObjectName(QStringLiteral("bulkAddRow"));
  setVariant(addRow_, Variant::text);
  addRow_->setCursor(Qt::PointingHandCursor);
  // followTheme reruns this on theme changes, so the add icon keeps the current primary colour.
  followTheme(addRow_, [b = addRow_] { b->setIcon(AppIcons::icon(QStringLiteral("add"), colors(b).primary, 20)); });
  connect(addRow_, &QPushButton::clicked, this, [this] { addRow(); });
  auto* addLine = new QHBoxLayout;
  addLine->addWidget(addRow_);
  addLine->addStretch(1);
  column->addLayout(addLine);
  return page;
}

QWidget* BulkImportScreen::buildCsv() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("bulkCsvScroll"));
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own between the modes and the cards
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("bulkCsv"));
  list->setMaximumWidth(800);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 80);
  column->setSpacing(12);

  // The template card.
  QVBoxLayout* templateColumn = nullptr;
  QFrame* templateCard = card(list, &templateColumn, QStringLiteral("bulkTemplateCard"));
  auto* templateLine = new QHBoxLayout;
  templateLine->setSpacing(12);
  templateIcon_ = iconLabel(templateCard, 32);
  templateLine->addWidget(templateIcon_, 0, Qt::AlignTop);
  auto* templateTexts = new QVBoxLayout;
  templateTexts->setSpacing(2);
  templateTitle_ = makeLabel(templateCard, "titleMedium");
  templateText_ = makeLabel(templateCard, "bodySmall", {}, "muted");
  templateText_->setWordWrap(true);
  templateTexts->addWidget(templateTitle_);
  templateTexts->addWidget(templateText_);
  templateLine->addLayout(templateTexts, 1);
  templateGet_ = new QPushButton(templateCard);
  templateGet_->setObjectName(QStringLiteral("bulkTemplateGet"));
  setVariant(templateGet_, Variant::outlined);
  templateGet_->setCursor(Qt::PointingHandCursor);
  templateGet_->setFocusPolicy(Qt::TabFocus);
  templateGet_->setAutoDefault(true);
  // downloadTemplate returns at once while a save is still running (saving_), so repeated clicks
  // start only one share.
  connect(templateGet_, &QPushButton::clicked, this,
          [this] { detach(downloadTemplate(), QStringLiteral("bulk import template")); });
  templateLine->addWidget(templateGet_, 0, Qt::AlignVCenter);
  templateColumn->addLayout(templateLine);
  column->addWidget(templateCard);

  // The upload card: title, column guide, drop area.
  QVBoxLayout* uploadColumn = nullptr;
  QFrame* uploadCard = card(list, &uploadColumn, QStringLiteral("bulkUploadCard"));
  auto* uploadTop = new QHBoxLayout;
  uploadTitle_ = makeLabel(uploadCard, "titleMedium");
  uploadTop->addWidget(uploadTitle_, 1);
  guideToggle_ = new QPushButton(uploadCard);
  guideToggle_->setObjectName(QStringLiteral("bulkGuideToggle"));
  setVariant(guideToggle_, Variant::link);
  guideToggle_->setCursor(Qt::PointingHandCursor);
  guideToggle_->setFocusPolicy(Qt::TabFocus);
  guideToggle_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
  connect(guideToggle_, &QPushButton::clicked, this, [this] { setGuideOpen(!guideOpen_); });
  uploadTop->addWidget(guideToggle_);
  uploadColumn->addLayout(uploadTop);

  guide_ = new QWidget(uploadCard);
  guide_->setObjectName(QStringLiteral("bulkGuide"));
  auto* guideColumn = new QVBoxLayout(guide_);
  guideColumn->setContentsMargins(0, 0, 0, 0);
  guideColumn->setSpacing(6);
  auto divider = [this] {
    auto* line = new QFrame(guide_);
    setVariant(line, Variant::divider);
    line->setFixedHeight(1);
    return line;
  };
  guideColumn->addWidget(divider());
  guideHeading_ = makeLabel(guide_, "labelLarge");
  guideColumn->addWidget(guideHeading_);
  auto* table = new QGridLayout;
  table->setHorizontalSpacing(8);
  table->setVerticalSpacing(4);
  // Eight name and text pairs; relabel fills them from its eight-entry guide table using the same
  // index.
  for (int i = 0; i < 8; ++i) {
    QLabel* name = makeLabel(guide_, "labelMedium");
    name->setObjectName(QStringLiteral("bulkGuideName%1").arg(i + 1));
    QLabel* text = makeLabel(guide_, "bodySmall", {}, "muted");
    text->setWordWrap(true);
    table->addWidget(name, i, 0, Qt::AlignTop);
    table->addWidget(text, i, 1);
    guideNames_ << name;
    guideTexts_ << text;
  }
  table->setColumnStretch(1, 1);
  guideColumn->addLayout(table);
  guideColumn->addWidget(divider());
  guide_->hide();
  uploadColumn->addWidget(guide_);

  dropArea_ = new CsvDropArea(uploadCard);
  dropArea_->setObjectName(QStringLiteral("bulkDropArea"));
  connect(dropArea_, &QAbstractButton::clicked, this, [this] {
    // Ignored while a file is being parsed. pickFile also refuses to open a second dialog while
    // one is open.
    if (!parsing_) detach(pickFile(), QStringLiteral("bulk import file"));
  });
  uploadColumn->addWidget(dropArea_);
  column->addWidget(uploadCard);
  column->addStretch(1);

  scroll->setWidget(list);
  return scroll;
}

QWidget* BulkImportScreen::buildImportBar() {
  importBar_ = new QWidget;
  importBar_->setObjectName(QStringLiteral("bulkImportBar"));
  auto* line = new QHBoxLayout(importBar_);
  line->setContentsMargins(0, 4, 0, 4);
  // The label starts empty. revalidate sets it from the valid-row count and decides whether the
  // bar shows at all.
  importButton_ = new FormSubmitButton({.label = QString(), .onPressed = [this] { import(); }}, importBar_);
  importButton_->setObjectName(QStringLiteral("bulkImportButton"));
  importButton_->setMaximumWidth(680);
  line->addStretch(1);
  line->addWidget(importButton_, 100);
  line->addStretch(1);
  return importBar_;
}

// Category names come from the inventory notifier and follow its changes. follow is also run once
// here, so the grid has the current names immediately.
void BulkImportScreen::onFirstShow() {
  InventoryNotifier& inventory = container().read(inventoryProvider);
  auto follow = [this, &inventory] {
    QStringList names;
    for (const Category& category : inventory.state().categories) names << category.name;
    grid_->setCategoryNames(names);
  };
  watchNotifier(inventory, this, follow);
  follow();
  focusFirstCell();
}

void BulkImportScreen::focusFirstCell() { focusRow(0); }

// Does nothing for a position the grid has no row for. Otherwise it puts the keyboard on the row's
// first field and scrolls that field into view.
void BulkImportScreen::focusRow(int position) {
  BulkGridDataRow* row = grid_->rowAt(position);
  if (!row) return;
  // As a spreadsheet's cursor lands on a cell: its text selected, so typing replaces it.
  QLineEdit* name = row->field(0);
  name->setFocus(Qt::OtherFocusReason);
  name->selectAll();
  grid_->reveal(name);
}

// Escape leaves the page from anywhere in it, before Page's own key handling runs.
void BulkImportScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    leave();
    return;
  }
  Page::keyPressEvent(event);
}

void BulkImportScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  setTitle(t(l, "Bulk Import", "Ingiza kwa Wingi"));
  modeSheet_->setText(t(l, "Enter in app", "Andika hapa"));
  modeCsv_->setText(t(l, "Upload CSV", "Pakia CSV"));
  modeSheet_->setAccessibleName(modeSheet_->text());
  modeCsv_->setAccessibleName(modeCsv_->text());
  hint_->setText(t(l, "Empty rows are skipped. Fill name, cost, and selling price to import.",
                   "Mistari mitupu inarukwa. Jaza jina, bei ya gharama, na bei ya kuuza ili kuingiza."));
  addRow_->setText(t(l, "Add row", "Ongeza mstari"));
  addRow_->setAccessibleName(addRow_->text());
  templateTitle_->setText(t(l, "Download Template", "Pakua Kiolezo"));
  templateText_->setText(t(l, "CSV template with column guidelines and examples",
                           "Kiolezo cha CSV chenye miongozo ya safu na mifano"));
  templateGet_->setText(t(l, "Get", "Pata"));
  // The Get button is announced by the card's title, since "Get" alone does not say what is
  // fetched.
  templateGet_->setAccessibleName(templateTitle_->text());
  uploadTitle_->setText(t(l, "Upload File", "Pakia Faili"));
  guideHeading_->setText(t(l, "Column reference", "Rejeleo la safu"));
  const char* guide[8][4] = {
      {"Category", "Kundi", "Optional. Created automatically if new.", "Hiari. Linaundwa moja kwa moja kama ni jipya."},
      {"Product Name *", "Jina la Bidhaa *", "Required.", "Inahitajika."},
      {"Unit", "Kitengo", "pcs, kg, g, L, mL, box, pack … Default: pcs",
       "pcs, kg, g, L, mL, box, pack … Chaguo-msingi: pcs"},
      {"Cost Price *", "Bei ya Gharama *", "Required. Must be greater than 0.", "Inahitajika. Lazima iwe zaidi ya 0."},
      {"Selling Price *", "Bei ya Kuuza *", "Required.", "Inahitajika."},
      {"Reorder Level", "Kiwango cha Kuagiza Tena", "Optional. Default: 0", "Hiari. Chaguo-msingi: 0"},
      {"Initial Stock", "Stoki ya Awali", "Optional. Records an opening stock movement.",
       "Hiari. Inarekodi mwendo wa stoki ya ufunguzi."},
      {"Expiry", "Tarehe ya kuisha", "Optional. YYYY-MM-DD.", "Hiari. YYYY-MM-DD."}};
  // The names share one column, 120 wide or as wide as the longest name on one line.
  int nameWidth = 120;
  for (int i = 0; i < 8; ++i) {
    guideNames_[i]->setText(t(l, guide[i][0], guide[i][1]));
    guideTexts_[i]->setText(t(l, guide[i][2], guide[i][3]));
    // With 2 pixels to spare: a name measuring 150 sets every name to 152 wide, while names all
    // under 118 keep 120.
    nameWidth = std::max(nameWidth, guideNames_[i]->fontMetrics().horizontalAdvance(guideNames_[i]->text()) + 2);
  }
  for (QLabel* name : std::as_const(guideNames_)) name->setFixedWidth(nameWidth);
  // render and revalidate set the texts of the guide toggle, drop area, result card and import
  // button, so those change language here too.
  render();
}

void BulkImportScreen::setMode(Mode mode) {
  if (mode == mode_) {  // the chosen segment pressed again: it stays chosen, the result stays
    render();
    return;
  }
  // Chosen by a click, the keyboard is in the page that goes: Qt would pass it on to the next stop
  // in the page that comes, ringed though no key was pressed.
  if (QWidget* focused = QApplication::focusWidget(); focused && stack_->currentWidget()->isAncestorOf(focused))
    focused->clearFocus();
  mode_ = mode;
  // A result belongs to the mode it was made in. Changing mode hides the result card and lets the
  // import bar come back.
  result_.reset();
  render();
}

void BulkImportScreen::setGuideOpen(bool open) {
  guideOpen_ = open;
  render();
}

QList<ParsedRow> BulkImportScreen::parsedFromGrid() const {
  return bulk::parsedFromGrid(AppLocalizations::of(this), rows_);
}

// Zero while the page is hidden; otherwise the count found by the last revalidate.
int BulkImportScreen::gridValidCount() const { return isVisible() ? validCount_ : 0; }

// Parsed rows are numbered from 1 and the grid's error map from 0, hence rowNumber − 1 below.
void BulkImportScreen::revalidate() {
  const QList<ParsedRow> parsed = parsedFromGrid();
  QMap<int, QString> errors;
  for (const ParsedRow& row : parsed)
    if (row.error) errors.insert(row.rowNumber - 1, *row.error);
  // A row the server refused wears its reason as a row with an error does, until it is edited.
  for (const RefusedRow& refused : std::as_const(refusals_)) {
    // A refusal is matched by pointer, so a refused row keeps its mark after rows above it are
    // removed. A refusal with no row, or whose row has left the grid (index −1), marks nothing.
    const int at = refused.row ? int(rows_.indexOf(refused.row)) : -1;
    // A parse error takes precedence. The refusal reason shows only while the row still equals
    // what was sent: editing a cell clears it, and undoing the edit brings it back.
    if (at >= 0 && !errors.contains(at) && *refused.row == refused.sent) errors.insert(at, refusalReason(refused));
  }
  grid_->setRowErrors(errors);
  validCount_ = bulk::validCount(parsed);
  // The add button turns off once the grid holds bulk::maxRows rows, matching addRow's own guard.
  addRow_->setEnabled(rows_.size() < bulk::maxRows);
  const AppLocalizations& l = AppLocalizations::of(this);
  if (importing_)
    importButton_->setLabel(t(l, "Importing…", "Inaingiza…"));
  else if (validCount_ == 1)
    importButton_->setLabel(t(l, "Import 1 Product", "Ingiza Bidhaa 1"));
  else
    importButton_->setLabel(l.text(QStringLiteral("Import %1 Products"), QStringLiteral("Ingiza Bidhaa %1"))
                                .arg(validCount_));
  importButton_->setAccessibleName(importButton_->label());
  // The bar shows only in sheet mode, with no result card open and at least one valid row.
  // importing_ changes only the label, so the bar stays visible while an import runs.
  importBar_->setVisible(mode_ == Mode::sheet && !result_ && validCount_ >= 1);
}

// Rebuilds every look from mode_, guideOpen_, parsing_, fileName_, fileRefused_ and result_, so
// each change of that state ends with a call here.
void BulkImportScreen::render() {
  const AppLocalizations& l = AppLocalizations::of(this);
  const bool sheet = mode_ == Mode::sheet;
  modeSheet_->setChecked(sheet);
  modeCsv_->setChecked(!sheet);
  setVariant(modeSheet_, sheet ? Variant::segmentSelected : Variant::segment);
  setVariant(modeCsv_, sheet ? Variant::segment : Variant::segmentSelected);
  const AppColorScheme& c = colors(this);
  // The chosen segment is filled in the primary colour.
  modeSheet_->setIcon(AppIcons::icon(QStringLiteral("grid_on"), sheet ? c.onPrimary : c.onSurfaceVariant, 18));
  modeCsv_->setIcon(AppIcons::icon(QStringLiteral("upload"), sheet ? c.onSurfaceVariant : c.onPrimary, 18));
  paintIcon(templateIcon_, QStringLiteral("table_chart"), c.primary);
  templateGet_->setIcon(AppIcons::icon(QStringLiteral("download"), c.primary, 18));
  stack_->setCurrentIndex(sheet ? 0 : 1);

  guide_->setVisible(guideOpen_);
  guideToggle_->setText(guideOpen_ ? t(l, "Hide guide", "Ficha mwongozo") : t(l, "Column guide", "Mwongozo wa safu"));
  guideToggle_->setAccessibleName(guideToggle_->text());
  guideToggle_->setIcon(AppIcons::icon(guideOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                       colors(this).primary, 18));

  // fileName_ is set as soon as a file is picked, so while parsing the drop area already shows the
  // name with the success icon, marked busy.
  dropArea_->setBusy(parsing_);
  if (fileName_ && fileRefused_) {
    // A refused file keeps its name, but not the look of one that loaded.
    dropArea_->showIcon(QStringLiteral("error_outline"), colors(this).error);
    dropArea_->setTexts(*fileName_,
                        t(l, "File not loaded. Tap to choose a different file",
                          "Faili halijapakiwa. Bonyeza kuchagua faili tofauti"),
                        true);
  } else if (fileName_) {
    dropArea_->showIcon(QStringLiteral("check_circle"), semanticColors(this).success);
    dropArea_->setTexts(*fileName_, t(l, "Tap to choose a different file", "Bonyeza kuchagua faili tofauti"), true);
  } else {
    dropArea_->showIcon(QStringLiteral("upload_file"), colors(this).onSurfaceVariant);
    dropArea_->setTexts(t(l, "Tap to load a CSV into the spreadsheet", "Bonyeza kupakia CSV kwenye jedwali"),
                        t(l, ".csv format only", ".csv pekee"), false);
  }

  // revalidate runs last because the import bar's visibility depends on the mode_ and result_ just
  // rendered.
  renderResult();
  revalidate();
}

void BulkImportScreen::renderResult() {
  resultCard_->setVisible(result_.has_value());
  // Old error lines are deleted on every call, widget and layout item both, so repeated renders do
  // not stack them.
  while (QLayoutItem* item = resultLines_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!result_) return;
  const AppLocalizations& l = AppLocalizations::of(this);
  const AppSemanticColors& s = semanticColors(this);
  // A partial import is never shown as complete: failed rows warn even without their lines.
  const bool complete = result_->errors.isEmpty() && result_->failed <= 0;
  // Created 3 with failed 0 and no error lines gives the success title. Failed 1 with no lines
  // still gives the warning title.
  paintIcon(resultIcon_, complete ? QStringLiteral("check_circle") : QStringLiteral("warning"),
            complete ? s.success : s.warning);
  resultTitle_->setText(complete ? t(l, "Import Complete", "Uingizaji Umekamilika")
                                 : t(l, "Import Finished with Errors", "Uingizaji Umemaliza na Makosa"));
  setTextTone(resultTitle_, complete ? "success" : "warning");
  // Created 3 with failed 2 reads "3 products imported, 2 skipped."; a failed count of 0 adds
  // nothing.
  QString summary = result_->created == 1
                        ? t(l, "1 product imported", "bidhaa 1 imeingizwa")
                        : l.text(QStringLiteral("%1 products imported"), QStringLiteral("bidhaa %1 zimeingizwa"))
                              .arg(result_->created);
  if (result_->failed >= 1)
    summary += l.text(QStringLiteral(", %1 skipped"), QStringLiteral(", %1 zimeruka")).arg(result_->failed);
  resultSummary_->setText(summary + QStringLiteral("."));
  // When the server named refused rows, their lines replace its error texts. They are rebuilt on
  // every render, so the row numbers follow rows added or removed since.
  if (!result_->refused.isEmpty()) {
    result_->errors.clear();
    for (const RefusedRow& refused : std::as_const(result_->refused)) result_->errors << refusalLine(refused);
  }
  for (int i = 0; i < result_->errors.size(); ++i) {
    QLabel* line = makeLabel(resultCard_, "bodySmall", QStringLiteral("• ") + result_->errors[i], "error");
    line->setObjectName(QStringLiteral("bulkResultLine%1").arg(i + 1));
    line->setWordWrap(true);
    resultLines_->addWidget(line);
  }
}

QString BulkImportScreen::refusalLine(const RefusedRow& refused) const {
  const AppLocalizations& l = AppLocalizations::of(this);
  // The row where the grid shows it now (rows above it may have left); a row removed since keeps
  // the number it had when sent.
  const int at = refused.row ? int(rows_.indexOf(refused.row)) : -1;
  // A row sent as row 5 reads "Row 4" after a row above it is removed, and "Row 5" if it is itself
  // removed.
  QString line = l.text(QStringLiteral("Row %1"), QStringLiteral("Mstari %1")).arg(at >= 0 ? at + 1 : refused.sentAt);
  if (!refused.name.isEmpty()) line += QStringLiteral(" (%1)").arg(refused.name);
  return line + QStringLiteral(": ") + refusalReason(refused);
}

QString BulkImportScreen::refusalReason(const RefusedRow& refused) const {
  return refused.error.isEmpty() ? t(AppLocalizations::of(this), "Unknown error", "Hitilafu isiyojulikana")
                                 : refused.error;
}

// The grid always receives the whole new list; callers build a changed copy rather than editing
// rows_ in place.
void BulkImportScreen::setRows(QList<BulkRow> rows) {
  rows_ = std::move(rows);
  grid_->setRows(rows_);
  revalidate();
  if (result_ && !result_->refused.isEmpty()) renderResult();  // the rows' numbers may have moved
}

// Ignored at bulk::maxRows. Otherwise the new row's name field takes focus and is scrolled into
// view.
void BulkImportScreen::addRow() {
  if (rows_.size() >= bulk::maxRows) return;
  QList<BulkRow> rows = rows_;
  rows << std::make_shared<BulkGridRow>();
  setRows(std::move(rows));
  if (BulkGridDataRow* last = grid_->rowAt(int(rows_.size()) - 1)) {
    last->field(0)->setFocus(Qt::OtherFocusReason);
    grid_->reveal(last->field(0));
  }
}

void BulkImportScreen::removeRow(int position) {
  if (position < 0 || position >= rows_.size()) return;
  QList<BulkRow> rows = rows_;
  rows.removeAt(position);
  // Removing the last row leaves one blank row, so the grid is never empty.
  if (rows.isEmpty()) rows = blankRows(1);
  setRows(std::move(rows));
}

// Wraps each plain row in its own shared object before it replaces the grid's rows.
void BulkImportScreen::showRows(QList<BulkGridRow> rows) {
  QList<BulkRow> shared;
  for (BulkGridRow& row : rows) shared << std::make_shared<BulkGridRow>(std::move(row));
  setRows(std::move(shared));
}

void BulkImportScreen::showResult(ImportResult result) {
  result_ = std::move(result);
  render();
}

void BulkImportScreen::showError(const QString& text) { showAppToast(this, text, true); }

// A second press while an import runs is ignored. Invalid rows are skipped, and nothing is sent
// when no row is valid.
void BulkImportScreen::import() {
  if (importing_) return;
  const QList<ParsedRow> parsed = parsedFromGrid();
  QList<OrderedJsonObject> items;
  QList<BulkRow> sent;
  QList<BulkGridRow> snapshot;
  QList<int> sentAt;
  // Four lists kept in step with items: index i of each belongs to the i-th item sent. applyResult
  // uses that to map the server's indexes back to grid rows.
  for (const ParsedRow& row : parsed) {
    if (!row.isValid()) continue;
    items << bulk::bulkItem(row);
    sent << rows_[row.rowNumber - 1];
    // A copy of the row's values at sending time. It is compared later to tell whether the row was
    // edited while the request ran.
    snapshot << *rows_[row.rowNumber - 1];
    sentAt << row.rowNumber;
  }
  if (items.isEmpty()) return;
  const AppLocalizations& l = AppLocalizations::of(this);
  // The limit is checked after the valid rows are gathered, so more than bulk::maxRows valid rows
  // shows the message and sends nothing.
  if (items.size() > bulk::maxRows) {
    showError(t(l, "You can import at most 100 products at a time.",
                "Unaweza kuingiza bidhaa 100 pekee kwa wakati mmoja."));
    return;
  }
  QPointer<BulkImportScreen> self(this);
  runAction<BulkCreateResult>(
      this,
      ActionBusy::of(importButton_).and_(ActionBusy::calling([self](bool busy) {
        if (!self) return;
        self->importing_ = busy;
        self->revalidate();
      })),
      [this, items] { return bulk_->importProducts(items); },
      [this, sent, snapshot, sentAt](const BulkCreateResult& answer) { applyResult(sent, snapshot, sentAt, answer); });
}

void BulkImportScreen::applyResult(const QList<BulkRow>& sent, const QList<BulkGridRow>& snapshot,
                                   const QList<int>& sentAt, const BulkCreateResult& answer) {
  // The new outcome replaces any earlier one; refused starts empty and is filled below.
  result_ = ImportResult{answer.created, answer.failed, answer.errors, {}};
  // The server counts the items it was sent; the person counts the grid's rows.
  for (const BulkCreateResult::Refusal& refusal : answer.refusals) {
    // A refusal whose index is outside what was sent keeps no row and is numbered index + 1, so
    // index 7 reads as row 8.
    const bool known = refusal.index >= 0 && refusal.index < sent.size();
    result_->refused << RefusedRow{known ? sent[refusal.index] : nullptr,
                                   known ? sentAt[refusal.index] : int(refusal.index + 1), refusal.name, refusal.error,
                                   known ? snapshot[refusal.index] : BulkGridRow{}};
  }
  // Kept apart from result_ so revalidate can go on marking refused rows even after a mode change
  // closes the result card.
  refusals_ = result_->refused;
  // Rows the server took leave the grid, unless edited since they were sent.
  QList<BulkRow> rows = rows_;
  for (qint64 index : answer.okIndexes) {
    if (index < 0 || index >= sent.size()) continue;
    const BulkRow& row = sent[index];
    // Compared by value with the snapshot, while removeOne removes by pointer. With grid rows 2, 5
    // and 7 sent and okIndexes 0 and 2, rows 2 and 7 leave, and the refused row 5 becomes row 4.
    if (*row == snapshot[index]) rows.removeOne(row);
  }
  // When every row was taken, the grid starts again with bulk::startRows blank rows.
  if (rows.isEmpty()) rows = blankRows(bulk::startRows);
  // Skipped when no row was removed; render below runs either way.
  if (rows != rows_) setRows(std::move(rows));
  render();
  // The import bar has gone under the result: the keyboard goes on at the first row that still
  // needs the person (refused or not valid), or at the top of the grid, never on the back arrow.
  const QList<int> marked = grid_->rowErrors().keys();
  focusRow(marked.isEmpty() ? 0 : marked.first());
}

QCoro::Task<> BulkImportScreen::pickFile() {
  // One dialog at a time: the drop area can be pressed again while one is open (a key that reached
  // the window beside it).
  if (parsing_ || picking_) co_return;
  // picking_ is cleared on every way out of the dialog, a throw included, so a failed dialog does
  // not block the next one.
  picking_ = true;
  QPointer<BulkImportScreen> self(this);
  std::shared_ptr<FilePicker> picker = container().readShared(filePickerProvider);
  const AppLocalizations& l = AppLocalizations::of(this);
  auto picking = picker->pickFile(t(l, "Upload File", "Pakia Faili"), QStringLiteral("CSV files (*.csv)"));
  std::optional<QString> path;
  try {
    // The page may be destroyed while the dialog is open, so nothing but the QPointer is touched
    // until it has been checked.
    path = co_await std::move(picking);
  } catch (...) {
    if (self) self->picking_ = false;
    co_return;  // the dialog failed: the page stays as it was
  }
  if (self) self->picking_ = false;
  // A cancelled dialog gives no path and leaves the page as it was.
  if (!self || !path || self->parsing_) co_return;
  // From here the drop area shows the file's name as busy, and any earlier result card is gone.
  parsing_ = true;
  result_.reset();
  fileName_ = QFileInfo(*path).fileName();
  fileRefused_ = false;
  render();

  // The file is read and parsed off the GUI thread. The page is checked again through the QPointer
  // once the result arrives.
  auto reading = QtConcurrent::run(readFile, *path);
  const FileOutcome outcome = co_await std::move(reading);
  if (!self || !isStillShown()) co_return;
  parsing_ = false;
  // A file with no rows is also marked refused, so the drop area shows the error look for it.
  fileRefused_ = outcome.failure != FileOutcome::Failure::none || outcome.rows.rows.isEmpty();
  const AppLocalizations& text = AppLocalizations::of(this);
  using Failure = FileOutcome::Failure;
  switch (outcome.failure) {
    // An unreadable file gets no toast, only the drop area's error look beside its name.
    case Failure::unreadable:
      render();
      co_return;
    case Failure::tooLarge:
      render();
      showError(t(text, "The file is too large (over 1 MB).", "Faili ni kubwa mno (zaidi ya MB 1)."));
      co_return;
    case Failure::unclosedQuote:
    case Failure::notText:
    case Failure::other: {
      render();
      QString reason = outcome.message;
      if (outcome.failure == Failure::unclosedQuote)
        reason = text.text(QStringLiteral("quote opened on line %1 is not closed"),
                           QStringLiteral("nukuu iliyofunguliwa kwenye mstari %1 haijafungwa"))
                     .arg(outcome.line);
      if (outcome.failure == Failure::notText)
        reason = text.text(QStringLiteral("line %1 is not readable text. Save the file from your spreadsheet as "
                                          "\u201CCSV UTF-8\u201D and load it again."),
                           QStringLiteral("mstari %1 hausomeki. Hifadhi faili kutoka programu yako ya lahajedwali "
                                          "kama \u201CCSV UTF-8\u201D kisha uipakie tena."))
                     .arg(outcome.line);
      showError(t(text, "Failed to parse file: ", "Imeshindwa kuchanganua faili: ") + reason);
      co_return;
    }
    case Failure::none:
      break;
  }
  if (outcome.rows.rows.isEmpty()) {
    render();
    showError(t(text, "The file is empty.", "Faili ni tupu."));
    co_return;
  }
  // The loaded rows replace everything in the grid, and the page switches to the spreadsheet with
  // no result card.
  QList<BulkRow> rows;
  for (const BulkGridRow& row : outcome.rows.rows) rows << std::make_shared<BulkGridRow>(row);
  mode_ = Mode::sheet;
  result_.reset();
  setRows(std::move(rows));
  render();
  // The drop area the keyboard was on is gone: it goes on in the loaded rows, not on the arrow;
  // from the next turn, so the first row's editors are not made in the turn that paints the rows.
  QTimer::singleShot(0, this, [this] { focusFirstCell(); });
  const int count = int(outcome.rows.rows.size());
  // When rows.cut is set, the limit message takes the place of the count toast; the rows loaded
  // still stay in the grid.
  if (outcome.rows.cut)
    showError(t(text, "You can import at most 100 products at a time.",
                "Unaweza kuingiza bidhaa 100 pekee kwa wakati mmoja."));
  else if (count == 1)
    showAppToast(this, t(text, "1 product loaded into the spreadsheet. Review and import.",
                         "Bidhaa 1 imepakiwa kwenye jedwali. Hakiki kisha uingize."));
  else
    showAppToast(this, text.text(QStringLiteral("%1 products loaded into the spreadsheet. Review and import."),
                                 QStringLiteral("Bidhaa %1 zimepakiwa kwenye jedwali. Hakiki kisha uingize."))
                           .arg(count));
}

// Returns at once while a share is still running. If the page is gone after the await, nothing
// else is touched, and a failure is reported only while the page is still shown.
QCoro::Task<> BulkImportScreen::downloadTemplate() {
  if (saving_) co_return;
  saving_ = true;
  QPointer<BulkImportScreen> self(this);
  std::shared_ptr<ShareService> share = container().readShared(shareServiceProvider);
  bool failed = false;
  try {
    auto sharing = share->share(bulk::templateCsv(), QStringLiteral("zorvek-inventory-template.csv"),
                                QStringLiteral("Zorvek Inventory Import Template"));
    co_await std::move(sharing);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  saving_ = false;
  if (failed && isStillShown())
    showError(t(AppLocalizations::of(this), "Could not save the file.", "Imeshindwa kuhifadhi faili."));
}
