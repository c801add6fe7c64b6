/*
 * Draws the financial report with QPainter onto a QPdfWriter that writes into memory. Each face
 * file is registered once, and a Layout bound to the writer takes the measures. place() gives
 * every body block a page and a top and returns drawing closures. buildDocument then paints each
 * page's header and footer, followed by that page's closures in order. Layout heights and the draw
 * functions use the same paddings, so changing one side means changing the other.
 */
#include "utils/pdf_report.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "utils/formatters.h"

namespace pdf_report {

namespace {

// Indexed by month minus one in formatDay, so the names stay English whatever the system locale.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Zero-pads to two digits: 5 becomes "05", 12 stays "12".
QString pad(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// The family a face file registers, loaded once per run.
QString familyOf(const QString& path, const char* face) {
  // Shared by every call and guarded by the mutex, so calls from several threads register each
  // path once.
  static QMutex mutex;
  static QHash<QString, QString> loaded;
  const QMutexLocker lock(&mutex);
  if (auto it = loaded.constFind(path); it != loaded.cend()) return *it;
  // A missing file skips registration. A missing file and one Qt cannot read both leave no family
  // and throw, and nothing is cached, so a later call tries again.
  const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty())
    throw std::runtime_error(std::string("Font not available: Inter ") + face + " (" +
                             QFileInfo(path).fileName().toStdString() + ")");
  loaded.insert(path, families.first());
  return families.first();
}

// The name only labels the error. NoFontMerging keeps Qt from taking absent glyphs from another
// family.
QFont face(const QString& path, const char* name, QFont::Weight weight) {
  QFont font(familyOf(path, name));
  font.setWeight(weight);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferQuality));
  font.setKerning(true);
  return font;
}

// Takes the font by value and returns a sized copy; letter spacing in points is set only when
// positive, so 0 keeps the face's own spacing.
QFont sized(QFont font, qreal points, qreal letterSpacing = 0) {
  font.setPointSizeF(points);
  if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// Inter shapes a minus or dash next to digits into a contextual form that names no character in
// the document's text layer, so a reader copying or searching "TZS -1,500" would find
// "TZS 1,500". Such characters are drawn on their own, away from their neighbours.
bool isDash(QChar c) { return c == QLatin1Char('-') || c == QChar(0x2013) || c == QChar(0x2212); }

// Hands `piece` each run between dashes and each dash alone, in order: "A -1,500" gives "A ", "-",
// "1,500". Empty text never calls it.
template <class Piece>
void forEachPiece(const QString& text, Piece piece) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!isDash(text[i])) continue;
    if (i > start) piece(text.mid(start, i - start));
    piece(text.mid(i, 1));
    start = i + 1;
  }
  if (start < text.size()) piece(text.mid(start));
}

// Sums the pieces' advances, so a line is measured the same way drawLine draws it.
qreal lineWidth(const QFontMetricsF& m, const QString& text) {
  qreal width = 0;
  forEachPiece(text, [&](const QString& piece) { width += m.horizontalAdvance(piece); });
  return width;
}

// One line of `text` in the painter's font, placed in `box` by `align`.
void drawLine(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text) {
  // Measured on the painter's device so widths match the writer's resolution.
  const QFontMetricsF m(p.font(), p.device());
  const qreal width = lineWidth(m, text);
  qreal x = box.left();
  if (align & Qt::AlignRight) x = box.right() - width;
  else if (align & Qt::AlignHCenter) x = box.center().x() - width / 2;
  // Centred text puts the line's full height in the middle of the box: a 30-point box with height
  // 12 and ascent 10 gives a baseline 19 below its top. Otherwise the baseline sits one ascent
  // below the top.
  const qreal baseline =
      (align & Qt::AlignVCenter) ? box.top() + (box.height() - m.height()) / 2 + m.ascent() : box.top() + m.ascent();
  // Each piece starts where the previous one's advance ends, so a dash is placed without being
  // shaped together with its neighbours.
  forEachPiece(text, [&](const QString& piece) {
    p.drawText(QPointF(x, baseline), piece);
    x += m.horizontalAdvance(piece);
  });
}

// Page geometry in points.
constexpr qreal kPageWidth = 595.28;
// A4 in points. The painter's origin is the top-left of the area inside the margins, so content
// runs from 0 to kContentWidth and kContentHeight.
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMarginX = 40;
constexpr qreal kMarginY = 48;
constexpr qreal kContentWidth = kPageWidth - 2 * kMarginX;
constexpr qreal kContentHeight = kPageHeight - 2 * kMarginY;

