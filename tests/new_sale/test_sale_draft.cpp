#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>

#include "l10n/app_localizations.h"
#include "screens/sales/new_sale/sale_draft.h"
#include "screens/sales/new_sale/sale_labels.h"
#include "providers/sale_lookups.h"
#include "support/test_registry.h"
#include "utils/formatters.h"

namespace {

Product product(const QString& id, std::optional<double> stock, qint64 reorder = 0, double price = 1500,
                const QString& unit = QStringLiteral("pcs")) {
  Product p;
  p.id = id;
  p.name = QStringLiteral("Product ") + id;
  p.unit = unit;
  p.sellingPrice = price;
  p.reorderLevel = reorder;
  p.stockQuantity = stock;
  return p;
}

Service service(const QString& id, double price) {
  Service s;
  s.id = id;
  s.name = QStringLiteral("Service ") + id;
  s.price = price;
  return s;
}

Customer customer(const QString& id, const QString& name, const QString& phone, const QString& email = {}) {
  Customer c;
  c.id = id;
  c.name = name;
  c.phone = phone;
  if (!email.isEmpty()) c.email = email;
  return c;
}

const AppLocalizations& english() { return AppLocalizations::forLocale(QLocale(QLocale::English)); }
const AppLocalizations& swahili() { return AppLocalizations::forLocale(QLocale(QLocale::Swahili)); }

QString json(const OrderedJsonObject& map) { return QString::fromUtf8(map.toJson()); }

}  // namespace

class SaleDraftTest : public QObject {
  Q_OBJECT

