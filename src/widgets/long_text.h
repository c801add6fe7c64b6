#pragma once

#include <QString>
#include <QWidget>

class QFontMetrics;
class QLabel;
class QPushButton;

// Texts of any length (a server's field, a file's cell) shown in a label. Laying out text costs
// what the text holds, so a label gets the start of a long text only: at most `kShownChars`
// characters and `kShownLines` lines, then "…". Cutting costs what is shown, not the text.
namespace LongText {
inline constexpr qsizetype kShownChars = 1000;
inline constexpr int kShownLines = 20;

// Whether `text` is longer than a label shows.
bool isCut(const QString& text);
// What a label shows of `text`: all of it when short, else its start (never half a character) and "…".
QString shown(const QString& text);
// What a line `width` wide shows of `text`: shown(text) elided on the right, as
// QFontMetrics::elidedText does it, but measuring only as much of the start as fills the line.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width);
// `text` with a zero-width space after every `kLongestRun` characters that no blank breaks, so
// that a wrapped label can break a long code or address instead of growing wider than its page.
inline constexpr qsizetype kLongestRun = 40;
QString breakable(const QString& text);
}  // namespace LongText

// A wrapped, selectable label for a text of any length. A long text shows its start (see
// LongText) with "Copy full text" under it, which puts the whole text on the clipboard; a long
// run without blanks wraps where it must. Laying it out costs what a plain label showing the same
// start costs: the text turns selectable when the pointer first comes over it.
//
//   auto* summary = new LongTextLabel("bodyLarge", entry.summary, header);
class LongTextLabel : public QWidget {
  Q_OBJECT
 public:
  LongTextLabel(const char* textStyle, const QString& text, QWidget* parent = nullptr, const char* tone = nullptr);

  void setText(const QString& text);
  QString text() const { return full_; }
  // The label that shows the text (for its object name, alignment, selection).
  QLabel* label() const { return label_; }

 private:
  void copy();

  QString full_;
  QLabel* label_;
  QPushButton* copy_;
};
