/*
 * Builds the navigation column shown beside the content on a wide window: a brand header, the
 * business name, a branch chip that opens a switch menu, a scrolling list of destination items and
 * a user block. The host pushes everything in through setModel, which copies the model and hands
 * each part to its widget. Items are rebuilt only when the destinations change or none exist yet;
 * otherwise only their selection moves. The branch menu is rebuilt on every setModel. Clicks
 * report back through the model's onSelect and onBranchSwitch callbacks, and tabStops gives the
 * chip then the items, in that order, for the host's Tab chain.
 */
#include "screens/shell/navigation_sidebar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "router/navigator_stack.h"
#include "widgets/elided_label.h"
#include "widgets/model_checked_button.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_images.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/motion/motion.h"
#include "widgets/row_keys.h"

namespace {

// Every sidebar text uses a line height of 1.2; only size, weight and letter spacing vary.
QFont styleFont(double size, int weight, double letterSpacing = 0) {
  return AppTextStyle{size, weight, letterSpacing, 1.2}.font();
}

// A focus ring only for focus that came from the keyboard, not for the widget that happens to
// take the focus when the window opens.
bool showsFocus(const QWidget* w) { return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange); }

// A branch named "Main" with code "M1" reads "Main · M1"; the chip and each menu entry use the
// same label.
QString branchLabel(const Branch& branch) { return branch.name + QStringLiteral(" · ") + branch.code; }

// The branch menu: each entry keeps the whole label as its text (what assistive tools read, an
// "&" in a name shown as written) and is cut with an ellipsis only where it is drawn.
class BranchMenu : public QMenu {
 public:
  // Drawn entry text is cut at 260 px, and the menu's maximum width is capped at 260 + 96 = 356
  // px.
  static constexpr int maxTextWidth = 260;

  explicit BranchMenu(QWidget* parent) : QMenu(parent) {
    // Qt sizes entries by their whole text; the cut one needs no more than this.
    setMaximumWidth(maxTextWidth + 96);
  }

  // QMenu reads a single "&" as a shortcut marker, so each one is doubled: "R&D" becomes "R&&D"
  // and is shown as "R&D".
  static QString entryText(const QString& label) { return QString(label).replace(u'&', QStringLiteral("&&")); }

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenu::initStyleOption(option, action);
    // Only the text drawn is elided; the action keeps its whole text, and its tooltip keeps the
    // raw label.
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, maxTextWidth);
  }
};

// A rounded panel in the highest surface-container colour, optionally outlined.
class Panel : public QWidget {
 public:
  Panel(bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    p.setPen(outlined_ ? QPen(c.outlineVariant, 1) : Qt::NoPen);
    p.setBrush(c.surfaceContainerHighest);
    // The half-pixel inset puts the 1 px outline on pixel centres, so the stroke stays inside the
    // widget and is not clipped at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  bool outlined_;
};

// The round avatar of the user block.
class Avatar : public QWidget {
 public:
  explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawEllipse(rect());
    const QPixmap icon = AppIcons::pixmap(QStringLiteral("person"), 16, c.onPrimaryContainer, devicePixelRatioF());
    // The 16 px icon is centred in the 30 px circle: (30 - 16) / 2 = 7 px in from the top and
    // left.
    p.drawPixmap(QPoint((width() - 16) / 2, (height() - 16) / 2), icon);
  }
};

}  // namespace

