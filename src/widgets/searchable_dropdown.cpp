/*
 * A searchable picker: a field-like button that opens a sheet with a query, results and a choice.
 * SearchableDropdownBase shows the chosen label, or the hint muted, and on a click, Enter or Space
 * opens a new SearchSheet in the OverlayHost with copies of its callbacks. SearchSheet runs
 * `search_` on every text change and numbers each call, so only the newest answer is applied.
 * render then shows the loading, empty or list page. choose closes the overlay, then hands the
 * item to onSelected.
 */
#include "widgets/searchable_dropdown.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "widgets/overlay_host.h"
#include "theme/app_typography.h"
#include "theme/field_metrics.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/shimmer.h"
#include "widgets/sheet_handle.h"
#include "platform/detach.h"

namespace {

// These indices match the order of the addWidget calls on area_ in the SearchSheet constructor.
enum Page { loadingPage = 0, emptyPage = 1, listPage = 2 };

QWidget* loadingPlaceholder(QWidget* parent) {
  auto* skeleton = new ShimmerDropdownList(parent);
  skeleton->setObjectName("searchLoading");
  return skeleton;
}

// WindowText colours a label; Text colours text in an editable or item widget.
void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
}

}  // namespace

SearchSheet::SearchSheet(const QString& hint, Search search, Label itemLabel, Select onSelected, QWidget* parent)
    : QWidget(parent),
      search_(std::move(search)),
      itemLabel_(std::move(itemLabel)),
      onSelected_(std::move(onSelected)) {
  setObjectName("searchSheet");
  auto* layout = new QVBoxLayout(this);
  // The list ends inside the sheet's rounded edge, not on it.
  layout->setContentsMargins(0, 8, 0, 16);
  layout->setSpacing(0);
  layout->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
  layout->addSpacing(12);

  query_ = new QLineEdit(this);
  query_->setObjectName("searchQuery");
  // "Search chagua mteja..." mixed the languages: the prefix follows the sheet's language.
  relabelOnLanguageChange(query_, [this, hint](const AppLocalizations& l10n) {
    // The prefix comes from l10n.text in the sheet's language, and the hint is lowercased, so hint
    // "Customer" gives "Search customer...".
    const QString placeholder =
        l10n.text(QStringLiteral("Search "), QStringLiteral("Tafuta ")) + hint.toLower() + QStringLiteral("...");
    query_->setPlaceholderText(placeholder);
    query_->setAccessibleName(placeholder);
  });
  // Qt's own clear button sits at the end; only the magnifier is added by hand.
  query_->setClearButtonEnabled(true);
  QAction* magnifier = query_->addAction(QIcon(), QLineEdit::LeadingPosition);
  magnifier->setObjectName(QStringLiteral("searchMagnifier"));
  followTheme(query_, [this, magnifier] {
    magnifier->setIcon(AppIcons::icon(QStringLiteral("search"), colors(this).onSurfaceVariant, 20));
  });
  setVariant(query_, Variant::searchField);
  auto* queryRow = new QHBoxLayout;
  queryRow->setContentsMargins(16, 0, 16, 0);
  queryRow->addWidget(query_);
  layout->addLayout(queryRow);
  layout->addSpacing(8);

  area_ = new QStackedWidget(this);
  area_->addWidget(loadingPlaceholder(area_));
  auto* empty = new QLabel(QStringLiteral("No results found"), area_);
  empty->setObjectName("searchEmpty");
  empty->setAlignment(Qt::AlignCenter);
  empty->setFont(AppTypography::bodyMedium().font());
  setTextColor(empty, colors(this).onSurfaceVariant);
  area_->addWidget(empty);
  list_ = new QListWidget(area_);
  list_->setObjectName("searchResults");
  // The SearchFromTop is made here because it needs the list it scrolls.
  fromTop_ = SearchFromTop(list_);
  list_->setFrameShape(QFrame::NoFrame);
  // One highlighted row, so arrow keys show where Enter will land.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setFont(AppTypography::bodyLarge().font());
  setVariant(list_, Variant::searchResults);
  area_->addWidget(list_);
  layout->addWidget(area_, 1);

  // The filter sees the field's keys before the line edit does, so Down and Enter can be taken
  // over.
  query_->installEventFilter(this);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  // Every change runs a search at once, untrimmed; nothing is debounced or cancelled.
  connect(query_, &QLineEdit::textChanged, this,
          [this](const QString& text) { detach(this->search(text), QStringLiteral("dropdown search")); });

  // The constructor's empty query follows at once, and its render switches to the loading page,
  // then to whatever the empty query returns.
  area_->setCurrentIndex(emptyPage);
  detach(this->search(QString()), QStringLiteral("dropdown search"));
}

