#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// What a page or list shows instead of its rows: a centred icon, a title, a text and one action
// ("Retry" after a failed load, "Add" on an empty list). Its parts are named after the view, so
// a test finds them: "<name>Title", "<name>Text" and "<name>Action", unless named otherwise.
class MessageView : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString name;
    QString icon;
    bool error = false;    // the icon in the error colour; otherwise muted
    bool success = false;  // the icon in the success colour ("all done" rather than "nothing yet")
    QString title = {};  // empty: no title line until setTitle
    QString text = {};   // may be set later with setText
    bool hasAction = true;
    QString action = QStringLiteral("Retry");  // may be set later on actionButton() (a language change)
    bool outlinedAction = false;
    QString titleName = {};
    QString textName = {};
    QString actionName = {};
  };

  explicit MessageView(Options options, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setText(const QString& text);
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  QPushButton* actionButton() const { return action_; }

 signals:
  void actionPressed();

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* action_ = nullptr;
};
