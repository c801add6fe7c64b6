/*
 * Builds the help page from top to bottom: a contact section of three menu rows, a divider, a card
 * of question tiles, and a version line. The contact links come from the build's support settings
 * through the static link builders. Each row's click goes to launch, which drops any link that
 * isLaunchable rejects before handing it to the container's URL launcher. Each FaqTile pairs a
 * checkable FaqHeader with an answer label. The header's toggled signal and theme changes both
 * call render, which shows or hides the answer and swaps the icon's name and colour.
 */
#include "screens/settings/help_support_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "config/build_settings.h"
#include "providers/app_update_provider.h"
#include "screens/more/menu_group.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/text_label.h"

namespace {

constexpr int kMaxContentWidth = 900;

// A muted small label with 1 px of extra letter spacing and demi-bold weight. The object name
// comes from a C string so each section header can be found by name.
QLabel* sectionHeader(QWidget* parent, const QString& text, const char* name) {
  QLabel* label = makeLabel(parent, "labelSmall", text, "muted");
  label->setObjectName(QLatin1String(name));
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// A query of one item whose value is percent-encoded in full: a space is "%20", never "+".
QUrlQuery encodedQuery(const QString& key, const QString& value) {
  QUrlQuery query;
  // The value is encoded before it goes into the query, so only ASCII escapes reach QUrlQuery, and
  // fromLatin1 loses nothing. For example, "need help" goes in as "need%20help".
  query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  return query;
}

// Keeps only the characters that QChar::isDigit accepts, so "+1 (23) 4-5" becomes "12345". A
// number with no digits gives an empty string, which leaves the chat path ending in its slash.
QString digitsOf(const QString& number) {
  QString digits;
  for (const QChar c : number)
    if (c.isDigit()) digits += c;
  return digits;
}

}  // namespace

// The address is the mailto path and the subject is a fixed query item. An empty address gives an
// empty path, which isLaunchable then refuses.
QUrl HelpSupportScreen::emailLink(const QString& address) {
  QUrl link;
  link.setScheme(QStringLiteral("mailto"));
  link.setPath(address);
  link.setQuery(encodedQuery(QStringLiteral("subject"), QStringLiteral("Zorvek Support")));
  return link;
}

// Keeps the base's scheme, host and path and adds a separator only when the path lacks one. A path
// of "/" and a number of "+1 23" give "/123". setQuery replaces any query the base carried.
QUrl HelpSupportScreen::chatLink(const QString& base, const QString& internationalNumber, const QString& text) {
  QUrl link(base);
  QString path = link.path();
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  link.setPath(path + digitsOf(internationalNumber));
  link.setQuery(encodedQuery(QStringLiteral("text"), text));
  return link;
}

// Unlike chatLink, the number is used as given, with its plus sign and punctuation, and no digits
// are filtered out.
QUrl HelpSupportScreen::phoneLink(const QString& internationalNumber) {
  QUrl link;
  link.setScheme(QStringLiteral("tel"));
  link.setPath(internationalNumber);
  return link;
}

// The scheme is compared in lower case, so "HTTPS" also passes. An https link needs a host, and
// mailto and tel links need a non-empty path. Every other scheme, http included, returns false.
bool HelpSupportScreen::isLaunchable(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  if (scheme == QLatin1String("https")) return !link.host().isEmpty();
  return (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) && !link.path().isEmpty();
}

// Builds a new list on each call. Its order is the order of the tiles on the page and of their
// object-name indexes.
QList<HelpSupportScreen::Faq> HelpSupportScreen::faqs() {
  return {
      {QStringLiteral("How do I add products to inventory?"),
       QStringLiteral("Go to the Inventory tab, tap the + button, and fill in the product details including name, "
                      "price, and quantity.")},
      {QStringLiteral("How do I record a sale?"),
       QStringLiteral("Go to the Sales tab and tap the + button. Select products, enter quantities, choose a "
                      "customer (or walk-in), and confirm the sale.")},
      {QStringLiteral("How do I invite team members?"),
       QString::fromUtf8("Go to More \u2192 Staff Management and tap \"Invite Staff\". Enter their name and email or "
                         "phone number. They will receive login credentials automatically.")},
      {QStringLiteral("How do I export or view reports?"),
       QString::fromUtf8("Go to More \u2192 Reports to view sales summaries, revenue breakdowns, and inventory "
                         "reports filtered by date range.")},
      {QStringLiteral("Can I use Zorvek on multiple devices?"),
       QStringLiteral("Yes. Your data is synced to the cloud so you and your team can access it from any device "
                      "using your login credentials.")},
  };
}

HelpSupportScreen::HelpSupportScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("helpSupport"), .maxWidth = kMaxContentWidth}, parent) {
  setTitle(QStringLiteral("Help & Support"));
  // body() is a layout. Its parent widget parents every new widget before the widget is added to
  // that layout.
  QWidget* page = body()->parentWidget();
  body()->addWidget(sectionHeader(page, QStringLiteral("CONTACT US"), "helpContactHeader"));

  const QString email = QString::fromUtf8(BuildSettings::supportEmail);
  const QString phone = QString::fromUtf8(BuildSettings::supportPhone);
  const QString display = QString::fromUtf8(BuildSettings::supportPhoneDisplay);
  // One contact row. Its two colours are given as functions of a widget, so they are worked out
  // against that widget's theme when they are evaluated, not fixed here.
  struct Card {
    const char* name;
    const char* icon;
    QString title, subtitle;
    QUrl link;
    ThemeColor iconColor, fill;  // each way of reaching us keeps a colour of its own
  };
  const QList<Card> cards{
      {"helpEmailCard", "email", QStringLiteral("Email Support"), email, emailLink(email),
       [](const QWidget* w) { return colors(w).primary; }, [](const QWidget* w) { return colors(w).primaryContainer; }},
      {"helpChatCard", "chat", QStringLiteral("WhatsApp"), display,
       chatLink(QString::fromUtf8(BuildSettings::supportChatUrl), phone, QStringLiteral("Hello, I need help with Zorvek")),
       [](const QWidget* w) { return semanticColors(w).success; },
       [](const QWidget* w) { return semanticColors(w).successContainer; }},
      {"helpPhoneCard", "phone", QStringLiteral("Phone"), display, phoneLink(phone),
       [](const QWidget* w) { return colors(w).secondary; },
       [](const QWidget* w) { return colors(w).surfaceContainerHighest; }},
  };
  for (const Card& card : cards) {
    auto* group = new MenuGroup(page);
    // The link is copied out of the list element so that the lambda owns a QUrl by value. The list
    // itself is destroyed when the constructor returns.
    const QUrl link = card.link;
    auto* row = new MenuRow(QLatin1String(card.icon), card.title, card.subtitle, [this, link] { launch(link); }, group);
    row->setObjectName(QLatin1String(card.name));
    row->setIconSquare(card.iconColor, card.fill);
    group->addRow(row);
    body()->addWidget(group);
  }

  // A 1 px high frame styled as a divider, with 8 px of spacing above it.
  auto* divider = new QFrame(page);
  setVariant(divider, Variant::divider);
  divider->setFixedHeight(1);
  body()->addSpacing(8);
  body()->addWidget(divider);
  body()->addWidget(sectionHeader(page, QStringLiteral("FREQUENTLY ASKED QUESTIONS"), "helpFaqHeader"));

  auto* faqBlock = new QFrame(page);
  faqBlock->setObjectName(QStringLiteral("helpFaqBlock"));
  setVariant(faqBlock, Variant::card);
  auto* faqColumn = new QVBoxLayout(faqBlock);
  faqColumn->setContentsMargins(0, 4, 0, 4);
  faqColumn->setSpacing(0);
  // Names the tiles faqTile0, faqTile1 and so on, in the order faqs() returns them.
  int index = 0;
  for (const Faq& faq : faqs()) {
    auto* tile = new FaqTile(faq.question, faq.answer, faqBlock);
    tile->setObjectName(QStringLiteral("faqTile%1").arg(index++));
    faqColumn->addWidget(tile);
  }
  body()->addWidget(faqBlock);

  const QString version = container.read(appVersionLabelProvider);
  // When the version provider gives an empty string, a fixed name is shown instead.
  QLabel* versionLabel = makeLabel(page, "bodySmall", version.isEmpty() ? QStringLiteral("Zorvek") : version, "muted");
  versionLabel->setObjectName(QStringLiteral("helpVersionLabel"));
  versionLabel->setAlignment(Qt::AlignCenter);
  body()->addSpacing(8);
  body()->addWidget(versionLabel);
  body()->addSpacing(16);
  // The stretch keeps the content at the top when the page is taller than the content.
  body()->addStretch(1);
}