// The measures of the document's parts, taken once on the writer.
class Layout {
 public:
  // Keeps a copy of the fonts and only a pointer to the device, so the writer must outlive it;
  // each measure is recomputed on every call.
  Layout(const Fonts& fonts, QPaintDevice* device) : fonts_(fonts), device_(device) {}

  QFont businessFont() const { return sized(fonts_.bold, 20); }
  QFont titleFont() const { return sized(fonts_.bold, 13); }
  QFont periodFont() const { return sized(fonts_.regular, 10); }
  QFont badgeFont() const { return sized(fonts_.bold, 11, 1.5); }
  QFont footerFont() const { return sized(fonts_.regular, 8); }
  QFont sectionFont() const { return sized(fonts_.bold, 11, 0.8); }
  QFont labelFont() const { return sized(fonts_.regular, 10); }
  QFont valueFont() const { return sized(fonts_.medium, 10); }
  QFont highlightLabelFont() const { return sized(fonts_.bold, 11); }
  QFont highlightValueFont() const { return sized(fonts_.bold, 12); }

  QFontMetricsF metrics(const QFont& font) const { return QFontMetricsF(font, device_); }
  qreal lineHeight(const QFont& font) const { return metrics(font).height(); }

  // The badge text plus 12 points on each side and 6 above and below, the same insets drawHeader
  // removes before drawing it.
  QSizeF badgeSize() const {
    const QFontMetricsF m = metrics(badgeFont());
    return {m.horizontalAdvance(QStringLiteral("ZORVEK")) + 24, m.height() + 12};
  }
  // The text column leaves room for the badge and a 16-point gutter.
  qreal columnWidth() const { return kContentWidth - badgeSize().width() - 16; }
  // The height Qt needs for `text` wrapped at `width`, measured in a box too tall to limit it;
  // callers raise it to at least one line height.
  qreal wrappedHeight(const QFont& font, qreal width, const QString& text) const {
    return metrics(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
  }
  // Follows drawHeader's steps: the name, 4 points, the title, 2 points, the period.
  qreal columnHeight(const QString& businessName) const {
    return std::max(wrappedHeight(businessFont(), columnWidth(), businessName), lineHeight(businessFont())) + 4 +
           lineHeight(titleFont()) + 2 + lineHeight(periodFont());
  }
  // 16 points below the taller of the column and the badge, then the 1-point rule drawHeader draws
  // at this height minus 1; place() starts the body right after it.
  qreal headerHeight(const QString& businessName) const {
    return std::max(columnHeight(businessName), badgeSize().height()) + 16 + 1;
  }
  // The 0.5-point rule, 6 points of space and one footer line, as drawFooter lays them out above
  // the bottom of the content area.
  qreal footerHeight() const { return 0.5 + 6 + lineHeight(footerFont()); }
  // The title line, 6 points, then the 2-point underline drawSection draws.
  qreal sectionHeight() const { return lineHeight(sectionFont()) + 6 + 2; }
  // 10 points of padding above and below, matching the insets in drawTableRows.
  qreal rowHeight() const { return std::max(lineHeight(labelFont()), lineHeight(valueFont())) + 20; }
  // 12 points above and below, matching drawHighlight's insets.
  qreal highlightHeight() const {
    return std::max(lineHeight(highlightLabelFont()), lineHeight(highlightValueFont())) + 24;
  }

 private:
  Fonts fonts_;
  QPaintDevice* device_;
};

void drawHeader(QPainter& p, const Layout& l, const QString& businessName, const QString& period) {
  const qreal columnWidth = l.columnWidth();
  qreal y = 0;
  p.setFont(l.businessFont());
  p.setPen(colors::ink);
  const qreal nameHeight =
      std::max(l.wrappedHeight(l.businessFont(), columnWidth, businessName), l.lineHeight(l.businessFont()));
  // A name that fits on one line goes through drawLine so its dashes keep their characters; a
  // longer one is word-wrapped by Qt within the height the layout reserved.
  if (lineWidth(l.metrics(l.businessFont()), businessName) <= columnWidth)
    drawLine(p, QRectF(0, y, columnWidth, nameHeight), Qt::AlignLeft | Qt::AlignTop, businessName);
  else
    p.drawText(QRectF(0, y, columnWidth, nameHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, businessName);
  y += nameHeight + 4;
  p.setFont(l.titleFont());
  p.setPen(colors::red);
  drawLine(p, QRectF(0, y, columnWidth, l.lineHeight(l.titleFont())), Qt::AlignLeft | Qt::AlignTop,
           QStringLiteral("Financial Report"));
  y += l.lineHeight(l.titleFont()) + 2;
  p.setFont(l.periodFont());
  p.setPen(colors::grey);
  drawLine(p, QRectF(0, y, columnWidth, l.lineHeight(l.periodFont())), Qt::AlignLeft | Qt::AlignTop,
           QStringLiteral("Period: ") + period);

  const QSizeF badge = l.badgeSize();
  // Aligned right at the top of the content area, beside the text column.
  const QRectF box(kContentWidth - badge.width(), 0, badge.width(), badge.height());
  p.setPen(Qt::NoPen);
  p.setBrush(colors::red);
  p.drawRoundedRect(box, 6, 6);
  p.setFont(l.badgeFont());
  p.setPen(colors::white);
  drawLine(p, box.adjusted(12, 6, -12, -6), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZORVEK"));

  // Placed from the layout's header height so the rule sits just above where place() starts the
  // body.
  const qreal ruleY = l.headerHeight(businessName) - 1;
  p.fillRect(QRectF(0, ruleY, kContentWidth, 1), colors::rule);
}

void drawFooter(QPainter& p, const Layout& l, int page, int pageCount) {
  // Measured up from the bottom of the content area; the text row starts after the rule and 6
  // points.
  const qreal top = kContentHeight - l.footerHeight();
  p.fillRect(QRectF(0, top, kContentWidth, 0.5), colors::rule);
  const QRectF row(0, top + 0.5 + 6, kContentWidth, l.lineHeight(l.footerFont()));
  p.setFont(l.footerFont());
  p.setPen(colors::grey);
  drawLine(p, row, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Generated by Zorvek Business Suite"));
  // Both texts share one row, one aligned left and one aligned right.
  drawLine(p, row, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page).arg(pageCount));
}

void drawSection(QPainter& p, const Layout& l, qreal y, const QString& title) {
  const QString text = title.toUpper();
  const QFont font = l.sectionFont();
  p.setFont(font);
  p.setPen(colors::red);
  // The underline is as wide as the capitalised title, not the content.
  const qreal width = l.metrics(font).horizontalAdvance(text);
  drawLine(p, QRectF(0, y, width, l.lineHeight(font)), Qt::AlignLeft | Qt::AlignTop, text);
  p.fillRect(QRectF(0, y + l.lineHeight(font) + 6, width, 2), colors::red);
}

// Rows [first, last) of a table, inside their own bordered box.
void drawTableRows(QPainter& p, const Layout& l, qreal y, const Table& table, int first, int last) {
  const qreal rowHeight = l.rowHeight();
  // The box holds only this chunk of rows, so a table split over pages gets a closed box on each
  // page.
  const QRectF box(0, y, kContentWidth, rowHeight * (last - first));
  QPainterPath rounded;
  rounded.addRoundedRect(box, 4, 4);
  // Row fills are clipped to the rounded box so they do not cover its corners; the border is drawn
  // after restore so the clip cannot cut it.
  p.save();
  p.setClipPath(rounded);
  for (int i = first; i < last; ++i) {
    const QRectF row(0, y + rowHeight * (i - first), kContentWidth, rowHeight);
    // The tint follows the row's index in the whole table, so the stripes continue across a page
    // break.
    p.fillRect(row, i % 2 == 0 ? colors::rowTint : colors::white);
    // No separator under the table's final row; a chunk that ends earlier still gets one at its
    // bottom.
    if (i + 1 < int(table.rows.size()))
      p.fillRect(QRectF(0, row.bottom() - 0.5, kContentWidth, 0.5), colors::rule);
    const QRectF inner = row.adjusted(14, 10, -14, -10);
    p.setPen(colors::ink);
    p.setFont(l.labelFont());
    drawLine(p, inner, Qt::AlignLeft | Qt::AlignVCenter, table.rows[i].label);
    p.setFont(l.valueFont());
    drawLine(p, inner, Qt::AlignRight | Qt::AlignVCenter, table.rows[i].value);
  }
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colors::rule, 1));
  // Inset by half a point so the 1-point stroke lies inside the box.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// A bordered row with its label and value both in the block's colour.
void drawHighlight(QPainter& p, const Layout& l, qreal y, const Highlight& h) {
  const QRectF box(0, y, kContentWidth, l.highlightHeight());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(h.color, 1));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  const QRectF inner = box.adjusted(14, 12, -14, -12);
  p.setPen(h.color);
  p.setFont(l.highlightLabelFont());
  drawLine(p, inner, Qt::AlignLeft | Qt::AlignVCenter, h.label);
  p.setFont(l.highlightValueFont());
  drawLine(p, inner, Qt::AlignRight | Qt::AlignVCenter, h.value);
}

// A part of the body placed on a page, drawn at its top.
struct Placed {
  int page = 0;
  qreal y = 0;
  // Captures the Layout by reference and points into the body, so it may run only while both live,
  // as buildDocument ensures.
  std::function<void(QPainter&, qreal)> draw;
};

// Places the body's blocks between the header and the footer of each page; answers the pieces
// and sets `pageCount`. A block that does not fit in what is left of a page starts the next one;
// a table breaks between its rows, a gap at the top of a page is dropped.
std::vector<Placed> place(const Layout& l, const QString& businessName, const QList<Block>& body, int& pageCount) {
  // The body's space on every page: from below the header to above the footer.
  const qreal top = l.headerHeight(businessName);
  const qreal bottom = kContentHeight - l.footerHeight();
  std::vector<Placed> placed;
  int page = 0;
  qreal y = top;
  // Anything fits at the top of a page, so a block taller than a page is placed there instead of
  // being moved on forever.
  auto fits = [&](qreal height) { return y + height <= bottom + 0.01 || y <= top + 0.01; };
  auto nextPage = [&] {
    ++page;
    y = top;
  };
  for (const Block& block : body) {
    if (const auto* gap = std::get_if<Gap>(&block)) {
      // A gap that would cross the bottom starts a new page, and its height is not added there.
      if (y + gap->height > bottom) nextPage();
      else y += gap->height;
    } else if (const auto* section = std::get_if<Section>(&block)) {
      // A title stays with the first row under it.
      if (!fits(l.sectionHeight() + 8 + l.rowHeight())) nextPage();
      // The check above reserved the title, the 8-point gap reportBody puts under every title, and
      // one row.
      placed.push_back({page, y, [&l, title = section->title](QPainter& p, qreal at) { drawSection(p, l, at, title); }});
      y += l.sectionHeight();
    } else if (const auto* table = std::get_if<Table>(&block)) {
      int first = 0;
      const int count = int(table->rows.size());
      // Each pass places one chunk on the current page; an empty table places nothing.
      while (first < count) {
        if (!fits(l.rowHeight())) nextPage();
        // The number of whole rows that fit below y, never less than one so each pass moves on:
        // 100 points left with 30-point rows gives 3 rows.
        const int room = std::max(1, int((bottom - y + 0.01) / l.rowHeight()));
        const int last = std::min(count, first + room);
        // The table is captured by pointer into the body, and first and last by value.
        placed.push_back({page, y, [&l, table, first, last](QPainter& p, qreal at) {
                            drawTableRows(p, l, at, *table, first, last);
                          }});
        y += l.rowHeight() * (last - first);
        first = last;
      }
    } else if (const auto* highlight = std::get_if<Highlight>(&block)) {
      if (!fits(l.highlightHeight())) nextPage();
      placed.push_back({page, y, [&l, highlight](QPainter& p, qreal at) { drawHighlight(p, l, at, *highlight); }});
      y += l.highlightHeight();
    }
  }
  // Pages are counted from zero, so the last index plus one; an empty body still gives one page.
  pageCount = page + 1;
  return placed;
}

}  // namespace