bool SearchSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == query_ && event->type() == QEvent::KeyPress && area_->currentIndex() == listPage &&
      list_->count() > 0) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down) {
      list_->setFocus(Qt::TabFocusReason);
      // With no current row (-1), the first row becomes current.
      list_->setCurrentRow(std::max(0, list_->currentRow()));
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the field picks the current row, or the first when none is current.
      choose(std::max(0, list_->currentRow()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SearchSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus is put in the query each time the sheet shows, so typing starts at once.
  query_->setFocus(Qt::PopupFocusReason);
}

QCoro::Task<> SearchSheet::search(QString query) {
  QPointer<SearchSheet> self(this);
  // Each call takes the next serial. If "a" and then "ab" are typed, they get 1 and 2, and when
  // the answer for "a" arrives last, 1 != 2 drops it.
  const quint64 serial = ++latest_;
  // The rows on screen before this search are recorded, so a scroll to the top follows once new
  // rows show.
  fromTop_.searching(results_.data());
  loading_ = true;
  render();
  std::optional<std::vector<std::any>> answer;
  try {
    // Bound first: g++ 12 may destroy temporaries of a co_await expression twice.
    auto searching = search_(std::move(query));
    answer = co_await std::move(searching);
  } catch (const std::exception&) {
    // A failed search is silent: the earlier list stays.
  } catch (...) {
  }
  // Closed meanwhile, or a newer query was asked since: this answer is stale.
  if (!self || serial != latest_) co_return;
  // A failed newest search keeps the earlier results but still leaves the loading state, so the
  // old list or the empty page returns.
  if (answer) results_ = std::move(*answer);
  loading_ = false;
  render();
}

void SearchSheet::render() {
  // While a read is out, the loading page covers the others.
  if (loading_) {
    area_->setCurrentIndex(loadingPage);
    return;
  }
  if (results_.empty()) {
    area_->setCurrentIndex(emptyPage);
    return;
  }
  // The list is rebuilt from all results on each render, which also resets its current row.
  list_->clear();
  for (const auto& item : results_) list_->addItem(itemLabel_(item));
  area_->setCurrentIndex(listPage);
  // The rows have been shown here, so fromTop_ can scroll when they differ from those the search
  // began over.
  fromTop_.shown(results_.data(), loading_);
}

void SearchSheet::choose(int row) {
  // Rows out of range, such as -1, are ignored.
  if (row < 0 || row >= static_cast<int>(results_.size())) return;
  // The item and the callback are copied to locals, so they survive even if closing the overlay
  // destroys the sheet.
  const std::any item = results_[row];
  Select onSelected = onSelected_;
  // Close first: the owner may open something else (or rebuild the form) in its handler.
  OverlayHost::close(this);
  if (onSelected) onSelected(item);
}

SearchableDropdownBase::SearchableDropdownBase(QString hint, std::optional<QString> selectedLabel, QWidget* icon,
                                               SearchSheet::Search search, SearchSheet::Label itemLabel,
                                               SearchSheet::Select onSelected, QWidget* parent)
    : QWidget(parent),
      hint_(std::move(hint)),
      selectedLabel_(std::move(selectedLabel)),
      search_(std::move(search)),
      itemLabel_(std::move(itemLabel)),
      onSelected_(std::move(onSelected)) {
  setObjectName("searchableDropdown");
  // StrongFocus lets both Tab and a click put the keyboard on the field.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // A leading icon and the text in the fields' columns, as a line field's above or below.
  row->setContentsMargins(FieldMetrics::iconInset, 14, 12, 14);
  row->setSpacing(FieldMetrics::iconGap);
  if (icon) {
    // The icon becomes a child and lets clicks through, so a press anywhere on the row opens the
    // sheet.
    icon->setParent(this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
  }
  text_ = new QLabel(this);
  text_->setObjectName("searchableDropdownText");
  text_->setTextFormat(Qt::PlainText);
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text_, 1);
  text_->setFont(AppTypography::bodyMedium().font());
  auto* chevron = new AppIcon(QStringLiteral("expand_more"), 24, this);
  chevron->setObjectName("searchableDropdownChevron");
  chevron->setColor(colors(this).onSurfaceVariant);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(chevron);
  relabel();
}

void SearchableDropdownBase::setSelectedLabel(std::optional<QString> label) {
  selectedLabel_ = std::move(label);
  relabel();
}

void SearchableDropdownBase::relabel() {
  // The chosen label, or the hint when nothing is chosen; the accessible name follows the same
  // rule.
  text_->setText(selectedLabel_.value_or(hint_));
  setAccessibleName(selectedLabel_.value_or(hint_));
  setTextColor(text_, selectedLabel_ ? colors(this).onSurface : colors(this).onSurfaceVariant);
  // The "muted" property marks the hint state for style sheet rules.
  text_->setProperty("muted", !selectedLabel_.has_value());
}

void SearchableDropdownBase::openSheet() {
  // Without an overlay host, nothing opens.
  OverlayHost* host = OverlayHost::of(this);
  if (!host) return;
  OverlayOptions options;
  // A dialog on a wide window, as every sheet there, clear of the window's edges.
  options.presentation = OverlayPresentation::adaptive;
  options.heightFactor = 0.6;
  options.minHeightFactor = 0.4;
  options.maxHeightFactor = 0.9;
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("searchSheetPanel");
  // The result is not used: the sheet hands the choice to onSelected itself.
  host->open(new SearchSheet(hint_, search_, itemLabel_, onSelected_), options);
}

void SearchableDropdownBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // With the keyboard on it, the house focus ring (2 px in the on-surface colour) replaces the
  // quiet outline.
  const bool focused = hasFocus();
  p.setPen(focused ? QPen(colors(this).onSurface, 2) : QPen(colors(this).outlineVariant, 1));
  p.setBrush(colors(this).surface);
  // The inset is half the pen width (1 for 2 px, 0.5 for 1 px), so the stroke stays inside the
  // widget.
  const qreal inset = focused ? 1.0 : 0.5;
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

void SearchableDropdownBase::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // A repaint switches between the focus ring and the outline.
  update();
}

void SearchableDropdownBase::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void SearchableDropdownBase::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release inside the field opens the sheet, so a press dragged off it does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    openSheet();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SearchableDropdownBase::keyPressEvent(QKeyEvent* event) {
  // Return, Enter and Space open the sheet; other keys, Tab among them, go to QWidget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    openSheet();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SearchableDropdownBase::changeEvent(QEvent* event) {
  // A theme switch: the text colour follows it.
  if (event->type() == QEvent::PaletteChange) relabel();
  QWidget::changeEvent(event);
}