// One destination of the sidebar: icon, label and, when selected, a dot at the end.
class SidebarItem : public ModelCheckedButton {
 public:
  // A selected item gets an arrow cursor and no Tab focus, since a tap on it does nothing.
  // background_ starts at the target colour, so a new item appears without fading in.
  SidebarItem(FloatingNavDestination destination, bool selected, QWidget* parent)
      : ModelCheckedButton(parent), destination_(std::move(destination)), anim_(new QVariantAnimation(this)) {
    showChecked(selected);
    setText(destination_.label);
    setAccessibleName(destination_.label);
    setAccessibleRole(QAccessible::PageTab);
    setAttribute(Qt::WA_Hover);
    setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(selected ? Qt::NoFocus : Qt::TabFocus);
    setFixedHeight(46);
    background_ = targetBackground();
    // Each animation tick stores the interpolated colour and repaints; paintEvent reads it while
    // the animation runs.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      background_ = v.value<QColor>();
      update();
    });
  }

  void setSelected(bool selected) {
    // An unchanged state returns here, so repeated setModel calls neither restart the fade nor
    // reset the cursor.
    if (selected == isChecked()) return;
    showChecked(selected);
    setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(selected ? Qt::NoFocus : Qt::TabFocus);
    animateBackground();
  }

 protected:
  bool event(QEvent* e) override {
    // Hover events arrive only because WA_Hover is set in the constructor.
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
      hovered_ = e->type() == QEvent::HoverEnter;
      animateBackground();
    }
    return QAbstractButton::event(e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    // With no animation running, the colour is recomputed from the current state. This is how a
    // zero-length motion still ends on the right colour: animateBackground only calls update().
    if (anim_->state() != QAbstractAnimation::Running) background_ = targetBackground();
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    if (showsFocus(this)) paintFocusRing(p, QRectF(rect()), 12, this);

    const bool selected = isChecked();
    const QColor iconColor = selected ? c.primary : c.onSurfaceVariant;
    const QColor textColor = selected ? c.onPrimaryContainer : c.onSurfaceVariant;
    const int iconSize = 21;
    const int left = 14;
    const QString icon = selected ? destination_.selectedIcon : destination_.icon;
    p.drawPixmap(QPoint(left, (height() - iconSize) / 2),
                 AppIcons::pixmap(icon, iconSize, iconColor, devicePixelRatioF()));

    // A selected item reserves 5 px for the dot plus 14 px of margin. The text starts at 14 + 21 +
    // 12 = 47, so an item 200 px wide leaves 200 - 47 - 12 - 19 = 122 px for a selected label and
    // 141 px otherwise.
    const int dotSpace = selected ? 5 + 14 : 0;
    const QRect textRect(left + iconSize + 12, 0, width() - (left + iconSize + 12) - 12 - dotSpace, height());
    p.setFont(styleFont(14, selected ? 700 : 600));
    p.setPen(textColor);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(destination_.label, Qt::ElideRight, textRect.width()));
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(c.primary);
      // The dot's right edge sits 14 px in from the item's right edge, centred on its height.
      p.drawEllipse(QRectF(width() - 14 - 5, (height() - 5) / 2.0, 5, 5));
    }
  }

 private:
  // Selection wins over hover. At rest the colour is the hover colour at alpha 0, so a fade in or
  // out changes only the opacity and not the hue.
  QColor targetBackground() const {
    const auto& c = colors(this);
    if (isChecked()) return c.primaryContainer;
    if (hovered_) return c.surfaceContainerHighest;
    QColor clear = c.surfaceContainerHighest;
    clear.setAlpha(0);
    return clear;
  }

  void animateBackground() {
    // Stopping first lets the next fade start from the colour shown mid-fade, as background_ holds
    // it, and not jump.
    anim_->stop();
    const int ms = Motion::ms(std::chrono::milliseconds(200));
    // A duration of zero or less skips the animation entirely.
    if (ms <= 0) {
      update();
      return;
    }
    anim_->setStartValue(background_);
    anim_->setEndValue(targetBackground());
    anim_->setDuration(ms);
    anim_->start();
  }

  FloatingNavDestination destination_;
  QVariantAnimation* anim_;
  QColor background_;
  bool hovered_ = false;
};

// The branch chip: store icon, "name · code" (or "No active branch") and, when switching is
// offered, an expand icon; a click then opens the switch menu.
class SidebarBranchChip : public QAbstractButton {
 public:
  explicit SidebarBranchChip(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("branchChip"));
    setFixedHeight(38);
    // The chip starts outside the Tab order; setContent makes it a Tab stop only when switching is
    // offered.
    setFocusPolicy(Qt::NoFocus);
    // First in the window's Tab order: a page that opens (home after sign-in, after a back arrow)
    // would hand it the keyboard, ringed, although nobody pressed Tab.
    setProperty(kNoOpeningFocus, true);
    spinner_ = new BusySpinner(14, 2, this);
    spinner_->setObjectName(QStringLiteral("branchSwitchSpinner"));
    spinner_->setFixedSize(14, 14);
    spinner_->hide();
  }

  // While a switch runs the spinner stands where the expand icon was.
  void setBusy(bool busy) {
    busy_ = busy;
    spinner_->setVisible(busy);
    // Disabling the chip while busy keeps a click from opening the menu during a switch.
    setEnabled(!busy);
    update();
  }

  void setContent(const QString& label, bool switchable) {
    label_ = label;
    switchable_ = switchable;
    setText(label);
    setAccessibleName(label);
    setToolTip(switchable ? QStringLiteral("Switch branch") : QString());
    setCursor(switchable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(switchable ? Qt::TabFocus : Qt::NoFocus);
    update();
  }
  bool switchable() const { return switchable_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (showsFocus(this)) paintFocusRing(p, QRectF(rect()), 10, this);
    const int pad = 10;
    const int iconSize = 16;
    p.drawPixmap(QPoint(pad, (height() - iconSize) / 2),
                 AppIcons::pixmap(QStringLiteral("store"), iconSize, c.onSurfaceVariant, devicePixelRatioF()));
    // Widgets are laid out from the right: a 10 px pad, an 18 px slot for the spinner or expand
    // icon, then a 4 px gap before the text.
    int right = width() - pad;
    if (busy_) {
      right -= 18;
      // The 14 px spinner is moved 2 px into its 18 px slot, which centres it where the expand
      // icon would be.
      spinner_->move(right + 2, (height() - spinner_->height()) / 2);
      right -= 4;
    } else if (switchable_) {
      right -= 18;
      p.drawPixmap(QPoint(right, (height() - 18) / 2),
                   AppIcons::pixmap(QStringLiteral("expand_more"), 18, c.onSurfaceVariant, devicePixelRatioF()));
      right -= 4;
    }
    // The text starts at 10 + 16 + 8 = 34 px and runs to whatever the right side left free.
    const QRect textRect(pad + iconSize + 8, 0, right - (pad + iconSize + 8), height());
    p.setFont(styleFont(12, 600));
    p.setPen(c.onSurface);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, textRect.width()));
  }

 private:
  QString label_;
  bool switchable_ = false;
  bool busy_ = false;
  BusySpinner* spinner_;
};

