#pragma once

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "models/inventory_models.h"
#include "screens/inventory/bulk_rows.h"
#include "widgets/page.h"

class BulkImportNotifier;
class BulkProductGrid;
class CsvDropArea;
class FormSubmitButton;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Creates up to 100 products in one request: typed into the bulk entry grid, or loaded into it
// from a CSV file (with a template to start from). Rows the server took leave the grid, so a
// second import sends only what failed or was not sent; the result names each refused row by its
// number in the grid as it is now.
class BulkImportScreen : public Page {
  Q_OBJECT
 public:
  enum class Mode { sheet, csv };

  // A row the server refused, kept so its line names the row where the grid shows it, and so the
  // grid marks that row with the server's reason until it is edited.
  struct RefusedRow {
    BulkRow row;     // none when the server named no row that was sent
    int sentAt = 0;  // the row's number in the grid when it was sent
    QString name;
    QString error;
    BulkGridRow sent;  // the row as it was sent
  };

  struct ImportResult {
    qint64 created = 0;
    qint64 failed = 0;
    QStringList errors;  // the lines as shown; made from `refused` when that is not empty
    QList<RefusedRow> refused;
  };

  explicit BulkImportScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~BulkImportScreen() override;

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  const QList<BulkRow>& rows() const { return rows_; }
  bool isParsing() const { return parsing_; }
  bool isImporting() const { return importing_; }
  const std::optional<ImportResult>& result() const { return result_; }
  std::optional<QString> fileName() const { return fileName_; }
  BulkProductGrid* grid() const { return grid_; }
  // The validation of the rows as they are now.
  QList<ParsedRow> parsedFromGrid() const;
  int gridValidCount() const;

  // For the preview tool: rows and a result as if typed and imported.
  void showRows(QList<BulkGridRow> rows);
  void showResult(ImportResult result);
  void setGuideOpen(bool open);

 protected:
  void onFirstShow() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void focusFirstCell();
  // The keyboard to the name cell of the row at `position`, its text selected, scrolled to.
  void focusRow(int position);
  QWidget* buildModeSwitch();
  QWidget* buildResultCard();
  QWidget* buildSheet();
  QWidget* buildCsv();
  QWidget* buildImportBar();
  void relabel();
  void render();
  void renderResult();
  QString refusalLine(const RefusedRow& refused) const;
  // The server's reason, or "Unknown error" when it gave none.
  QString refusalReason(const RefusedRow& refused) const;
  void revalidate();
  void setRows(QList<BulkRow> rows);
  void addRow();
  void removeRow(int position);
  void showError(const QString& text);
  void import();
  void applyResult(const QList<BulkRow>& sent, const QList<BulkGridRow>& snapshot, const QList<int>& sentAt,
                   const BulkCreateResult& answer);
  QCoro::Task<> pickFile();
  QCoro::Task<> downloadTemplate();

  std::shared_ptr<BulkImportNotifier> bulk_;
  Mode mode_ = Mode::sheet;
  QList<BulkRow> rows_;
  bool parsing_ = false;
  bool picking_ = false;
  bool importing_ = false;
  bool saving_ = false;
  bool guideOpen_ = false;
  std::optional<ImportResult> result_;
  QList<RefusedRow> refusals_;  // of the last import, marked in the grid while unedited
  std::optional<QString> fileName_;
  bool fileRefused_ = false;  // the picked file loaded no rows (unreadable, too large, empty)
  int validCount_ = 0;

  QPushButton* modeSheet_ = nullptr;
  QPushButton* modeCsv_ = nullptr;
  QFrame* resultCard_ = nullptr;
  QLabel* resultIcon_ = nullptr;
  QLabel* resultTitle_ = nullptr;
  QLabel* resultSummary_ = nullptr;
  QVBoxLayout* resultLines_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* hint_ = nullptr;
  BulkProductGrid* grid_ = nullptr;
  QPushButton* addRow_ = nullptr;
  QLabel* templateTitle_ = nullptr;
  QLabel* templateText_ = nullptr;
  QLabel* templateIcon_ = nullptr;
  QPushButton* templateGet_ = nullptr;
  QLabel* uploadTitle_ = nullptr;
  QPushButton* guideToggle_ = nullptr;
  QWidget* guide_ = nullptr;
  QLabel* guideHeading_ = nullptr;
  QList<QLabel*> guideNames_;
  QList<QLabel*> guideTexts_;
  CsvDropArea* dropArea_ = nullptr;
  QWidget* importBar_ = nullptr;
  FormSubmitButton* importButton_ = nullptr;
};
