#include "widgets/link_sentence.h"

#include <QFocusEvent>

LinkSentence::LinkSentence(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setFocusPolicy(Qt::TabFocus);
}

void LinkSentence::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  // The label's own step from no link to the first (or last) one, taken at once.
  if (event->reason() == Qt::TabFocusReason && !hasSelectedText()) focusNextPrevChild(true);
  if (event->reason() == Qt::BacktabFocusReason && !hasSelectedText()) focusNextPrevChild(false);
}
