/*
 * Builds the bottom-sheet content that lists one main tab's how-to videos and opens the one the
 * user picks. The constructor lays out a subtitle above an empty content column. It then watches
 * the tab's video state and the language, and each change runs render. render empties the column
 * and fills it with a loading bar, an error or empty message, or one VideoTile per video. Each
 * VideoTile is made of a PlayTile and ClampedText labels; a click, Enter, Return or Space hands
 * its video to VideoPlayerSheet::show, detached, so the sheet stays open. show presents the sheet
 * and waits for it to close.
 */
#include "screens/tutorial/tutorial_videos_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/overlay_host.h"
#include "providers/tutorial_provider.h"
#include "screens/tutorial/video_player_sheet.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "platform/detach.h"
#include "widgets/text_label.h"

namespace {

// A focus mark only for focus that came from the keyboard, not for the widget that happens to
// take the focus when the window opens.
bool showsFocus(const QWidget* w) { return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange); }

// Text on at most `maxLines` lines, the last one cut with an ellipsis when it does not fit.
class ClampedText : public QWidget {
 public:
  ClampedText(QString text, AppTextStyle style, int maxLines, bool muted, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), maxLines_(maxLines), muted_(muted) {
    setFont(style.font());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width makes the enclosing layout ask heightForWidth for the wrapped height at the
    // width it actually grants, not a fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Mouse events pass through the text, so a click anywhere on a tile still reaches
    // VideoTile::mouseReleaseEvent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  bool hasHeightForWidth() const override { return true; }
  // Height is the number of laid-out lines times one font line. For example, a description that
  // would wrap to four lines with maxLines 2 gives 2 lines, so twice the font height; empty text
  // or a width of 0 gives 0.
  int heightForWidth(int width) const override {
    return static_cast<int>(lines(width).size()) * fontMetrics().height();
  }
  // The preferred size assumes a width of 200; layouts then ask heightForWidth for the width they
  // really give.
  QSize sizeHint() const override { return {200, heightForWidth(200)}; }
  QSize minimumSizeHint() const override { return {40, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(muted_ ? colors(this).onSurfaceVariant : colors(this).onSurface);
    int y = 0;
    // Lines are recomputed from the current width with the same routine as heightForWidth, so the
    // painted lines match the height the layout reserved.
    for (const QString& line : lines(width())) {
      p.drawText(QRect(0, y, width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += fontMetrics().height();
    }
  }

 private:
  // QTextLayout breaks the text at `width`, and each line's slice of the text is trimmed of the
  // spaces around the break. With maxLines_ of 0 or less the last-line check never matches, so
  // every line is kept.
  QStringList lines(int width) const {
    QStringList out;
    if (width <= 0 || text_.isEmpty()) return out;
    QTextLayout layout(text_, font());
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // This is true when the line being laid out is the last one allowed. With maxLines_ 1 the
      // first line already takes the whole text; with 2 the first line is kept as laid out and the
      // second gets the rest. simplified() folds newlines into spaces so the rest elides as one
      // line.
      if (out.size() + 1 == maxLines_) {
        // The last allowed line takes the rest of the text, cut to the width.
        out << fontMetrics().elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        break;
      }
      out << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
  }

  QString text_;
  int maxLines_;
  bool muted_;
};

// A square tile in the primary container colour with a play mark.
class PlayTile : public QWidget {
 public:
  explicit PlayTile(QWidget* parent) : QWidget(parent) {
    // The 24-pixel icon at (10, 10) sits centred in the 44-pixel square: (44 − 24) / 2 = 10.
    setFixedSize(44, 44);
    auto* icon = new AppIcon(QStringLiteral("play_arrow"), 24, this);
    icon->setColor(colors(this).primary);
    icon->move(10, 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors(this).primaryContainer);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

// One video: a bordered card on the page background; a click opens the video.
class VideoTile : public QWidget {
 public:
  // The title is limited to one line. The muted description is limited to two lines and is added
  // only when it is not empty. The duration label is added only when the video has one.
  VideoTile(ProviderContainer& container, TutorialVideo video, QWidget* parent)
      : QWidget(parent), container_(container), video_(std::move(video)) {
    setObjectName(QStringLiteral("videoTile"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab reach the tile, so keyPressEvent can open it and paintEvent can draw
    // the focus border.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(video_.title);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new PlayTile(this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ClampedText(video_.title, AppTypography::titleSmall(), 1, false, this);
    title->setObjectName(QStringLiteral("videoTitle"));
    texts->addWidget(title);
    if (!video_.description.isEmpty()) {
      auto* description = new ClampedText(video_.description, AppTypography::bodySmall(), 2, true, this);
      description->setObjectName(QStringLiteral("videoDescription"));
      texts->addWidget(description);
    }
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);

    if (video_.durationLabel) {
      QLabel* duration = makeLabel(this, "labelSmall", *video_.durationLabel, "muted");
      duration->setObjectName(QStringLiteral("videoDuration"));
      row->addWidget(duration, 0, Qt::AlignVCenter);
    }
  }

  const TutorialVideo& video() const { return video_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border turns primary only for keyboard focus (see showsFocus). The half-pixel inset
    // keeps the 1-pixel pen inside the widget's bounds.
    p.setPen(QPen(showsFocus(this) ? colors(this).primary : colors(this).outlineVariant, 1));
    p.setBrush(appBackground(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The video opens only if the release is still inside the tile, so pressing and dragging off
    // the tile cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      open();
      return;
    }
    // Other keys go to the base class so Tab navigation keeps working.
    QWidget::keyPressEvent(event);
  }

 private:
  // The open runs detached: the tile returns at once and the sheet is not closed.
  void open() { detach(VideoPlayerSheet::show(container_, video_), QStringLiteral("video tile")); }

  ProviderContainer& container_;
  TutorialVideo video_;
};

// A video mark above a centred message.
QWidget* emptyState(const QString& message, QWidget* parent) {
  // Serves both the load-error message and the empty-list message.
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("videosEmptyState"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(12);
  auto* icon = new AppIcon(QStringLiteral("video_library"), 40, block);
  icon->setColor(colors(block).onSurfaceVariant);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* text = makeLabel(block, "bodyMedium", message, "muted");
  text->setObjectName(QStringLiteral("videosEmptyMessage"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  return block;
}

}  // namespace

TutorialVideosSheet::TutorialVideosSheet(ProviderContainer& container, QString tabName, QWidget* parent)
    : AppBottomSheetContent(QString(), new QWidget, {}, parent), container_(container), tabName_(std::move(tabName)) {
  setObjectName(QStringLiteral("tutorialVideosSheet"));
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  subtitle_ = makeLabel(child(), "bodyMedium", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("tutorialVideosSubtitle"));
  subtitle_->setWordWrap(true);
  column->addWidget(subtitle_);
  content_ = new QWidget(child());
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(8);
  column->addWidget(content_);
  // The stretch keeps the tiles packed at the top when the sheet is taller than its content.
  column->addStretch(1);

  auto& videos = container_.read(tutorialVideosForTabProvider, tabName_);
  // Any change in this tab's video state rebuilds the list.
  watchNotifier(videos, this, [this] { render(); });
  // On a language change the title, subtitle and list are set again, so the messages built by
  // render follow the language too.
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text(QStringLiteral("How to use the app"), QStringLiteral("Jinsi ya kutumia programu")));
    subtitle_->setText(l10n.text(QStringLiteral("Short videos to help you get the most out of Zorvek."),
                                 QStringLiteral("Video fupi za kukusaidia kunufaika zaidi na Zorvek.")));
    render();
  });
}

void TutorialVideosSheet::render() {
  // takeAt(0) is repeated until the layout is empty. Widgets are removed with deleteLater, so they
  // are destroyed at the next pass of the event loop rather than in the middle of the call that
  // triggered the render.
  while (QLayoutItem* item = contentLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const AsyncValue<TutorialVideoList>& videos = container_.read(tutorialVideosForTabProvider, tabName_).state();
  const AppLocalizations& l10n = AppLocalizations::of(this);
  // Loading takes priority over an error, and an error over an empty list; a missing value counts
  // as empty.
  if (videos.isLoading) {
    auto* spinner = new QProgressBar(content_);
    spinner->setObjectName(QStringLiteral("tutorialVideosLoading"));
    // A 0..0 range turns the progress bar into a busy indicator with no amount shown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    contentLayout_->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (videos.hasError()) {
    contentLayout_->addWidget(emptyState(
        l10n.text(QStringLiteral("Couldn't load this video. Check your connection and try again."),
                  QStringLiteral("Imeshindwa kupakia video hii. Angalia muunganisho wako kisha ujaribu tena.")),
        content_));
  } else if (!videos.value || videos.value->isEmpty()) {
    contentLayout_->addWidget(
        emptyState(l10n.text(QStringLiteral("No videos available yet. Check back soon."),
                             QStringLiteral("Hakuna video bado. Tafadhali angalia tena baadaye.")),
                   content_));
  } else {
    for (const TutorialVideo& video : *videos.value)
      contentLayout_->addWidget(new VideoTile(container_, video, content_));
  }
  // Lets the sheet resize to the new content height.
  updateGeometry();
}

QCoro::Task<> TutorialVideosSheet::show(QWidget* context, ProviderContainer& container, QString tabName) {
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("tutorialVideosPanel");
  // The sheet's bool result is awaited only to know when it has closed; its value is not used.
  auto opened = showAppBottomSheet<bool>(context, new TutorialVideosSheet(container, std::move(tabName)), options);
  co_await std::move(opened);
}
