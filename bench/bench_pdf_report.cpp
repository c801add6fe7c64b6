// The PDF report's own block layout at a year's size: a table of 365 daily rows laid out over
// pages with the repeating header, footer and "Page N of M", beside the same texts, boxes and
// rules drawn with a plain QPainter at positions worked out before the clock starts (same fonts,
// same pages). Also the real one-page report. Each checks that it wrote a PDF of the pages it
// should.
//
//   bench_pdf_report [google benchmark flags]
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "theme/app_fonts.h"
#include "utils/formatters.h"
#include "utils/pdf_report.h"

namespace {

using namespace pdf_report;

constexpr int kRows = 365;

// Page geometry in points, as the report sets it: A4 less 40 left and right, 48 top and bottom.
constexpr qreal kContentWidth = 595.28 - 2 * 40;
constexpr qreal kContentHeight = 841.89 - 2 * 48;

// Takes the font by value, so the shared `Fonts` member stays as loaded; letter spacing is set
// only when asked for, as an absolute amount added between letters.
QFont sized(QFont font, qreal points, qreal letterSpacing = 0) {
  font.setPointSizeF(points);
  if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

const QString kBusiness = QStringLiteral("Duka la Mama Neema");
const QString kPeriod = QStringLiteral("01 Jan 2024 \u2013 31 Dec 2024");

// Built once, before any timing: the blocks our layout is given, the page count it produced, and
// the floor's placement of the same rows, all measured with the same fonts.
struct Year {
  Fonts fonts = loadFonts(FontFiles::shipped());
  QList<Block> body;
  // Set by the constructor's own `buildDocument` call; every timed run of our layout must come
  // back with this same count.
  int pages = 0;
  // What the floor draws: each row's page and top, and the sizes it draws with, all measured
  // here on a writer as our layout measures them, so both put the same rows on the same pages.
  struct Placed {
    // Page index from zero, and the row's top within the content area inside the margins.
    int page;
    qreal y;
    QString label, value;
  };
  std::vector<Placed> rows;
  // Counted by the constructor's placement loop as the last page index plus one; `plainPainter`
  // runs only if it equals `pages`.
  int floorPages = 0;
  QFont business = sized(fonts.bold, 20), title = sized(fonts.bold, 13), period = sized(fonts.regular, 10),
        badge = sized(fonts.bold, 11, 1.5), footer = sized(fonts.regular, 8), section = sized(fonts.bold, 11, 0.8),
        label = sized(fonts.regular, 10), value = sized(fonts.medium, 10);
  qreal nameHeight = 0, titleHeight = 0, periodHeight = 0, footerLine = 0, sectionLine = 0, sectionWidth = 0;
  qreal headerHeight = 0, footerTop = 0, rowHeight = 0, sectionY = 0;
  QSizeF badgeSize;

  Year() {
    Table table;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < kRows; ++i)
      table.rows << TableRow{formatDay(first.addDays(i)), formatTzs(125000.0 + i * 731)};
    body = {Gap{24}, Section{QStringLiteral("Daily Sales")}, Gap{8}, table};
    // Run here only to learn `pages`; the bytes it returns are dropped.
    buildDocument(fonts, kBusiness, kPeriod, body, &pages);

    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one unit is one point, so the metrics below share units with
    // `kContentWidth` and `kContentHeight`.
    writer.setResolution(72);
    auto height = [&writer](const QFont& f) { return QFontMetricsF(f, &writer).height(); };
    // The badge text's width plus 12 on each side, its line height plus 6 above and below: the
    // same padding `plainPainter` removes with `adjusted(12, 6, -12, -6)`.
    badgeSize = {QFontMetricsF(badge, &writer).horizontalAdvance(QStringLiteral("ZORVEK")) + 24, height(badge) + 12};
    const qreal columnWidth = kContentWidth - badgeSize.width() - 16;
    // The business name may wrap within the column beside the badge; it takes at least one line's
    // height.
    nameHeight = std::max(
        QFontMetricsF(business, &writer).boundingRect(QRectF(0, 0, columnWidth, 1e6), Qt::TextWordWrap, kBusiness).height(),
        height(business));
    titleHeight = height(title);
    periodHeight = height(period);
    // Name, 4, title, 2, period, or the badge if taller, then 16 of space and the 1-point rule
    // that `plainPainter` draws at `headerHeight - 1`.
    headerHeight = std::max(nameHeight + 4 + titleHeight + 2 + periodHeight, badgeSize.height()) + 16 + 1;
    footerLine = height(footer);
    // The footer sits at the foot of the content area: a 0.5 rule, 6 of space, one line of text.
    footerTop = kContentHeight - (0.5 + 6 + footerLine);
    sectionLine = height(section);
    sectionWidth = QFontMetricsF(section, &writer).horizontalAdvance(QStringLiteral("DAILY SALES"));
    // The taller of the two row fonts plus 10 above and below, matching `adjusted(14, 10, -14,
    // -10)` when the row is drawn.
    rowHeight = std::max(height(label), height(value)) + 20;

    // The body: a gap of 24, the section title, a gap of 8, then as many whole rows as each
    // page holds between the header and the footer.
    const qreal top = headerHeight, bottom = footerTop;
    sectionY = top + 24;
    // `sectionLine + 8` covers the title and its 2-point underline 6 below it; the last 8 is the
    // `Gap{8}` block.
    qreal y = sectionY + sectionLine + 8 + 8;
    int page = 0;
    // Index 3 is the `Table` in `body`; `std::get` throws if the body's order changes.
    const QList<TableRow>& all = std::get<Table>(body[3]).rows;
    for (qsizetype next = 0; next < all.size();) {
      // The 0.01 lets a row that ends on the footer line despite rounding still fit; a new page
      // starts right under the header, with no section title.
      if (y + rowHeight > bottom + 0.01) {
        ++page;
        y = top;
      }
      // At least one row per page, so a row taller than the space still moves `next` on and the
      // loop ends.
      const int room = std::max(1, int((bottom - y + 0.01) / rowHeight));
      const int count = int(std::min<qsizetype>(room, all.size() - next));
      for (int k = 0; k < count; ++k, ++next) rows.push_back({page, y + rowHeight * k, all[next].label, all[next].value});
      y += rowHeight * count;
    }
    floorPages = page + 1;
  }
};

// A function-local static, built on its first call; `main` calls it before the runs so no
// benchmark times the construction.
Year& year() {
  static Year y;
  return y;
}

// A whole PDF file: its header and its end mark.
bool isPdf(const QByteArray& bytes) { return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"); }

void ourLayout(benchmark::State& state) {
  Year& y = year();
  // Unless the table spans pages, the run would not exercise the repeated header, footer and page
  // numbering.
  if (!requireWork(state, y.pages > 1, "the year's table spread over pages")) return;
  for (auto _ : state) {
    int pages = 0;
    const QByteArray pdf = buildDocument(y.fonts, kBusiness, kPeriod, y.body, &pages);
    benchmark::DoNotOptimize(pdf);
    // Each turn lays the whole document out again from the same blocks and must reach the
    // constructor's page count.
    if (!requireWork(state, pages == y.pages && isPdf(pdf), "the same pages written as a PDF")) return;
  }
  state.counters["pages"] = y.pages;
}

void plainPainter(benchmark::State& state) {
  Year& y = year();
  // The floor is compared only when it draws as many pages and every row.
  if (!requireWork(state, y.floorPages == y.pages && y.rows.size() == size_t(kRows),
                   "the floor places our pages' rows"))
    return;
  const int pages = y.floorPages;
  const QSizeF badge = y.badgeSize;
  // Top right of the content area, level with the business name.
  const QRectF badgeBox(kContentWidth - badge.width(), 0, badge.width(), badge.height());
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(40, 48, 40, 48),
                                     QPageLayout::Point));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    std::size_t next = 0;
    for (int page = 0; page < pages; ++page) {
      // The painter opens the first page itself; each later page needs `newPage`.
      if (page > 0) writer.newPage();
      const qreal columnWidth = badgeBox.left() - 16;
      p.setFont(y.business);
      p.setPen(colors::ink);
      p.drawText(QRectF(0, 0, columnWidth, y.nameHeight), Qt::AlignLeft | Qt::AlignTop, kBusiness);
      p.setFont(y.title);
      p.setPen(colors::red);
      p.drawText(QRectF(0, y.nameHeight + 4, columnWidth, y.titleHeight), Qt::AlignLeft | Qt::AlignTop,
                 QStringLiteral("Financial Report"));
      p.setFont(y.period);
      p.setPen(colors::grey);
      p.drawText(QRectF(0, y.nameHeight + 4 + y.titleHeight + 2, columnWidth, y.periodHeight),
                 Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Period: ") + kPeriod);
      p.setPen(Qt::NoPen);
      p.setBrush(colors::red);
      p.drawRoundedRect(badgeBox, 6, 6);
      p.setFont(y.badge);
      p.setPen(colors::white);
      p.drawText(badgeBox.adjusted(12, 6, -12, -6), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZORVEK"));
      p.fillRect(QRectF(0, y.headerHeight - 1, kContentWidth, 1), colors::rule);
      p.fillRect(QRectF(0, y.footerTop, kContentWidth, 0.5), colors::rule);
      const QRectF footerRow(0, y.footerTop + 0.5 + 6, kContentWidth, y.footerLine);
      p.setFont(y.footer);
      p.setPen(colors::grey);
      p.drawText(footerRow, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Generated by Zorvek Business Suite"));
      // "Page N of M" needs M known before the first page is drawn; here it comes from the
      // placement done beforehand.
      p.drawText(footerRow, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
      // The section title heads the body, so only the first page carries it.
      if (page == 0) {
        p.setFont(y.section);
        p.setPen(colors::red);
        p.drawText(QRectF(0, y.sectionY, y.sectionWidth, y.sectionLine), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("DAILY SALES"));
        p.fillRect(QRectF(0, y.sectionY + y.sectionLine + 6, y.sectionWidth, 2), colors::red);
      }
      const std::size_t firstOnPage = next;
      // Rows are stored in page order, so `next` walks forward through them once across the whole
      // document.
      for (; next < y.rows.size() && y.rows[next].page == page; ++next) {
        const Year::Placed& row = y.rows[next];
        const QRectF box(0, row.y, kContentWidth, y.rowHeight);
        // The tint alternates by the row's index in the whole table, not its place on the page.
        p.fillRect(box, next % 2 == 0 ? colors::rowTint : colors::white);
        // Every row but the table's last gets a rule along its bottom edge.
        if (next + 1 < y.rows.size()) p.fillRect(QRectF(0, box.bottom() - 0.5, kContentWidth, 0.5), colors::rule);
        p.setPen(colors::ink);
        p.setFont(y.label);
        p.drawText(box.adjusted(14, 10, -14, -10), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        p.setFont(y.value);
        p.drawText(box.adjusted(14, 10, -14, -10), Qt::AlignRight | Qt::AlignVCenter, row.value);
      }
      // A rounded border around the rows on this page, inset by half a point so the 1-point pen
      // stays inside the rows' box.
      if (next > firstOnPage) {
        const qreal top = y.rows[firstOnPage].y;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colors::rule, 1));
        p.drawRoundedRect(QRectF(0, top, kContentWidth, y.rowHeight * qreal(next - firstOnPage)).adjusted(0.5, 0.5, -0.5, -0.5),
                          4, 4);
      }
    }
    p.end();
    benchmark::DoNotOptimize(bytes);
    if (!requireWork(state, isPdf(bytes), "the pages written as a PDF")) return;
  }
  state.counters["pages"] = pages;
}

void realReport(benchmark::State& state) {
  Year& y = year();
  // Fixed figures for the real report, whose body must fit one page.
  const SalesSummaryReport sales{12480500, 1386, 1903800, 9004.7};
  const ProfitLossReport pl{12480500, 9120000, 3360500, 1850000, 1510500};
  const TaxSummaryReport tax{1903800, 612000, 1291800};
  for (auto _ : state) {
    int pages = 0;
    const QByteArray pdf =
        buildDocument(y.fonts, QStringLiteral("Duka la Mama Neema"), QStringLiteral("01 May 2024 \u2013 31 May 2024"),
                      reportBody(pl, sales, tax), &pages);
    benchmark::DoNotOptimize(pdf);
    if (!requireWork(state, pages == 1 && isPdf(pdf), "one page written as a PDF")) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen, so the run needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  AppFonts::load();
  initializeInterleaved(argc, argv, 5);
  const std::string ours = "pdf: 365 rows through the blocks", floor = "plain QPainter: 365 rows at set positions",
                    one = "pdf: the one-page report";
  benchmark::RegisterBenchmark(ours.c_str(), ourLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(floor.c_str(), plainPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(one.c_str(), realReport)->Unit(benchmark::kMillisecond)->UseRealTime();
  // Built here, after registration and before the runs, so its measuring and first layout stay out
  // of every timing.
  year();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d rows, %d pages (floor %d); load %s\n", kRows, year().pages, year().floorPages,
              qPrintable(loadAverage()));
  reporter.printRatio("365 rows", ours, floor);
  // Printed only when the one-page case ran and was reported.
  if (reporter.ms.count(one)) std::printf("%-40s %9.3f ms\n", "one-page report", reporter.ms[one]);
  std::fflush(stdout);
  return benchExitCode();
}