void HelpSupportScreen::launch(const QUrl& link) {
  if (!isLaunchable(link)) return;
  // A link the system cannot open is ignored: the launcher's refusal is not shown.
  container().read(urlLauncherProvider)(link);
}

namespace {

// The question line of a tile: the question, and the expand icon at the end. Checkable; Space
// and (through the application's filter) Enter toggle it.
class FaqHeader : public QAbstractButton {
 public:
  // Checkable, so each click or Space flips the checked state, and it starts unchecked. The label
  // and icon let mouse events through, so presses reach the button itself. Text and accessible
  // name carry the question, while the visible text is drawn by the label.
  FaqHeader(const QString& question, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(question);
    setAccessibleName(question);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);
    QLabel* label = makeLabel(this, "titleSmall", question);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_ = new AppIcon(QStringLiteral("expand_more"), 22, this);
    icon_->setObjectName(QStringLiteral("faqIcon"));
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    row->addWidget(icon_);
  }
  AppIcon* icon() const { return icon_; }
  // The button has no size of its own from its text, so its sizes come from the inner layout.
  // heightForWidth lets a wrapped question grow the row's height.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

 protected:
  // Paints only a wash of onSurface, 10 % when focused or 5 % when only hovered, and nothing
  // otherwise. The label and icon paint themselves as children.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& c = colors(this);
    if (underMouse() || hasFocus()) {
      QColor tint = c.onSurface;
      tint.setAlphaF(hasFocus() ? 0.10 : 0.05);
      painter.fillRect(rect(), tint);
    }
  }

 private:
  AppIcon* icon_;
};

}  // namespace