NavigationSidebar::NavigationSidebar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigationSidebar"));
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 20, 17, 16);  // the right border takes one
  column->setSpacing(0);

  // Brand header.
  auto* brand = new QHBoxLayout;
  brand->setSpacing(10);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("sidebarLogo"));
  {
    // The logo is drawn into a transparent pixmap with the same device pixel ratio, clipped to a
    // rounded rect of radius 10, so it stays 38 logical pixels at any scale.
    const qreal dpr = devicePixelRatioF();
    QPixmap source = appImage(QStringLiteral("assets/zorvek-red-logo.png"), QSize(38, 38), dpr);
    QPixmap rounded(source.size());
    rounded.setDevicePixelRatio(source.devicePixelRatio());
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 38, 38), 10, 10);
    p.setClipPath(clip);
    p.drawPixmap(0, 0, source);
    p.end();
    logo->setPixmap(rounded);
  }
  logo->setFixedSize(38, 38);
  brand->addWidget(logo);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* product = new QLabel(QStringLiteral("Zorvek"), this);
  product->setFont(styleFont(17, 800));
  auto* business = new QLabel(QStringLiteral("Business"), this);
  business->setFont(styleFont(11, 600, 0.5));
  setTextTone(business, "muted");
  // The stretches above and below centre the two name lines against the logo's height.
  names->addStretch(1);
  names->addWidget(product);
  names->addWidget(business);
  names->addStretch(1);
  brand->addLayout(names, 1);
  column->addLayout(brand);
  column->addSpacing(20);

  // Workspace block.
  businessName_ = new ElidedLabel(true, this);
  businessName_->setObjectName(QStringLiteral("sidebarBusinessName"));
  businessName_->setFont(styleFont(14, 700));
  column->addWidget(businessName_);
  column->addSpacing(8);
  chip_ = new SidebarBranchChip(this);
  connect(chip_, &QAbstractButton::clicked, this, [this] {
    // menu_ is null when switching is not offered; the popup opens 4 px below the chip's
    // bottom-left corner.
    if (menu_) menu_->popup(chip_->mapToGlobal(QPoint(0, chip_->height() + 4)));
  });
  column->addWidget(chip_);
  column->addSpacing(20);

  // Destinations.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sidebarDestinations"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: Tab goes to the destinations
  // After setWidget, the scroll area owns itemsHost_.
  itemsHost_ = new QWidget;
  itemsLayout_ = new QVBoxLayout(itemsHost_);
  itemsLayout_->setContentsMargins(0, 0, 0, 0);
  itemsLayout_->setSpacing(6);
  // The trailing stretch stays last: items are inserted at their index before it, so they stack at
  // the top.
  itemsLayout_->addStretch(1);
  scroll->setWidget(itemsHost_);
  column->addWidget(scroll, 1);
  column->addSpacing(12);

  // User block.
  auto* user = new Panel(false, this);
  user->setObjectName(QStringLiteral("sidebarUser"));
  auto* userRow = new QHBoxLayout(user);
  userRow->setContentsMargins(10, 10, 10, 10);
  userRow->setSpacing(10);
  userRow->addWidget(new Avatar(user));
  auto* who = new QVBoxLayout;
  who->setSpacing(1);
  userLabel_ = new ElidedLabel(true, user);
  userLabel_->setObjectName(QStringLiteral("sidebarUserLabel"));
  userLabel_->setFont(styleFont(11, 600));
  roleLabel_ = new ElidedLabel(false, user);
  roleLabel_->setObjectName(QStringLiteral("sidebarRoleLabel"));
  roleLabel_->setFont(styleFont(10, 700));
  setTextTone(roleLabel_, "primary");
  who->addWidget(userLabel_);
  who->addWidget(roleLabel_);
  userRow->addLayout(who, 1);
  column->addWidget(user);
}

