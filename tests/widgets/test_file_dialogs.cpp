#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "support/await_task.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/style_sheet_builder.h"
#include "widgets/file_dialog_picker.h"

namespace {

QFileDialog* openDialog(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return qobject_cast<QFileDialog*>(w);
  return nullptr;
}

QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

}  // namespace

// The desktop's file dialogs: where they start, what they show and how their buttons read.
class FileDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Saving starts in the documents folder with the suggested name and shows only PDFs; Cancel is
  // the lesser choice; accepted, the answer is the file in that folder.
  void saveDialogStartsInDocuments() {
    FileDialogPicker picker;
    auto answer = picker.pickSaveFile(QStringLiteral("Save report"), QStringLiteral("zorvek-report-20240301.pdf"),
                                      QStringLiteral("PDF (*.pdf)"));
    QFileDialog* dialog = openDialog(QStringLiteral("shareSaveDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->directory().absolutePath(), QDir(documents()).absolutePath());
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->property("variant").toString(),
             QString::fromLatin1(Variant::sheetActionSafe));
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->property("variant").toString(),
             QString::fromLatin1(Variant::sheetActionPrimary));
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, as Save does
    const std::optional<QString> path = awaitTask(std::move(answer));
    QVERIFY(path);
    QCOMPARE(QFileInfo(*path).absoluteFilePath(), QDir(documents()).absoluteFilePath("zorvek-report-20240301.pdf"));
  }

  // Opening a CSV starts in the documents folder and shows only CSV files; cancelled, nothing.
  void openDialogFiltersCsv() {
    FileDialogPicker picker;
    auto answer = picker.pickFile(QStringLiteral("Upload File"), QStringLiteral("CSV files (*.csv)"));
    QFileDialog* dialog = openDialog(QStringLiteral("filePickerDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->directory().absolutePath(), QDir(documents()).absolutePath());
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("CSV files (*.csv)")});
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->property("variant").toString(),
             QString::fromLatin1(Variant::sheetActionSafe));
    dialog->reject();
    QCOMPARE(awaitTask(std::move(answer)), std::optional<QString>());
  }

  // Closed, a dialog hands the keyboard back to the window it opened over, as no window manager
  // does on a bare X server: keys then never reach a window that shows no focus.
  void closedDialogGivesTheKeyboardBack() {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    FileDialogPicker picker;
    auto answer = picker.pickFile(QStringLiteral("Upload File"), QStringLiteral("CSV files (*.csv)"));
    QFileDialog* dialog = openDialog(QStringLiteral("filePickerDialog"));
    QVERIFY(dialog);
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
    dialog->reject();
    QCOMPARE(awaitTask(std::move(answer)), std::optional<QString>());
    QVERIFY(waitUntil([&] { return window.isActiveWindow() && field->hasFocus(); }));
  }
};

ZORVEK_TEST(FileDialogsTest);
#include "test_file_dialogs.moc"