FontFiles FontFiles::shipped() {
  return {QStringLiteral(":/fonts/Inter-Regular.otf"), QStringLiteral(":/fonts/Inter-Bold.otf"),
          QStringLiteral(":/fonts/Inter-Medium.otf")};
}

// Loaded in the order Fonts declares them; the first face that fails throws, and the rest are not
// loaded.
Fonts loadFonts(const FontFiles& files) {
  return {face(files.regular, "Regular", QFont::Normal), face(files.bold, "Bold", QFont::Bold),
          face(files.medium, "Medium", QFont::Medium)};
}

// 1 March 2024 gives "01 Mar 2024"; only the date part is used.
QString formatDay(const QDate& day) {
  return pad(day.day()) + QLatin1Char(' ') + QLatin1String(kMonths[day.month() - 1]) + QLatin1Char(' ') +
         QString::number(day.year());
}

// Only the calendar dates of both ends, joined by an en dash.
QString periodText(const QDateTime& start, const QDateTime& end) {
  return formatDay(start.date()) + QStringLiteral(" \u2013 ") + formatDay(end.date());
}

// Month and day are zero-padded so that names of four-digit years sort by date.
QString fileName(const QDateTime& start) {
  const QDate day = start.date();
  return QStringLiteral("zorvek-report-") + QString::number(day.year()) + pad(day.month()) + pad(day.day()) +
         QStringLiteral(".pdf");
}