void NavigationSidebar::setModel(Model model) {
  // The comparison runs before the move, against the previous model. An empty items_ forces the
  // first build; with no destinations at all, it forces a rebuild on every call.
  const bool itemsChanged = model.destinations != model_.destinations || items_.isEmpty();
  model_ = std::move(model);
  businessName_->setFullText(model_.businessName);
  chip_->setContent(model_.activeBranch ? branchLabel(*model_.activeBranch) : QStringLiteral("No active branch"),
                    offersBranchSwitch());
  chip_->setBusy(model_.switchingBranch);
  rebuildBranchMenu();
  userLabel_->setFullText(model_.userLabel);
  roleLabel_->setFullText(model_.roleLabel);
  if (itemsChanged) {
    rebuildItems();
  } else {
    // With the same destinations, the existing items only move their selection, which keeps their
    // hover state and lets the background fade.
    for (int i = 0; i < items_.size(); ++i) items_.at(i)->setSelected(i == model_.selectedIndex);
  }
}

QList<QWidget*> NavigationSidebar::tabStops() const {
  // The chip is listed even while it is not a Tab stop; only widgets that take Tab focus actually
  // get it.
  QList<QWidget*> stops{chip_};
  for (SidebarItem* item : items_) stops << item;
  return stops;
}

// One branch, or no switch callback, gives a plain chip with no expand icon and no menu.
bool NavigationSidebar::offersBranchSwitch() const { return bool(model_.onBranchSwitch) && model_.branches.size() > 1; }

void NavigationSidebar::rebuildItems() {
  // Deferred deletion keeps an item alive if this runs while one of its own signals is still being
  // handled.
  for (SidebarItem* item : items_) item->deleteLater();
  items_.clear();
  for (int i = 0; i < model_.destinations.size(); ++i) {
    const bool selected = i == model_.selectedIndex;
    auto* item = new SidebarItem(model_.destinations.at(i), selected, itemsHost_);
    item->setObjectName(QStringLiteral("sidebarItem%1").arg(i));
    connect(item, &ModelCheckedButton::requested, this, [this, i] {
      // The selected index is read when the click happens, not when the item was built, so a later
      // selection change needs no rebuild.
      if (i == model_.selectedIndex || !model_.onSelect) return;
      model_.onSelect(i);
    });
    itemsLayout_->insertWidget(i, item);
    items_ << item;
  }
}

void NavigationSidebar::rebuildBranchMenu() {
  // The menu is rebuilt on every setModel, so its check mark and disabled entry always follow the
  // current active branch.
  if (menu_) menu_->deleteLater();
  menu_ = nullptr;
  if (!offersBranchSwitch()) return;
  menu_ = new BranchMenu(this);
  menu_->setObjectName(QStringLiteral("branchMenu"));
  menu_->setToolTipsVisible(true);
  const auto& c = colors(this);
  setVariant(menu_, Variant::menuWithIcons);
  // The active entry is disabled; its check mark keeps the primary colour all the same.
  QIcon check;
  const QPixmap checkPixmap = AppIcons::pixmap(QStringLiteral("check"), 18, c.primary, devicePixelRatioF());
  check.addPixmap(checkPixmap, QIcon::Normal);
  // Giving the disabled state the same pixmap keeps the check in the primary colour on the active
  // entry, which is disabled.
  check.addPixmap(checkPixmap, QIcon::Disabled);
  QPixmap blankPixmap(18, 18);
  blankPixmap.fill(Qt::transparent);
  // Inactive entries carry a blank 18 px icon, which keeps every label aligned with the active
  // one.
  const QIcon blank(blankPixmap);
  for (const Branch& branch : model_.branches) {
    const bool active = model_.activeBranch && model_.activeBranch->id == branch.id;
    const QString label = branchLabel(branch);
    QAction* action = menu_->addAction(active ? check : blank, BranchMenu::entryText(label));
    action->setObjectName(QStringLiteral("branch:") + branch.id);
    action->setToolTip(label);
    action->setEnabled(!active);
    // The id is copied into the lambda, since model_ and its branches are replaced on the next
    // setModel.
    const QString id = branch.id;
    connect(action, &QAction::triggered, this, [this, id] {
      // The callback is read from model_ when the entry is triggered; a later model without one
      // makes the entry do nothing.
      if (model_.onBranchSwitch) model_.onBranchSwitch(id);
    });
  }
}

void NavigationSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& c = colors(this);
  p.fillRect(rect(), c.surface);
  // The 1 px right border is why the column's right margin is 17, one more than its left.
  p.fillRect(QRect(width() - 1, 0, 1, height()), c.outlineVariant);
}