 private slots:
  // What a typed text does to each kind of row: a product row takes only numbers above 0 and
  // caps them at a known stock; a service row takes any number; neither takes text that is not
  // a number. The field keeps what was typed, except for a capped quantity.
  void typedQuantities_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("shown");
    const struct {
      const char* typed;
      double product;
      const char* productShown;
      double service;
    } cases[] = {
        {"0", 2, "0", 0},     {"", 2, "", 2},           {"-1", 2, "-1", -1}, {"abc", 2, "abc", 2},
        {"nan", 2, "nan", 2}, {"2.5", 2.5, "2.5", 2.5}, {"5", 3, "3", 5},    {"3", 3, "3", 3},
    };
    for (const auto& c : cases) {
      QTest::addRow("product %s", c.typed) << false << QString(c.typed) << c.product << QString(c.productShown);
      QTest::addRow("service %s", c.typed) << true << QString(c.typed) << c.service << QString(c.typed);
    }
  }
  void typedQuantities() {
    QFETCH(bool, service);
    QFETCH(QString, typed);
    QFETCH(double, quantity);
    QFETCH(QString, shown);
    SaleDraft draft;
    const quint64 key = service ? draft.addServiceLine() : draft.lines().first().key;
    if (service) {
      draft.chooseService(key, ::service("s1", 500));
      draft.typeServiceQuantity(key, QStringLiteral("2"));
      draft.typeServiceQuantity(key, typed);
    } else {
      draft.chooseProduct(key, product("p1", 3));
      draft.typeProductQuantity(key, QStringLiteral("2"));
      draft.typeProductQuantity(key, typed);
    }
    QCOMPARE(draft.line(key)->quantity, quantity);
    QCOMPARE(draft.line(key)->quantityText, shown);
  }

  // The cap answers the text the field must show instead; a product without a stock figure has
  // no cap, and a quantity typed before the product is chosen stays.
  void stockCap() {
    SaleDraft draft;
    const quint64 key = draft.lines().first().key;
    QCOMPARE(draft.typeProductQuantity(key, "7"), std::nullopt);
    draft.chooseProduct(key, product("p1", 3));
    QCOMPARE(draft.line(key)->quantity, 7.0);
    QCOMPARE(draft.line(key)->unitPrice, 1500.0);
    QCOMPARE(draft.line(key)->priceText, QString("1500.00"));
    QCOMPARE(draft.typeProductQuantity(key, "4"), std::optional<QString>("3"));
    draft.chooseProduct(key, product("p2", std::nullopt));
    QCOMPARE(draft.typeProductQuantity(key, "400"), std::nullopt);
    QCOMPARE(draft.line(key)->quantity, 400.0);
  }

  // A unit price typed into either kind of row: a number becomes the price and an emptied field
  // (as the field of a price of 0 shows) is 0; other text leaves the price as it was.
  void typedPrices_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("price");
    QTest::newRow("number") << "1250.5" << 1250.5;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("emptied") << "" << 0.0;
    QTest::newRow("blanks") << "   " << 0.0;
    QTest::newRow("text") << "abc" << 1200.0;
    QTest::newRow("a dot") << "." << 1200.0;
  }
  void typedPrices() {
    QFETCH(QString, typed);
    QFETCH(double, price);
    SaleDraft draft;
    const quint64 item = draft.lines().first().key;
    draft.chooseProduct(item, product("p1", 10, 0, 900));
    const quint64 svc = draft.addServiceLine();
    draft.chooseService(svc, service("s1", 700));
    for (const quint64 key : {item, svc}) {
      draft.typeUnitPrice(key, "1200");
      draft.typeUnitPrice(key, typed);
      QCOMPARE(draft.line(key)->unitPrice, price);
      QCOMPARE(draft.line(key)->priceText, typed);
    }
    QCOMPARE(draft.subtotal(), roundMoney(2 * price));
  }

  // Lines of one product share its known stock: each may hold what the lines before it left,
  // compared rounded to 6 decimals as the stored stock is. "max:n" is the message's figure for
  // the line at that position.
  void linesShareTheStock_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one line at the stock") << 3.0 << QStringList{"3"} << "";
    QTest::newRow("one line of 3.5") << 3.0 << QStringList{"3.5"} << "0:max:3.0";
    QTest::newRow("one line of 4") << 3.0 << QStringList{"4"} << "0:max:3.0";
    QTest::newRow("two lines up to the stock") << 3.0 << QStringList{"1.5", "1.5"} << "";
    QTest::newRow("two lines of 3") << 3.0 << QStringList{"3", "3"} << "1:max:0.0";
    QTest::newRow("half over") << 3.0 << QStringList{"2", "1.5"} << "1:max:1.0";
    QTest::newRow("three lines, the last over") << 3.0 << QStringList{"1", "1", "1.5"} << "2:max:1.0";
    QTest::newRow("0.1 + 0.2 of 0.3") << 0.3 << QStringList{"0.1", "0.2"} << "";
    QTest::newRow("0.7 + 0.3 of 1") << 1.0 << QStringList{"0.7", "0.3"} << "";
    QTest::newRow("0.1 + 0.2 + 0.1 of 0.3") << 0.3 << QStringList{"0.1", "0.2", "0.1"} << "2:max:0.0";
  }
  void linesShareTheStock() {
    QFETCH(double, stock);
    QFETCH(QStringList, quantities);
    QFETCH(QString, expected);
    SaleDraft draft;
    QList<quint64> keys{draft.lines().first().key};
    while (keys.size() < quantities.size()) keys << draft.addProductLine();
    // Another product and a service between them take nothing of its stock.
    draft.chooseProduct(draft.addProductLine(), product("other", 1));
    draft.chooseService(draft.addServiceLine(), service("s1", 500));
    for (int i = 0; i < keys.size(); ++i) {
      // Typed before the product is chosen, so the field's own cap never saw it.
      draft.typeProductQuantity(keys[i], quantities[i]);
      draft.chooseProduct(keys[i], product("p1", stock));
    }
    QStringList found;
    for (const auto& p : draft.fieldProblems()) {
      QCOMPARE(p.problem, SaleDraft::Problem::quantityAboveStock);
      found << QString::number(draft.positionOf(p.key)) + ":max:" + sale_numbers::stockFigure(p.stock);
    }
    QCOMPARE(found.join(','), expected);
  }

  // Removing a line moves the service slots above it down with their lines, so every line keeps
  // its kind: a service line stays one while it has no service chosen yet.
  void removingKeepsKinds() {
    SaleDraft draft;
    draft.addProductLine();
    const quint64 svc = draft.addServiceLine();
    draft.addProductLine();
    const quint64 svc2 = draft.addServiceLine();
    draft.removeLine(draft.lines().first().key);
    QCOMPARE(draft.positionOf(svc), 1);
    QVERIFY(draft.isServiceLine(1));
    QVERIFY(!draft.isServiceLine(0));
    QVERIFY(!draft.isServiceLine(2));
    QVERIFY(draft.isServiceLine(3));
    draft.removeLine(svc);
    QCOMPARE(draft.serviceSlots(), QSet<int>{2});
    QCOMPARE(draft.positionOf(svc2), 2);
    QVERIFY(!draft.isServiceLine(1));
  }

  // The summary sums only the lines that will be sold, each rounded as the repository rounds it.
  void totalsCountWhatIsSold() {
    SaleDraft draft;
    const quint64 empty = draft.lines().first().key;
    draft.typeUnitPrice(empty, "100");
    QCOMPARE(draft.subtotal(), 0.0);
    const quint64 svc = draft.addServiceLine();
    draft.chooseService(svc, service("s1", 2000));
    draft.typeServiceQuantity(svc, "0");
    QCOMPARE(draft.subtotal(), 0.0);
    const quint64 p = draft.addProductLine();
    draft.chooseProduct(p, product("p1", std::nullopt, 0, 1999));
    draft.typeProductQuantity(p, "2.5");
    QCOMPARE(draft.subtotal(), 4997.5);
    QCOMPARE(formatTzs(draft.total()), QString("TZS 4,998"));
    draft.typeServiceQuantity(svc, "1");
    draft.typeUnitPrice(svc, "0.105");
    QCOMPARE(draft.subtotal(), 4997.61);

    // Each line is rounded before the sum: two lines of 0.105 make 0.22, not 0.21.
    SaleDraft cents;
    const quint64 one = cents.lines().first().key;
    cents.chooseService(one, service("s1", 0.105));
    cents.chooseService(cents.addServiceLine(), service("s2", 0.105));
    QVERIFY(cents.line(one)->lineTotal() == 0.11);
    QVERIFY(cents.subtotal() == 0.22);
  }

  // Each field check of a sold line; an empty line is never checked.
  void fieldChecks_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fine") << false << "2"
                          << "1500.00"
                          << "";
    QTest::newRow("price emptied") << false << "2"
                                   << ""
                                   << "";
    QTest::newRow("price 0") << true << "1"
                             << "0"
                             << "";
    QTest::newRow("product 0") << false << "0"
                               << "1500"
                               << "quantity:min";
    QTest::newRow("product empty") << false << ""
                                   << "1500"
                                   << "quantity:min";
    QTest::newRow("product nan") << false << "nan"
                                 << "1500"
                                 << "quantity:min";
    QTest::newRow("service 0") << true << "0"
                               << "500"
                               << "quantity:min";
    QTest::newRow("service -1") << true << "-1"
                                << "500"
                                << "quantity:min";
    QTest::newRow("negative price") << false << "1"
                                    << "-5"
                                    << "price:min";
    QTest::newRow("price abc") << true << "1"
                               << "abc"
                               << "price:min";
    QTest::newRow("both") << true << "abc"
                          << "-1"
                          << "quantity:min,price:min";
  }
  void fieldChecks() {
    QFETCH(bool, service);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, expected);
    SaleDraft draft;
    draft.typeProductQuantity(draft.lines().first().key, "0");  // an empty line: not checked
    const quint64 key = service ? draft.addServiceLine() : draft.addProductLine();
    if (service) {
      draft.chooseService(key, ::service("s1", 500));
      draft.typeServiceQuantity(key, quantity);
    } else {
      draft.chooseProduct(key, product("p1", 10));
      draft.typeProductQuantity(key, quantity);
    }
    draft.typeUnitPrice(key, price);
    QStringList found;
    for (const auto& p : draft.fieldProblems()) {
      QCOMPARE(p.key, key);
      found << QString(p.field == SaleDraft::Field::quantity ? "quantity:" : "price:") +
                   (p.problem == SaleDraft::Problem::quantityAboveStock ? "max" : "min");
    }
    QCOMPARE(found.join(','), expected);
  }

  // A quantity typed before a product with less stock was chosen is above that stock.
  void quantityAboveStockChosenLater() {
    SaleDraft draft;
    const quint64 key = draft.lines().first().key;
    draft.typeProductQuantity(key, "5");
    draft.chooseProduct(key, product("p1", 3));
    const auto problems = draft.fieldProblems();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().problem, SaleDraft::Problem::quantityAboveStock);
    QCOMPARE(problems.first().stock, 3.0);
    // Out of stock: left to the confirmation's toast, which names the product.
    draft.chooseProduct(key, product("p2", 0));
    QVERIFY(draft.fieldProblems().isEmpty());
  }

  // The sale's input map: keys in order, a customer only when chosen, the payment method null
  // for credit, only the lines with an item, trimmed notes only when there are any.
  void inputMaps() {
    SaleDraft draft;
    const quint64 first = draft.lines().first().key;
    draft.chooseProduct(first, product("p1", 10, 0, 1200));
    draft.typeProductQuantity(first, "2");
    draft.addProductLine();  // stays empty: dropped
    const quint64 svc = draft.addServiceLine();
    draft.chooseService(svc, service("s1", 2000));
    draft.setPaymentMethod("mobile_money");
    QCOMPARE(json(draft.inputMap("   ")),
             QString(R"({"sale_type":"cash","payment_method":"mobile_money","items":[)"
                     R"({"product_id":"p1","quantity":2,"unit_price":1200},)"
                     R"({"quantity":1,"service_id":"s1","service_name":"Service s1","unit_price":2000}]})"));

    draft.setSaleType("credit");
    draft.setCustomer(customer("c-local-1", "Neema", "0712"));
    const OrderedJsonObject credit = draft.inputMap("  deliver tomorrow \n");
    QCOMPARE(credit.keys(), QStringList({"customer_id", "sale_type", "payment_method", "items", "notes"}));
    QCOMPARE(credit.value("customer_id").toString(), QString("c-local-1"));
    QVERIFY(credit.value("payment_method").isNull());
    QCOMPARE(credit.value("notes").toString(), QString("deliver tomorrow"));
    QCOMPARE(credit.value("items").toArray().size(), 2);

    // Back to cash: the payment method chosen before comes back.
    draft.setSaleType("cash");
    QCOMPARE(draft.inputMap({}).value("payment_method").toString(), QString("mobile_money"));
  }

  // Two products without stock are named in cart order; a service line never is.
  void outOfStockNames() {
    SaleDraft draft;
    draft.chooseProduct(draft.lines().first().key, product("a", 0));
    draft.chooseService(draft.addServiceLine(), service("s", 100));
    draft.chooseProduct(draft.addProductLine(), product("b", 5));
    draft.chooseProduct(draft.addProductLine(), product("c", -2));
    draft.chooseProduct(draft.addProductLine(), product("d", std::nullopt));
    QCOMPARE(draft.outOfStockNames(), QStringList({"Product a", "Product c"}));
  }

  void reset() {
    SaleDraft draft;
    draft.setSaleType("credit");
    draft.setPaymentMethod("card");
    draft.setCustomer(customer("c1", "Neema", "0712"));
    draft.addServiceLine();
    const int generation = draft.generation();
    draft.reset();
    QCOMPARE(draft.saleType(), QString("cash"));
    QCOMPARE(draft.paymentMethod(), QString("cash"));
    QVERIFY(!draft.customer());
    QCOMPARE(draft.lines().size(), 1);
    QCOMPARE(draft.lines().first().quantityText, QString("1"));
    QCOMPARE(draft.lines().first().priceText, QString());
    QVERIFY(draft.serviceSlots().isEmpty());
    QCOMPARE(draft.generation(), generation + 1);
  }

  // Badge and picker texts by stock figure, in both languages.
  void stockTexts_data() {
    QTest::addColumn<std::optional<double>>("stock");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("badgeSw");
    QTest::addColumn<QString>("pickerSw");
    QTest::newRow("plenty") << std::optional<double>(5) << "5.0 pcs available"
                            << "Product p · 5.0 pcs in stock"
                            << "5.0 pcs zinapatikana"
                            << "Product p · 5.0 pcs kwenye stoki";
    QTest::newRow("low") << std::optional<double>(4) << "4.0 pcs available (low stock)"
                         << "Product p · 4.0 pcs in stock"
                         << "4.0 pcs zinapatikana (stoki ndogo)"
                         << "Product p · 4.0 pcs kwenye stoki";
    QTest::newRow("fraction") << std::optional<double>(2.5) << "2.5 pcs available (low stock)"
                              << "Product p · 2.5 pcs in stock"
                              << "2.5 pcs zinapatikana (stoki ndogo)"
                              << "Product p · 2.5 pcs kwenye stoki";
    QTest::newRow("out") << std::optional<double>(0) << "Out of stock"
                         << "Product p · Out of stock"
                         << "Imeisha"
                         << "Product p · Imeisha";
    QTest::newRow("none") << std::optional<double>() << ""
                          << "Product p"
                          << ""
                          << "Product p";
  }
  void stockTexts() {
    QFETCH(std::optional<double>, stock);
    QFETCH(QString, badge);
    QFETCH(QString, picker);
    QFETCH(QString, badgeSw);
    QFETCH(QString, pickerSw);
    const Product p = product("p", stock, 4);
    auto badgeIn = [&](const AppLocalizations& l) {
      const auto b = sale_labels::stockBadge(p, l);
      return b ? b->text : QString();
    };
    QCOMPARE(badgeIn(english()), badge);
    QCOMPARE(badgeIn(swahili()), badgeSw);
    QCOMPARE(sale_labels::productPickerLabel(p, english()), picker);
    QCOMPARE(sale_labels::productPickerLabel(p, swahili()), pickerSw);
  }

  void numbers() {
    QCOMPARE(sale_numbers::formatQty(3), QString("3"));
    QCOMPARE(sale_numbers::formatQty(2.5), QString("2.5"));
    QCOMPARE(sale_numbers::formatQty(0.1 + 0.2), QString("0.30000000000000004"));
    QCOMPARE(sale_numbers::priceFieldText(1500), QString("1500.00"));
    QCOMPARE(sale_numbers::priceFieldText(0), QString());
    QCOMPARE(sale_labels::servicePickerLabel(service("s", 3500.5)), QString("Service s · TZS 3,501"));
  }
};

ZORVEK_TEST(SaleDraftTest);
#include "test_sale_draft.moc"
