// The rows every list delegate paints, rendered in both themes: each text drawn on a row reads at
// 4.5:1 against the pixels it is drawn on, whatever the row's state (at rest, under the
// pointer, current, current in the list that has the keyboard) and whatever tone its badge takes;
// and the list's current row, once the list has the keyboard, shows a ring that stands out at 3:1
// on every side, not a wash.
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QAbstractButton>
#include <QPushButton>
#include <QTextItem>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <map>

#include "l10n/app_localizations.h"
#include "platform/clock.h"
#include "screens/accounting/invoice_list_view.h"
#include "screens/agent/agent_parts.h"
#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_tile_delegate.h"
#include "screens/catalog/filter_chip.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/customers/customer_list_view.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "screens/expenses/expense_list_view.h"
#include "screens/sales/order_card_delegate.h"
#include "screens/sales/new_sale/choice_chip.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/tint_button.h"
#include "screens/services/service_list_view.h"
#include "screens/staff/staff_card_delegate.h"
#include "screens/staff/staff_list_model.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"
#include "widgets/summary_stat_card.h"
#include "widgets/uniform_row_view.h"

namespace {

// A paint device that keeps where each run of text was drawn, in its own coordinates, and in which
// colour; it draws nothing. Rendering a widget into it once and into an image once gives each
// text's place, its colour and the pixels under it.
class TextPlaces : public QPaintDevice {
 public:
  explicit TextPlaces(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  struct Run {
    QRectF box;
    QString text;
    QColor color;
  };
  const QList<Run>& runs() const { return engine_.runs; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    const QImage like(1, 1, QImage::Format_ARGB32_Premultiplied);
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / (10 * like.logicalDpiX());
      case PdmHeightMM:
        return size_.height() * 254 / (10 * like.logicalDpiY());
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return like.logicalDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return like.logicalDpiY();
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      if (item.text().trimmed().isEmpty()) return;
      const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
      runs.push_back({painter()->combinedTransform().mapRect(box), item.text(), painter()->pen().color()});
    }
    QList<Run> runs;
  };
  QSize size_;
  mutable Engine engine_;
};

// The colour most pixels of `area` have: what the text there is drawn on.
QColor groundOf(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  auto most = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > most->second) most = it;
  return QColor::fromRgb(most->first);
}

// `color` as it shows over `ground`.
QColor over(const QColor& color, const QColor& ground) {
  const double a = color.alphaF();
  return QColor::fromRgbF(float(color.redF() * a + ground.redF() * (1 - a)), float(color.greenF() * a + ground.greenF() * (1 - a)),
                          float(color.blueF() * a + ground.blueF() * (1 - a)));
}

// The pixel of `area` that stands out most from `ground`, as a ratio: the text's own ink.
double inkRatio(const QImage& image, const QRect& area, const QColor& ground) {
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      best = std::max(best, contrastRatio(image.pixelColor(x, y), ground));
  return best;
}

// `area` of `host` (in its coordinates) as a person sees it, and the runs of text drawn there.
struct Rendered {
  QImage image;
  QList<TextPlaces::Run> runs;
};

Rendered render(QWidget* host, const QRect& area) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QImage image = host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);
  TextPlaces places(area.size());
  host->render(&places, QPoint(), QRegion(area));
  return {image.scaled(area.size()), places.runs()};
}

// Every text of `shown` whose middle lies in `within` (in the rendered area's coordinates) reads at
// 4.5:1: its colour against the pixels around its letters. Glyphs of 12 px seldom cover a whole
// pixel, so their ink is measured too, only to show that the text is there. Answers how many were
// measured; adds each that does not read to `faults`.
int checkTexts(const Rendered& shown, const QRect& within, const QString& where, QStringList& faults) {
  int measured = 0;
  for (const TextPlaces::Run& run : shown.runs) {
    const QRect area = run.box.toAlignedRect().intersected(shown.image.rect());
    if (area.isEmpty() || !within.contains(area.center())) continue;
    ++measured;
    const QColor ground = groundOf(shown.image, area);
    // As the screen shows it: 8 bits a channel (a shade at 4.5 in more precision showed 4.49).
    const double ratio = contrastRatio(QColor::fromRgb(over(run.color, ground).rgb()), ground);
    const double ink = inkRatio(shown.image, area, ground);
    if (ratio < 4.5 || ink < 3.0)
      faults << QStringLiteral("%1: \"%2\" %3:1 (ink %4:1) on %5")
                    .arg(where, run.text)
                    .arg(ratio, 0, 'f', 2)
                    .arg(ink, 0, 'f', 2)
                    .arg(ground.name());
  }
  return measured;
}

