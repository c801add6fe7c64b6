#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "widgets/page.h"

class QAbstractButton;
class QLabel;

// The support channels (e-mail, chat, telephone) and the frequently asked questions, each a tile
// that opens on a click, Enter or Space. A channel opens through the URL launcher; a link the
// system cannot open is ignored without a word.
class HelpSupportScreen : public Page {
  Q_OBJECT
 public:
  explicit HelpSupportScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The channels' links from the build's support settings: mail, chat, telephone.
  static QUrl emailLink(const QString& address);
  static QUrl chatLink(const QString& base, const QString& internationalNumber, const QString& text);
  static QUrl phoneLink(const QString& internationalNumber);
  // Whether a link may be handed to the system: mailto, tel and https only.
  static bool isLaunchable(const QUrl& link);

  struct Faq {
    QString question;
    QString answer;
  };
  static QList<Faq> faqs();

 private:
  void launch(const QUrl& link);
};

// A question that opens to show its answer; collapsed at start.
class FaqTile : public QWidget {
  Q_OBJECT
 public:
  FaqTile(const QString& question, const QString& answer, QWidget* parent = nullptr);
  bool isExpanded() const;
  QAbstractButton* header() const { return header_; }

 private:
  void render();

  QAbstractButton* header_;
  QLabel* answer_;
};