// The gaps set the spacing between parts, and a Gap{8} follows each title, as place() assumes when
// it keeps a title with its first row. Net profit shows green at zero or above and red below; the
// tax liability is amber above zero and green otherwise.
QList<Block> reportBody(const ProfitLossReport& pl, const SalesSummaryReport& sales, const TaxSummaryReport& tax) {
  return {
      Gap{24},
      Section{QStringLiteral("Sales Summary")},
      Gap{8},
      Table{{{QStringLiteral("Total Revenue"), formatTzs(sales.totalSales)},
             {QStringLiteral("Total Orders"), QString::number(sales.totalOrders)},
             {QStringLiteral("Average Order Value"), formatTzs(sales.averageOrderValue)},
             {QStringLiteral("Tax Collected"), formatTzs(sales.totalTax)}}},
      Gap{20},
      Section{QStringLiteral("Profit & Loss")},
      Gap{8},
      Table{{{QStringLiteral("Revenue"), formatTzs(pl.revenue)},
             {QStringLiteral("Cost of Goods Sold"), formatTzs(pl.costOfGoodsSold)},
             {QStringLiteral("Gross Profit"), formatTzs(pl.grossProfit)},
             {QStringLiteral("Operating Expenses"), formatTzs(pl.operatingExpenses)}}},
      Gap{4},
      Highlight{QStringLiteral("Net Profit"), formatTzs(pl.netProfit), pl.netProfit >= 0 ? colors::green : colors::red},
      Gap{20},
      Section{QStringLiteral("Tax Summary")},
      Gap{8},
      Table{{{QStringLiteral("Total Tax Collected"), formatTzs(tax.totalCollected)},
             {QStringLiteral("Tax Paid"), formatTzs(tax.totalPaid)}}},
      Gap{4},
      Highlight{QStringLiteral("Net Tax Liability"), formatTzs(tax.netTaxLiability),
                tax.netTaxLiability > 0 ? colors::amber : colors::green},
  };
}

