#include "widgets/long_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
}  // namespace

bool isCut(const QString& text) { return shownEnd(text) < text.size(); }

QString shown(const QString& text) {
  qsizetype end = shownEnd(text);
  if (end >= text.size()) return text;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + QStringLiteral("…");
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

LongTextLabel::LongTextLabel(const char* textStyle, const QString& text, QWidget* parent, const char* tone)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = makeLabel(this, textStyle, {}, tone);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
