/*
 * Holds the invoice rows in a paged model, paints each one as a fixed-height card, and turns a
 * click or Return, Enter or Space on the current card into an opened signal carrying the invoice's
 * id. The model serves the id through a custom role, plus one line of number, customer, amount and
 * status for display and accessibility. The delegate reads the Invoice itself through find. It
 * lays out two columns, sizing the right one first so the left can be elided to whatever width
 * remains. The same-look comparison tells the base model which updated rows need no repaint.
 */
#include "screens/accounting/invoice_list_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/row_look.h"
#include "widgets/status_badge.h"

// ---- model ----

InvoiceListModel::InvoiceListModel(QObject* parent) : PagedListModel<Invoice>(parent) {
  // What a card paints; a row read again the same is left alone.
  setSameLook([](const Invoice& a, const Invoice& b) {
    // Only these four painted fields are compared, so a change in any other field of an invoice
    // never triggers a repaint.
    return a.invoiceNumber == b.invoiceNumber && a.customerName == b.customerName && a.amountDue == b.amountDue &&
           a.status == b.status;
  });
}

QString InvoiceListModel::shownNumber(const Invoice& invoice) {
  if (invoice.invoiceNumber) return *invoice.invoiceNumber;
  // An id shorter than eight characters is shown whole after the "#".
  return QStringLiteral("#") + invoice.id.left(8);
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
  // An invalid index, or a row find does not return, gives an empty QVariant for every role.
  const Invoice* found = index.isValid() ? find(index.row()) : nullptr;
  if (!found) return {};
  const Invoice& invoice = *found;
  switch (role) {
    case InvoiceIdRole:
      return invoice.id;
    case Qt::DisplayRole:
    // Screen readers get the same line as the display text. The customer part is left out when
    // there is none, for example "INV-7, the amount as formatTzs writes it, draft".
    case Qt::AccessibleTextRole: {
      QString text = shownNumber(invoice);
      if (invoice.customerName) text += QStringLiteral(", ") + *invoice.customerName;
      return text + QStringLiteral(", ") + formatTzs(invoice.amountDue) + QStringLiteral(", ") + invoice.status;
    }
    default:
      return {};
  }
}

// ---- delegate ----

namespace {
// Horizontal inset of the text inside a card.
constexpr int kPadding = 16;
}  // namespace

InvoiceCardDelegate::InvoiceCardDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize InvoiceCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Every card is kCardHeight tall and as wide as its row, which keeps the view's uniform item
  // sizes true.
  return {option.rect.width(), kCardHeight};
}

void InvoiceCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Nothing is painted for a model of another type or for a row find does not return.
  const auto* model = dynamic_cast<const InvoiceListModel*>(index.model());
  const Invoice* found = model ? model->find(index.row()) : nullptr;
  if (!found) return;
  const Invoice& invoice = *found;
  const auto& c = colors(view_);
  // save and restore keep this card's font, pen and hints from leaking into the next item painted.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on pixel centres. The 4 px left above and below
  // each card is the gap between cards: an 80 px row gives a 71 px card.
  const QRectF card = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -4.5);
  const RowLook look(option, view_, c.surface);
  QPainterPath outline;
  outline.addRoundedRect(card, 12, 12);
  p->fillPath(outline, look.fill());
  p->setPen(QPen(c.outlineVariant, 1));
  p->drawPath(outline);
  look.paintRing(*p, card, 12);

  const QRect inner = card.toRect().adjusted(kPadding, 12, -kPadding, -12);
  // The inner area splits into a top and a bottom half; with an odd height the bottom half takes
  // the extra pixel.
  const int half = inner.height() / 2;
  const QRect top(inner.left(), inner.top(), inner.width(), half);
  const QRect bottom(inner.left(), inner.top() + half, inner.width(), inner.height() - half);

  // Right column: the amount over the status pill, drawn as the pill is everywhere.
  const QFont amountFont = AppTypography::titleSmall().font();
  const QString amount = formatTzs(invoice.amountDue);
  const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
  p->setFont(amountFont);
  p->setPen(look.text(c.onSurface));
  p->drawText(top, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);

  const QSize badge = StatusBadge::pillSize(invoice.status, view_);
  // The pill is aligned to the bottom half's right edge and centred in it vertically. The +1 makes
  // up for QRect::right() being left + width - 1.
  const QRect pill(bottom.right() - badge.width() + 1, bottom.center().y() - badge.height() / 2 + 1, badge.width(),
                   badge.height());
  StatusBadge::paintPill(*p, pill, invoice.status, view_);

  // Left column: the number over the customer, cut to leave the right column free.
  const int leftWidth = std::max(0, inner.width() - std::max(amountWidth, badge.width()) - 16);
  const QFont numberFont = AppTypography::bodyLarge().withWeight(600).font();
  p->setFont(numberFont);
  p->setPen(look.text(c.onSurface));
  const QRect numberRect(top.left(), top.top(), leftWidth, top.height());
  p->drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              QFontMetrics(numberFont).elidedText(InvoiceListModel::shownNumber(invoice), Qt::ElideRight, leftWidth));
  // Without a customer, the lower left of the card stays blank.
  if (invoice.customerName) {
    const QFont nameFont = AppTypography::bodySmall().font();
    p->setFont(nameFont);
    p->setPen(look.text(c.onSurfaceVariant));
    const QRect nameRect(bottom.left(), bottom.top(), leftWidth, bottom.height());
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(nameFont).elidedText(*invoice.customerName, Qt::ElideRight, leftWidth));
  }
  p->restore();
}

// ---- view ----

InvoiceListView::InvoiceListView(QWidget* parent) : QListView(parent), model_(new InvoiceListModel(this)) {
  setObjectName(QStringLiteral("invoiceList"));
  setModel(model_);
  // The delegate is parented to the view and lives as long as it does.
  setItemDelegate(new InvoiceCardDelegate(this));
  // Uniform sizes let the view skip measuring each row, which holds because sizeHint never varies
  // in height.
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse tracking and WA_Hover give the style option a hover state, and the row look is built
  // from that option.
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(QStringLiteral("Invoices"));
  // A click on empty space gives an invalid index and opens nothing.
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit opened(index.data(InvoiceListModel::InvoiceIdRole).toString());
  });
}

void InvoiceListView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // These keys act only when there is a current card, and they are consumed. Any other key, or
  // these keys with no current card, keeps the list's default handling, such as arrow navigation.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
    emit opened(currentIndex().data(InvoiceListModel::InvoiceIdRole).toString());
    return;
  }
  QListView::keyPressEvent(event);
}
