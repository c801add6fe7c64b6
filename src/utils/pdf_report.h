#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

#include "models/accounting_models.h"
#include "platform/share_service.h"

// The financial report as a PDF: A4 portrait, 40 points left and right and 48 top and bottom,
// one unit of drawing per point. Every page carries the header (business name, "Financial
// Report", the period, the badge) and the footer ("Page N of M"); the body is a column of blocks
// that flows over as many pages as it needs, a table breaking only between its rows.
namespace pdf_report {

// The Inter faces the document is set in: the files, and the fonts once loaded.
struct FontFiles {
  QString regular;
  QString bold;
  QString medium;
  // The faces the build embeds (":/fonts/Inter-*.otf").
  static FontFiles shipped();
};

struct Fonts {
  QFont regular;
  QFont bold;
  QFont medium;
};

// Loads the three faces, each file once per run; fails naming the face that is missing or
// unreadable.
Fonts loadFonts(const FontFiles& files);

struct Gap {
  qreal height = 0;
};
struct Section {
  QString title;  // shown in capitals
};
struct TableRow {
  QString label;
  QString value;
};
struct Table {
  QList<TableRow> rows;
};
struct Highlight {
  QString label;
  QString value;
  QColor color;
};
using Block = std::variant<Gap, Section, Table, Highlight>;

namespace colors {
inline const QColor ink{0x11, 0x18, 0x27};
inline const QColor red{0xDC, 0x26, 0x26};
inline const QColor grey{0x6B, 0x72, 0x80};
inline const QColor rule{0xE5, 0xE7, 0xEB};
inline const QColor rowTint{0xF9, 0xFA, 0xFB};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor green{0x16, 0xA3, 0x4A};
inline const QColor amber{0xD9, 0x77, 0x06};
}  // namespace colors

// "05 Mar 2024": two-digit day, English month abbreviation, full year.
QString formatDay(const QDate& day);
// "01 May 2024 – 31 May 2024" (an en dash between spaces).
QString periodText(const QDateTime& start, const QDateTime& end);
// "zorvek-report-20240501.pdf" for a range starting on 1 May 2024.
QString fileName(const QDateTime& start);

// The report's body: sales summary, profit and loss with the net profit, tax summary with the
// net liability.
QList<Block> reportBody(const ProfitLossReport& pl, const SalesSummaryReport& sales, const TaxSummaryReport& tax);

// Lays out and draws a document; `pages` receives its page count. Fails when the document
// cannot be drawn.
QByteArray buildDocument(const Fonts& fonts, const QString& businessName, const QString& period,
                         const QList<Block>& body, int* pages = nullptr);

}  // namespace pdf_report

// Builds the report of a range and hands it to `share` as "zorvek-report-YYYYMMDD.pdf" (from the
// range's first day). Answers where it was saved (none when the person declined it). Fails when a
// face cannot be loaded, the document cannot be built or the share fails.
QCoro::Task<std::optional<QString>> shareReportPdf(std::shared_ptr<ShareService> share, QString businessName,
                                                   QDateTime start, QDateTime end, ProfitLossReport pl,
                                                   SalesSummaryReport sales, TaxSummaryReport tax,
                                                   pdf_report::FontFiles fonts = pdf_report::FontFiles::shipped());
