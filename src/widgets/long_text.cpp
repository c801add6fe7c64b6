#include "widgets/long_text.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_toast.h"
#include "widgets/text_label.h"

namespace LongText {

namespace {
// Where the shown start of `text` ends: after kShownChars characters or kShownLines lines. Looks
// at no more than that.
qsizetype shownEnd(const QString& text) {
  const qsizetype limit = std::min(text.size(), kShownChars);
  int lines = 1;
  for (qsizetype i = 0; i < limit; ++i) {
    if (text.at(i) == QLatin1Char('\n') && ++lines > kShownLines) return i;
  }
  return limit;
}

// `end`, or the start of the character `end` falls in: a cut there leaves no half of a surrogate
// pair, no accent without its letter, no half of a flag or a joined emoji. Whether `end` is a
// boundary depends on what comes before it and on the one character after it, so the finder is
// given that much of the text and no more.
qsizetype characterStart(const QString& text, qsizetype end) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).first(std::min(text.size(), end + 2)));
  finder.setPosition(end);
  if (finder.isAtBoundary()) return end;
  return std::max<qsizetype>(0, finder.toPreviousBoundary());
}
}  // namespace

bool isCut(const QString& text) { return shownEnd(text) < text.size(); }

QString shown(const QString& text) {
  const qsizetype end = shownEnd(text);
  if (end >= text.size()) return text;
  return text.left(characterStart(text, end)) + QStringLiteral("…");
}

QString elidedLine(const QString& text, const QFontMetrics& metrics, int width) {
  const QString all = shown(text);
  // A start wider than the line is elided where the whole text would be; one that fits may not be
  // the whole, so a longer start is tried.
  qsizetype length = width / std::max(1, metrics.averageCharWidth()) + 16;
  for (; length < all.size(); length *= 2) {
    const QString start = all.left(characterStart(all, length));
    const QString elided = metrics.elidedText(start, Qt::ElideRight, width);
    if (elided != start) return elided;
  }
  return metrics.elidedText(all, Qt::ElideRight, width);
}

QString breakable(const QString& text) {
  QString out;
  qsizetype run = 0;
  for (const QChar c : text) {
    // Never between the two halves of one character, nor before a blank that breaks the run.
    if (run >= kLongestRun && !c.isLowSurrogate() && !c.isSpace()) {
      out.append(QChar(0x200B));
      run = 0;
    }
    out.append(c);
    run = c.isSpace() ? 0 : run + 1;
  }
  return out;
}

}  // namespace LongText

namespace {

// The label of a LongTextLabel: word-wrapped, selectable with the mouse, and as cheap to lay out
// as a plain label.
// - Qt lays a selectable label's text out in a text document, twice for every height asked (then
//   back to its width), and the layouts of a page ask dozens of times at a handful of widths while
//   it opens or resizes: a thousand characters held the window for tens of milliseconds. So the
//   label turns selectable only when the pointer first comes over it, and stays so: until then it
//   is measured and painted as a plain label, in the same lines.
// - It remembers its height at the last few widths it was asked about.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

  int heightForWidth(int width) const override {
    const Shape shape{text(), font(), contentsMargins(), textInteractionFlags()};
    if (shape != heightsOf_) {
      heights_.clear();
      heightsOf_ = shape;
    }
    const auto known = std::find_if(heights_.begin(), heights_.end(), [width](auto h) { return h.first == width; });
    if (known != heights_.end()) return known->second;
    const int height = QLabel::heightForWidth(width);
    if (heights_.size() == kRemembered) heights_.erase(heights_.begin());
    heights_.emplace_back(width, height);
    return height;
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel::enterEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange) heights_.clear();
    QLabel::changeEvent(event);
  }

 private:
  // What the lines depend on besides the width.
  struct Shape {
    QString text;
    QFont font;
    QMargins margins;
    Qt::TextInteractionFlags flags;
    bool operator==(const Shape&) const = default;
  };
  static constexpr size_t kRemembered = 8;
  mutable std::vector<std::pair<int, int>> heights_;  // (width, height), the oldest first
  mutable Shape heightsOf_;
};

}  // namespace

LongTextLabel::LongTextLabel(const char* textStyle, const QString& text, QWidget* parent, const char* tone)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = asPlainTextLabel(new WrappedLabel(this), textStyle, tone);
  column->addWidget(label_);
  copy_ = new QPushButton(this);
  copy_->setObjectName(QStringLiteral("longTextCopy"));
  setVariant(copy_, Variant::text);
  copy_->setCursor(Qt::PointingHandCursor);
  column->addWidget(copy_, 0, Qt::AlignLeft);
  connect(copy_, &QPushButton::clicked, this, &LongTextLabel::copy);
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    copy_->setText(l.text("Copy full text", "Nakili maandishi yote"));
    copy_->setAccessibleName(copy_->text());
  });
  setText(text);
}

void LongTextLabel::setText(const QString& text) {
  full_ = text;
  label_->setText(LongText::breakable(LongText::shown(text)));
  copy_->setVisible(LongText::isCut(text));
}

void LongTextLabel::copy() {
  QGuiApplication::clipboard()->setText(full_);
  const AppLocalizations& l = AppLocalizations::of(this);
  showAppToast(this, l.text("Full text copied", "Maandishi yote yamenakiliwa"));
}