// One place the keyboard and the pointer can be in a list: a row, or a card of a grid's row.
struct Target {
  QRect rect;  // in the viewport
  std::function<void()> makeCurrent;
  bool heading = false;  // a day's heading: no place for the keyboard, no ring
};

// A list as its screen builds it, and the places to put the keyboard and the pointer on.
struct ShownList {
  QAbstractItemView* view = nullptr;
  QList<Target> targets;
};

QList<Target> rowTargets(QAbstractItemView* view) {
  QList<Target> targets;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    const QModelIndex index = view->model()->index(row, 0);
    const bool heading = (dynamic_cast<const ExpenseListModel*>(view->model()) &&
                          index.data(ExpenseListModel::IsHeaderRole).toBool()) ||
                         (dynamic_cast<const OrderListModel*>(view->model()) &&
                          index.data(OrderListModel::KindRole).toInt() == int(OrderListModel::Kind::header));
    targets.push_back({view->visualRect(index), [view, index] { view->setCurrentIndex(index); }, heading});
  }
  return targets;
}

// A plain list view set up as the staff, audit and sales screens set theirs.
template <class View = QListView>
View* plainList(QWidget* host) {
  auto* view = new View;
  view->setParent(host);
  view->setFrameShape(QFrame::NoFrame);
  view->setMouseTracking(true);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->viewport()->setAutoFillBackground(false);
  view->setAutoFillBackground(false);
  return view;
}

// The list of `kind`, with rows that take every tone its delegate paints.
ShownList makeList(const QString& kind, QWidget* host) {
  const QDate today = Clock::instance().now().toLocalTime().date();
  const QDateTime noon(today, QTime(12, 0));
  const AppLocalizations& l10n = AppLocalizations::of(host);
  ShownList shown;
  if (kind == "invoices") {
    auto* view = new InvoiceListView(host);
    QList<Invoice> invoices;
    for (const char* status : {"paid", "issued", "partial", "overdue", "draft", "pending", "cancelled", "void"}) {
      Invoice invoice;
      invoice.id = QStringLiteral("inv-") + QLatin1String(status);
      invoice.invoiceNumber = QStringLiteral("INV-0042");
      invoice.customerName = QStringLiteral("Amina Juma");
      invoice.status = QLatin1String(status);
      invoice.amountDue = 125000;
      invoices << invoice;
    }
    view->invoiceModel()->setRows(invoices);
    shown.view = view;
  } else if (kind == "customers") {
    auto* view = new CustomerListView(host);
    QList<Customer> customers;
    for (bool active : {true, false}) {
      Customer customer;
      customer.id = active ? QStringLiteral("c1") : QStringLiteral("c2");
      customer.name = QStringLiteral("Amina Juma");
      customer.phone = QStringLiteral("+255712000001");
      customer.isActive = active;
      customers << customer;
    }
    view->customers()->setRows(customers);
    shown.view = view;
  } else if (kind.startsWith("products")) {
    auto* view = new ProductListView(host);
    view->setWide(kind.endsWith("grid"));
    view->setTappable(true);
    QList<Product> products;
    auto product = [&](const char* id, std::optional<double> stock, std::optional<QDate> expiry) {
      Product p;
      p.id = QLatin1String(id);
      p.name = QStringLiteral("Sukari 1kg");
      p.sellingPrice = 3500;
      p.reorderLevel = 5;
      p.stockQuantity = stock;
      if (expiry) p.expiryDate = QDateTime(*expiry, QTime(0, 0));
      products << p;
    };
    product("in", 40, std::nullopt);
    product("low", 3, today.addDays(5));
    product("out", 0, today.addDays(-2));
    product("none", std::nullopt, std::nullopt);
    view->gridModel()->setProducts(products, today);
    shown.view = view;
  } else if (kind.startsWith("services")) {
    auto* view = new ServiceListView(host);
    view->setWide(kind.endsWith("grid"), 0);
    view->setOnOpen([](const Service&) {});
    Service service;
    service.id = QStringLiteral("s1");
    service.name = QStringLiteral("Kushona gauni");
    service.price = 15000;
    view->services()->setRows({service});
    shown.view = view;
  } else if (kind == "expenses") {
    auto* view = new ExpenseListView(host);
    Expense expense;
    expense.id = QStringLiteral("e1");
    expense.description = QStringLiteral("Umeme");
    expense.categoryName = QStringLiteral("Utilities");
    expense.amount = 42500;
    expense.incurredAt = noon;
    view->expenseModel()->setExpenses({expense}, {{today, 42500.0}}, today, l10n);
    shown.view = view;
  } else if (kind == "orders") {
    auto* view = plainList(host);
    auto* model = new OrderListModel(view);
    view->setModel(model);
    view->setItemDelegate(new OrderCardDelegate(view));
    QList<SaleOrder> orders;
    for (const char* status : {"completed", "pending", "cancelled", "refunded"}) {
      SaleOrder order;
      order.id = QStringLiteral("o-") + QLatin1String(status);
      order.orderNumber = QStringLiteral("ORD-1001");
      order.customerName = QStringLiteral("Amina Juma");
      order.status = QLatin1String(status);
      order.saleType = QLatin1String(status) == QLatin1String("pending") ? QStringLiteral("credit") : QStringLiteral("cash");
      order.totalAmount = 18000;
      order.orderedAt = noon;
      orders << order;
    }
    model->setOrders(orders, today, l10n);
    shown.view = view;
  } else if (kind == "audit") {
    auto* view = plainList<UniformRowView>(host);
    view->setUniformItemSizes(true);
    auto* model = new AuditLogModel(view);
    view->setModel(model);
    view->setItemDelegate(new AuditTileDelegate(view));
    QList<AuditLog> entries;
    for (const char* action : {"create", "update", "delete", "login", "permissions_changed"}) {
      AuditLog entry;
      entry.id = QStringLiteral("a-") + QLatin1String(action);
      entry.userName = QStringLiteral("Asha Mwinyi");
      entry.action = QLatin1String(action);
      entry.resourceType = QStringLiteral("product");
      entry.summary = QStringLiteral("Changed the price of Sukari 1kg");
      entry.createdAt = noon;
      entries << entry;
    }
    model->setEntries(entries);
    shown.view = view;
  } else if (kind == "staff") {
    auto* view = plainList(host);
    view->setUniformItemSizes(true);
    auto* model = new StaffListModel(view);
    view->setModel(model);
    view->setItemDelegate(new StaffCardDelegate(view));
    StaffUser owner;
    owner.id = QStringLiteral("u1");
    owner.name = QStringLiteral("Asha Mwinyi");
    owner.email = QStringLiteral("owner@duka.test");
    owner.role = QStringLiteral("owner");
    StaffUser staff;
    staff.id = QStringLiteral("u2");
    staff.name = QStringLiteral("Juma Ali");
    staff.staffId = QStringLiteral("STF-9Q5W3X");
    staff.phoneNumber = QStringLiteral("+255712000002");
    staff.role = QStringLiteral("staff");
    staff.isActive = false;
    staff.mustChangePassword = true;
    model->setMembers({owner, staff}, {});
    shown.view = view;
  }
  return shown;
}

