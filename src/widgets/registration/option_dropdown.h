#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppIcon;
class AppLocalizations;
class QLabel;

// One row of a fixed option table as a picker shows it: the machine value and its icon.
struct PickerOption {
  QString value;
  QString icon;
};

// What tells one option picker from another: its table, texts and fallback icon.
struct OptionPickerConfig {
  QList<PickerOption> options;
  // The label of a value in the current language (the value itself when it is not in the table).
  std::function<QString(const AppLocalizations&, const QString&)> labelOf;
  QString emptyEnglish, emptySwahili;  // shown while no option of the table is chosen
  QString titleEnglish, titleSwahili;  // the sheet's title
  QString fallbackIcon;                // shown while no option of the table is chosen
  QString name;                        // object-name stem: "<name>Dropdown", "<name>Sheet"
};

// A row of the option sheet: icon, label and, on the chosen row, a tick. Up and Down move to the
// neighbouring row, Enter and Space pick it.
class OptionSheetRow : public QAbstractButton {
  Q_OBJECT
 public:
  OptionSheetRow(PickerOption option, bool ticked, QWidget* parent = nullptr);
  const QString& value() const { return option_.value; }
  bool isTicked() const { return ticked_; }

  QSize sizeHint() const override;

 signals:
  void moveRequested(int step);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PickerOption option_;
  bool ticked_;
};

// The sheet of an option picker: a handle, the title and one row per option in table order. A
// row closes the sheet with its value; the chosen row has the focus when the sheet opens.
class OptionSheet : public QWidget {
  Q_OBJECT
 public:
  OptionSheet(const OptionPickerConfig& config, const std::optional<QString>& current, QWidget* parent = nullptr);
  const QList<OptionSheetRow*>& rows() const { return rows_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void move(OptionSheetRow* from, int step);

  QList<OptionSheetRow*> rows_;
};

// The field of an option picker: a bordered box with the chosen option's icon and label (or the
// fallback icon and the empty-state text), and a chevron. A click, Enter or Space opens the sheet;
// a row picked there is reported to `onChanged` after the sheet closed; a dismissed sheet reports
// nothing. The field shows exactly the value it was last given: the owner keeps the choice.
class OptionDropdown : public QWidget {
  Q_OBJECT
 public:
  OptionDropdown(OptionPickerConfig config, std::optional<QString> value, std::function<void(QString)> onChanged,
                 QWidget* parent = nullptr);

  const std::optional<QString>& value() const { return value_; }
  void setValue(std::optional<QString> value);
  // Outlines the box in the error colour while `error` holds (a required choice left empty).
  void setError(bool error);
  bool hasError() const { return error_; }
  // The text the field shows now.
  QString shownText() const;
  QString shownIcon() const;
  bool showsChoice() const;
  // Opens the sheet; nothing waits for it.
  void openSheet();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QCoro::Task<> pick();
  void render();

  OptionPickerConfig config_;
  std::optional<QString> value_;
  std::function<void(QString)> onChanged_;
  AppIcon* icon_;
  QLabel* text_;
  bool sheetOpen_ = false;
  bool error_ = false;
};
