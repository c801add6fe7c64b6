/*
 * Test helpers for the report tests. CapturingShareService keeps an exported document in memory
 * instead of saving it. PdfFile writes PDF bytes into a temporary directory and runs the poppler
 * command-line tools on them. wordsOf turns pdftotext -bbox output into PdfWord boxes, and
 * pixelsNear counts pixels close to a colour in a rendered page. A test shares a report, wraps the
 * captured bytes in a PdfFile, then reads its text, words or image.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

#include "platform/share_service.h"

// Keeps what it was handed instead of asking anyone (so saves it nowhere); fails with `failure`
// when one is set.
class CapturingShareService : public ShareService {
 public:
  // bytes and fileName hold the latest shared document; shared counts successful calls.
  QByteArray bytes;
  QString fileName;
  int shared = 0;
  QString failure;

  QCoro::Task<std::optional<QString>> share(QByteArray document, QString name) override {
    // Throws before touching any field, so a failed share leaves bytes, fileName and shared as
    // they were.
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    bytes = std::move(document);
    fileName = std::move(name);
    ++shared;
    co_return std::nullopt;
  }
};

// A PDF on disk and what the poppler tools read from it.
class PdfFile {
 public:
  // dir_ is declared before path_, so the temporary directory exists before path_ is built from
  // it.
  explicit PdfFile(const QByteArray& bytes) : path_(dir_.filePath(QStringLiteral("report.pdf"))) {
    QFile file(path_);
    // A failed open or a short write throws instead of leaving a partial file for the tools.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      throw std::runtime_error("cannot write the PDF under test");
  }

  QString run(const QString& tool, QStringList arguments) const {
    QProcess process;
    // The PDF path always follows the caller's arguments.
    arguments << path_;
    if (tool == QLatin1String("pdftotext") || tool == QLatin1String("pdftoppm")) {
      // "-" makes pdftotext write to standard output, which run() returns.
      if (tool == QLatin1String("pdftotext")) arguments << QStringLiteral("-");
    }
    process.start(tool, arguments);
    // Waits up to 30 seconds. A timeout or a non-zero exit throws with the tool's standard error
    // text.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
      throw std::runtime_error((tool + " failed: " + process.readAllStandardError()).toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
  }
  QString info() const { return run(QStringLiteral("pdfinfo"), {}); }
  QString fonts() const { return run(QStringLiteral("pdffonts"), {}); }
  QString text(int page = 0) const {
    QStringList arguments{QStringLiteral("-layout")};
    // page 0 means every page; otherwise -f and -l both name the one page asked for.
    if (page > 0) arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), arguments);
  }
  // Words with their boxes: the HTML pdftotext -bbox writes.
  QString boxes(int page = 0) const {
    QStringList arguments{QStringLiteral("-bbox")};
    if (page > 0) arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), arguments);
  }
  int pages() const {
    // Reads the "Pages:" line of pdfinfo, giving 0 when the line is missing.
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
  }
  // The first page at `dpi`.
  QImage render(int dpi = 144) const {
    // -singlefile makes pdftoppm write stem.png with no page-number suffix, which is the file read
    // below.
    const QString stem = dir_.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), path_, stem});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) throw std::runtime_error("pdftoppm failed");
    // Converted to RGB32 so that pixelsNear can read each scanline as QRgb values.
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }

 private:
  // The directory is removed with the PdfFile, taking the PDF and any rendered page with it.
  QTemporaryDir dir_;
  QString path_;
};

// A word of `pdftotext -bbox` output.
struct PdfWord {
  double xMin, yMin, xMax, yMax;
  QString text;
};

inline QList<PdfWord> wordsOf(const QString& html) {
  // Expects the four attributes in this order, with plain text and no tags inside the word.
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  QList<PdfWord> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words << PdfWord{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), m.captured(5)};
  }
  return words;
}

// Pixels within `tolerance` of `colour` on each channel.
inline int pixelsNear(const QImage& image, QColor colour, int tolerance = 6) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Reading the line as QRgb relies on a 32-bit image, such as the one render() returns.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The tolerance is inclusive on each channel. With the default of 6, a pixel of (250,250,250)
    // counts as near white.
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(qRed(line[x]) - colour.red()) <= tolerance && std::abs(qGreen(line[x]) - colour.green()) <= tolerance &&
          std::abs(qBlue(line[x]) - colour.blue()) <= tolerance)
        ++count;
  }
  return count;
}
