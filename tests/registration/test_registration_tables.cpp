/*
 * Tests the registration tables and their helpers directly, with no widgets. It covers
 * business-type and referral-source lookup by value, region labels, region search, and the
 * localized labels the shell shows. The localized-label test walks every row of both option
 * tables. It compares localizedBusinessType and localizedReferralSource, called with the English
 * and Swahili localizations from english() and swahili(), against each row's label and
 * swahiliLabel fields.
 */
#include <QLocale>
#include <QTest>

#include <optional>

#include "constants/business_types.h"
#include "constants/referral_sources.h"
#include "constants/tanzania_regions.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_labels.h"
#include "support/test_registry.h"

// Registers std::optional<QString> as a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A named empty optional for rows that pass no value.
const std::optional<QString> none;

const AppLocalizations& english() { return AppLocalizations::forLocale(QLocale(QStringLiteral("en"))); }
const AppLocalizations& swahili() { return AppLocalizations::forLocale(QLocale(QStringLiteral("sw"))); }
}  // namespace

class RegistrationTablesTest : public QObject {
  Q_OBJECT
 private slots:
  // Exact, case-sensitive matches only; the empty text and no value find nothing.
  void lookups_data() {
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QString>("businessType");    // English label, empty when none
    QTest::addColumn<QString>("referralSource");  // English label, empty when none
    QTest::newRow("other") << std::optional<QString>("other") << "Other" << "Other";
    QTest::newRow("Other, capital O") << std::optional<QString>("Other") << "" << "";
    QTest::newRow("empty text") << std::optional<QString>("") << "" << "";
    QTest::newRow("no value") << none << "" << "";
    // "pharmacy" exists only in the business-type table, so the referral lookup comes back empty.
    QTest::newRow("in one table only") << std::optional<QString>("pharmacy") << "Pharmacy" << "";
  }
  void lookups() {
    QFETCH(std::optional<QString>, value);
    QFETCH(QString, businessType);
    QFETCH(QString, referralSource);
    const auto type = businessTypeByValue(value);
    // Labels are UTF-8 bytes and are converted before comparing; a failed lookup compares as an
    // empty string.
    QCOMPARE(type ? QString::fromUtf8(type->label) : QString(), businessType);
    const auto source = referralSourceByValue(value);
    QCOMPARE(source ? QString::fromUtf8(source->label) : QString(), referralSource);
  }

  void regionLabels_data() {
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QString>("label");
    // regionLabel gives empty text both for no value and for an empty string.
    QTest::newRow("no value") << none << "";
    QTest::newRow("empty text") << std::optional<QString>("") << "";
    QTest::newRow("a value") << std::optional<QString>("dar_es_salaam") << "Dar es Salaam";
    // "Arusha" is a label, not a value, so it matches no row. It comes back unchanged, as any
    // unknown text does.
    QTest::newRow("a label is no value") << std::optional<QString>("Arusha") << "Arusha";
    QTest::newRow("outside the table") << std::optional<QString>("nairobi") << "nairobi";
    // zanzibar_urban_west is the last row of the region table.
    QTest::newRow("last row") << std::optional<QString>("zanzibar_urban_west") << "Zanzibar Urban West";
  }
  void regionLabels() {
    QFETCH(std::optional<QString>, value);
    QFETCH(QString, label);
    QCOMPARE(regionLabel(value), label);
  }

  // Trimmed, case-insensitive, labels only, in table order.
  void regionSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("labels");
    // The query is trimmed and matched case-insensitively: " DAR " finds "Dar es Salaam".
    QTest::newRow("capitals with spaces") << " DAR " << QStringList{"Dar es Salaam"};
    QTest::newRow("two in table order") << "pemba" << QStringList{"Pemba North", "Pemba South"};
    // Only labels are searched, so "dar_es", a fragment of a value, finds nothing.
    QTest::newRow("values are not searched") << "dar_es" << QStringList{};
    QTest::newRow("inside a label") << "urban" << QStringList{"Zanzibar Urban West"};
  }
  void regionSearch() {
    QFETCH(QString, query);
    QFETCH(QStringList, labels);
    QStringList found;
    // Region labels and values are Latin-1 bytes.
    for (const TanzaniaRegion& r : searchTanzaniaRegions(query)) found << QString::fromLatin1(r.label);
    QCOMPARE(found, labels);
  }

  void emptyQueryListsEveryRegionInOrder() {
    // Both a null query and a blank one trim to empty and list every region.
    for (const QString& query : {QString(), QStringLiteral("   ")}) {
      const QList<TanzaniaRegion> all = searchTanzaniaRegions(query);
      // The region table has 31 rows, from arusha to zanzibar_urban_west.
      QCOMPARE(all.size(), 31);
      QCOMPARE(QString::fromLatin1(all.first().value), QString("arusha"));
      QCOMPARE(QString::fromLatin1(all.last().value), QString("zanzibar_urban_west"));
      // Each value compares strictly greater than the one before, so the table is in ascending
      // order of value with no duplicates.
      for (int i = 1; i < all.size(); ++i) QVERIFY(qstrcmp(all[i - 1].value, all[i].value) < 0);
    }
  }

  // The shell's labels are the tables' labels, in both languages.
  void localizedLabelsComeFromTheTables() {
    for (const BusinessTypeOption& o : businessTypeOptions) {
      QCOMPARE(localizedBusinessType(english(), o.value), QString::fromUtf8(o.label));
      QCOMPARE(localizedBusinessType(swahili(), o.value), QString::fromUtf8(o.swahiliLabel));
    }
    for (const ReferralSourceOption& o : referralSourceOptions) {
      QCOMPARE(localizedReferralSource(english(), o.value), QString::fromUtf8(o.label));
      QCOMPARE(localizedReferralSource(swahili(), o.value), QString::fromUtf8(o.swahiliLabel));
    }
    QCOMPARE(localizedBusinessType(swahili(), "retail_shop"), QString("Duka la Reja Reja"));
    QCOMPARE(localizedReferralSource(english(), "facebook"), QString("Facebook"));
    // "Facebook" reads the same in both languages.
    QCOMPARE(localizedReferralSource(swahili(), "facebook"), QString("Facebook"));
    QCOMPARE(localizedReferralSource(swahili(), "existing_customer"), QString("Mimi ni mteja wa zamani"));
    for (const AppLocalizations* l10n : {&english(), &swahili()}) {
      // Unknown values come back unchanged in both languages. This includes "Retail_shop", a case
      // variant of a known value.
      QCOMPARE(localizedBusinessType(*l10n, "kiosk"), QString("kiosk"));
      QCOMPARE(localizedBusinessType(*l10n, "Retail_shop"), QString("Retail_shop"));
      QCOMPARE(localizedReferralSource(*l10n, "radio"), QString("radio"));
    }
  }
};

ZORVEK_TEST(RegistrationTablesTest);
#include "test_registration_tables.moc"