// The answer's 16 px side margins match the header's 16 px left margin, so question and answer
// line up.
FaqTile::FaqTile(const QString& question, const QString& answer, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new FaqHeader(question, this);
  header->setObjectName(QStringLiteral("faqQuestion"));
  header_ = header;
  column->addWidget(header);
  answer_ = makeLabel(this, "bodyMedium", answer, "muted");
  answer_->setObjectName(QStringLiteral("faqAnswer"));
  answer_->setWordWrap(true);
  answer_->setContentsMargins(16, 0, 16, 14);
  column->addWidget(answer_);
  // The checked state, not `clicked`: assistive technology toggles without a click.
  connect(header, &QAbstractButton::toggled, this, [this] { render(); });
  followTheme(this, [this] { render(); });
}

// The header's checked state is the only record of whether the tile is open.
bool FaqTile::isExpanded() const { return header_->isChecked(); }

// header_ is only ever assigned a FaqHeader, in the constructor, so the cast holds. An open tile
// shows expand_less in the primary colour; a closed one shows expand_more in onSurfaceVariant.
void FaqTile::render() {
  const bool open = isExpanded();
  answer_->setVisible(open);
  AppIcon* icon = static_cast<FaqHeader*>(header_)->icon();
  icon->setName(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
  icon->setColor(open ? colors(this).primary : colors(this).onSurfaceVariant);
}
