#include <QImage>
#include <QTest>

#include "support/test_registry.h"
#include "widgets/app_images.h"

class AppImagesTest : public QObject {
  Q_OBJECT
 private slots:
  void rendersEveryPictureByItsAssetName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("transparentCorner");
    QTest::newRow("red logo") << "assets/zorvek-red-logo.png" << true;
    QTest::newRow("white logo") << "assets/zorvek-white-logo.png" << true;
    for (const char* picture : {"customer_mgt", "happy_customer", "inventory_store", "outside_shop", "owner_at_shop",
                                "sale_pos"})
      QTest::newRow(picture) << QString("assets/images/%1.webp").arg(picture) << false;
  }
  void rendersEveryPictureByItsAssetName() {
    QFETCH(QString, name);
    QFETCH(bool, transparentCorner);
    const QPixmap natural = appImage(name);
    QVERIFY2(!natural.isNull(), qPrintable(name));

    const QPixmap sized = appImage(name, QSize(80, 80), 2.0);
    QCOMPARE(sized.size(), QSize(160, 160));
    QCOMPARE(sized.devicePixelRatio(), 2.0);
    const QImage image = sized.toImage();
    // The logos keep their rounded corners clear; the pictures cover the whole area.
    QCOMPARE(qAlpha(image.pixel(0, 0)) == 0, transparentCorner);
    QVERIFY(qAlpha(image.pixel(80, 80)) > 0);
  }

  void coversAWideAreaWithoutStretching() {
    // A 4:3 picture asked for 400 by 100 covers the whole area (cut at top and bottom), with no
    // empty bands at the sides as a fit-inside scaling would leave.
    const QPixmap wide = appImage("assets/images/sale_pos.webp", QSize(400, 100));
    QCOMPARE(wide.size(), QSize(400, 100));
    QCOMPARE(qAlpha(wide.toImage().pixel(5, 50)), 255);
  }

  void unknownNamesGiveANullPixmap() {
    QVERIFY(appImage("assets/images/missing.webp").isNull());
    QVERIFY(appImage("").isNull());
  }
};

ZORVEK_TEST(AppImagesTest);
#include "test_app_images.moc"