const char* themeName(bool dark) { return dark ? "dark" : "light"; }

// One option of `kind` as its screen makes it, chosen or not: New Sale's sale types and payment
// methods, the credit payment's methods, the catalog's filters, the expense and invoice chips,
// the import's segments and the agent's contact choice.
QWidget* optionOfKind(const QString& kind, bool chosen, QWidget* parent) {
  const auto tone = [](QColor (*of)(const QWidget*)) { return std::function<QColor(const QWidget*)>(of); };
  if (kind == "cash sale" || kind == "credit sale" || kind == "cash payment") {
    auto* chip = new ChoiceChip(
        kind == "credit sale" ? QStringLiteral("schedule") : QStringLiteral("payments"),
        kind == "credit sale" ? tone([](const QWidget* c) { return semanticColors(c).warning; })
                              : tone([](const QWidget* c) { return semanticColors(c).success; }),
        parent);
    chip->setLabel(kind == "credit sale" ? QStringLiteral("Credit Sale")
                   : kind == "cash sale" ? QStringLiteral("Cash Sale")
                                         : QStringLiteral("Cash"));
    chip->showChecked(chosen);
    chip->setFixedWidth(220);
    return chip;
  }
  if (kind == "credit payment method") {
    auto* chip = new MethodChip(parent);
    chip->setText(QStringLiteral("M-Pesa"));
    chip->showChecked(chosen);
    return chip;
  }
  if (kind == "catalog filter") {
    auto* chip = new FilterChip(QStringLiteral("Low Stock"), parent);
    chip->setSelected(chosen);
    return chip;
  }
  if (kind == "category chip") {
    auto* chip = new QPushButton(QStringLiteral("Transport"), parent);
    chip->setCheckable(true);
    setVariant(chip, Variant::chip);
    chip->setChecked(chosen);
    return chip;
  }
  if (kind == "import segment") {
    auto* segment = new QPushButton(QStringLiteral("Upload CSV"), parent);
    setVariant(segment, chosen ? Variant::segmentSelected : Variant::segment);
    return segment;
  }
  auto* chip = new agent_parts::ChoiceChip(QStringLiteral("contactPhone"), parent);
  chip->setLabel(QStringLiteral("Phone Number"));
  chip->setCheckable(true);
  chip->setChecked(chosen);
  chip->setFixedWidth(220);
  return chip;
}

}  // namespace

class ReadableRowsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { applyAppTheme(AppTheme::lightTheme()); }

  void rowsReadInEveryState_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("kind");
    for (bool dark : {false, true})
      for (const char* kind : {"invoices", "customers", "products list", "products grid", "services list",
                               "services grid", "expenses", "orders", "audit", "staff"})
        QTest::addRow("%s, %s", themeName(dark), kind) << dark << QString(kind);
  }
  void rowsReadInEveryState() {
    QFETCH(bool, dark);
    QFETCH(QString, kind);
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    ScreenWorld w;
    auto* host = w.show(new QWidget, 560, false, 900);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, currentAppTheme().background);  // the page under the list
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    auto* away = new QPushButton(QStringLiteral("Elsewhere"), host);
    column->addWidget(away);
    ShownList list = makeList(kind, host);
    column->addWidget(list.view, 1);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QCoreApplication::processEvents();
    QWidget* viewport = list.view->viewport();
    if (kind.startsWith("products")) {
      auto* products = static_cast<ProductListView*>(list.view);
      list.targets.clear();
      for (int row = 0; row < products->gridModel()->rowCount(); ++row)
        for (int c = 0; c < products->gridModel()->columns(); ++c) {
          const ProductListView::Card card{row, c};
          if (products->productAt(card))
            list.targets.push_back({products->cardRect(card), [products, card] { products->setCurrentCard(card); }});
        }
    } else {
      list.targets = rowTargets(list.view);
      // A service's tile is its cell less the gap around it.
      if (auto* services = qobject_cast<ServiceListView*>(list.view))
        for (Target& target : list.targets) target.rect = services->tileRect(target.rect);
    }
    QVERIFY(!list.targets.isEmpty());

    const QRect shownArea(viewport->mapTo(host, QPoint(0, 0)), viewport->size());
    auto setState = [&](const Target& target, const QString& state) {
      if (state == "hovered") {
        QTest::mouseMove(viewport, target.rect.center());
      } else {
        QTest::mouseMove(away, away->rect().center());
      }
      list.view->selectionModel()->clear();
      if (state == "current" || state == "focused") target.makeCurrent();
      if (state == "focused") {
        list.view->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return list.view->hasFocus(); }));
      } else {
        away->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return away->hasFocus(); }));
      }
    };

    QStringList faults;
    for (const Target& target : list.targets) {
      QImage current;
      for (const QString state : {"rest", "hovered", "current", "focused"}) {
        setState(target, state);
        if (QTest::currentTestFailed()) return;
        const Rendered shown = render(host, shownArea);
        const QImage& image = shown.image;
        const QString where = QStringLiteral("%1 row at %2, %3").arg(kind).arg(target.rect.top()).arg(state);
        if (checkTexts(shown, target.rect, where, faults) == 0) faults << where + QStringLiteral(": no text found");
        if (state == "current") current = image;
        if (state != "focused" || target.heading) continue;
        // The ring: pixels that change by 3:1 or more once the list has the keyboard, near each
        // of the row's four sides.
        const QRect r = target.rect;
        int left = 0, right = 0, top = 0, bottom = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            if (contrastRatio(image.pixelColor(x, y), current.pixelColor(x, y)) < 3.0) continue;
            left += x < r.left() + 24;
            right += x > r.right() - 24;
            top += y < r.top() + 12;
            bottom += y > r.bottom() - 12;
          }
        if (std::min({left, right, top, bottom}) < 8)
          faults << QStringLiteral("%1 row at %2: no ring (changed pixels left %3, right %4, top %5, bottom %6)")
                        .arg(kind)
                        .arg(r.top())
                        .arg(left)
                        .arg(right)
                        .arg(top)
                        .arg(bottom);
      }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
  }

  // Every option, toggle and chip reads at 4.5:1, chosen or not, on the page, a sheet's surface
  // and a card, in both themes: New Sale's chosen "Cash Sale" read 2.89:1 and "Credit Sale"
  // 2.79:1, their accent as text on its own light tint.
  void optionsReadChosenOrNot_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("surface");
    for (bool dark : {false, true})
      for (const char* kind : {"cash sale", "credit sale", "cash payment", "credit payment method", "catalog filter",
                               "category chip", "import segment", "contact kind"})
        for (const char* surface : {"page", "surface", "card"})
          QTest::addRow("%s, %s, on %s", themeName(dark), kind, surface)
              << dark << QString(kind) << QString(surface);
  }
  void optionsReadChosenOrNot() {
    QFETCH(bool, dark);
    QFETCH(QString, kind);
    QFETCH(QString, surface);
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    ScopedInstantMotion instant;
    ScreenWorld w;
    auto* host = w.show(new QWidget, 560, false, 400);
    const AppThemeData& theme = currentAppTheme();
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, surface == "page"      ? theme.background
                                       : surface == "surface" ? theme.colors.surface
                                                              : theme.colors.surfaceContainerLow);
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    QWidget* chosen = optionOfKind(kind, true, host);
    QWidget* other = optionOfKind(kind, false, host);
    column->addWidget(chosen, 0, Qt::AlignLeft);
    if (other) column->addWidget(other, 0, Qt::AlignLeft);
    column->addStretch(1);
    QVERIFY(waitUntil([&] { return chosen->isVisible() && chosen->width() > 0; }));
    QStringList faults;
    for (QWidget* option : {chosen, other}) {
      if (!option) continue;
      const QRect area(option->mapTo(host, QPoint(0, 0)), option->size());
      const QString where = kind + (option == chosen ? QStringLiteral(", chosen") : QStringLiteral(", not chosen"));
      if (checkTexts(render(host, area), QRect(QPoint(0, 0), area.size()), where, faults) == 0)
        faults << where + QStringLiteral(": no text found");
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
  }

  // Texts painted on tinted tiles and pills read at 4.5:1 on them too: the stock sheet's stock
  // pill in each of its tones (2.86:1) and its movement types, chosen or not ("Receive Stock"
  // chosen 3.03:1); a figure tile's see-through label over the primary fill (4.26:1 in dark).
  void tilesAndPillsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("stock");
    for (bool dark : {false, true})
      for (double stock : {40.0, 3.0, 0.0}) QTest::addRow("%s, %g in stock", themeName(dark), stock) << dark << stock;
  }
  void tilesAndPillsRead() {
    QFETCH(bool, dark);
    QFETCH(double, stock);
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    ScreenWorld w;
    auto* host = w.show(new QWidget, 700, false, 900);
    auto* column = new QVBoxLayout(host);
    Product product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Sukari 1kg");
    product.unit = QStringLiteral("kg");
    product.sellingPrice = 3500;
    product.reorderLevel = 5;
    product.stockQuantity = stock;
    auto* sheet = new StockAdjustmentSheet(*w.container, product, [] {}, host);
    column->addWidget(sheet);
    const QColor primary = currentAppTheme().colors.primary;
    auto* tile = new SummaryStatCard({0, QStringLiteral("Today's Sales"), QStringLiteral("TZS 14,400"), std::nullopt,
                                      QStringLiteral("point_of_sale"), primary, currentAppTheme().colors.onPrimary,
                                      currentAppTheme().colors.onPrimary,
                                      withAlpha(currentAppTheme().colors.onPrimary, 0.82), {}},
                                     host);
    column->addWidget(tile);
    QVERIFY(waitUntil([&] { return tile->entrance() >= 1.0; }));

    QStringList faults;
    auto check = [&](QWidget* part, const QString& what) {
      const QRect area(part->mapTo(host, QPoint(0, 0)), part->size());
      if (checkTexts(render(host, area), QRect(QPoint(0, 0), area.size()), what, faults) == 0)
        faults << what + QStringLiteral(": no text found");
    };
    check(host->findChild<QWidget*>(QStringLiteral("stockPill")), QStringLiteral("stock pill"));
    for (const char* type : {"in", "out", "adjustment"}) {
      auto* button = host->findChild<QAbstractButton*>(QStringLiteral("movementType_") + QLatin1String(type));
      QVERIFY(button);
      check(button, QStringLiteral("%1, not chosen").arg(QLatin1String(type)));
      button->click();
      QVERIFY(waitUntil([&] { return button->isChecked(); }));
      check(button, QStringLiteral("%1, chosen").arg(QLatin1String(type)));
    }
    check(tile, QStringLiteral("figure tile"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
  }
};

ZORVEK_TEST(ReadableRowsTest);
#include "test_readable_rows.moc"