QByteArray buildDocument(const Fonts& fonts, const QString& businessName, const QString& period,
                         const QList<Block>& body, int* pages) {
  // The writer writes the document into `bytes` through the buffer; the inner scope ends the
  // painter and the writer before the bytes are checked.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Financial Report"));
    writer.setCreator(QStringLiteral("Zorvek Business Suite"));
    // 72 dots per inch makes one drawing unit one point, the unit every measure here uses.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginX, kMarginY, kMarginX, kMarginY), QPageLayout::Point));
    // Measures are taken on the writer so the layout matches what is drawn.
    const Layout layout(fonts, &writer);
    int pageCount = 1;
    // Everything is placed before drawing starts, because every footer needs the final page count.
    const std::vector<Placed> placed = place(layout, businessName, body, pageCount);

    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("Could not start the PDF document");
    painter.setRenderHint(QPainter::Antialiasing);
    // A default font for anything drawn before a block sets its own.
    painter.setFont(sized(fonts.regular, 10));
    std::size_t next = 0;
    for (int page = 0; page < pageCount; ++page) {
      // The first page exists once painting begins; each later page is added before drawing on it.
      if (page > 0 && !writer.newPage()) throw std::runtime_error("Could not add a page to the PDF document");
      drawHeader(painter, layout, businessName, period);
      drawFooter(painter, layout, page + 1, pageCount);
      // place() appends in page order, so one running index hands each page its blocks.
      for (; next < placed.size() && placed[next].page == page; ++next) placed[next].draw(painter, placed[next].y);
    }
    if (!painter.end()) throw std::runtime_error("Could not finish the PDF document");
    if (pages) *pages = pageCount;
  }
  if (bytes.isEmpty()) throw std::runtime_error("The PDF document is empty");
  return bytes;
}

}  // namespace pdf_report

QCoro::Task<std::optional<QString>> shareReportPdf(std::shared_ptr<ShareService> share, QString businessName,
                                                   QDateTime start, QDateTime end, ProfitLossReport pl,
                                                   SalesSummaryReport sales, TaxSummaryReport tax,
                                                   pdf_report::FontFiles fonts) {
  // Loading and building finish before the share starts, so an exception from either ends the task
  // without sharing anything.
  const pdf_report::Fonts loaded = pdf_report::loadFonts(fonts);
  const QByteArray bytes = pdf_report::buildDocument(loaded, businessName, pdf_report::periodText(start, end),
                                                     pdf_report::reportBody(pl, sales, tax));
  // The share's result, or its failure, becomes the task's result.
  auto sharing = share->share(bytes, pdf_report::fileName(start));
  co_return co_await std::move(sharing);
}
