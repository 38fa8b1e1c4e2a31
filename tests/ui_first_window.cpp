// The first window the program maps, the information window over the hidden main
// window, drawn pixel for pixel as the reference pictures in tests/reference show it:
// with the French or English texts saved, and at the very first start (the language
// choice). Run with KALDERYN_WRITE_REFERENCE=1 to draw the references again.
//
// The pictures hold the machine's font rendering: reference/fonts.txt names the fonts
// they were drawn with, and a machine that resolves other fonts skips the comparison.
#include "core/commun.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakevolumes.h"
#include "platform/settingsfile.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_info_fakes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kalderyn;

namespace {

const QString ReferenceDir = QStringLiteral(KALDERYN_REFERENCE_DIR);

bool writingReferences()
{
    return qEnvironmentVariableIntValue("KALDERYN_WRITE_REFERENCE") != 0;
}

// What the pictures' text depends on: the fonts the window's texts and the logo's
// text resolve to, and the toolkit that draws them.
QString fontsLine()
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont logo(QStringLiteral("DejaVu Sans"));
    logo.setBold(true);
    return QStringLiteral("Qt %1; window font %2; bold %3; logo font %4\n")
        .arg(QString::fromLatin1(qVersion()), QFontInfo(QApplication::font()).family(), QFontInfo(bold).family(),
             QFontInfo(logo).family());
}

// The first pixel that differs, or a null point.
QString firstDifference(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int differing = 0;
    QPoint first;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at %2,%3: %4 instead of %5")
        .arg(differing)
        .arg(first.x())
        .arg(first.y())
        .arg(actual.pixel(first), 8, 16, QLatin1Char('0'))
        .arg(expected.pixel(first), 8, 16, QLatin1Char('0'));
}

} // namespace

class FirstWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString fonts = fontsLine();
        QFile recorded(ReferenceDir + "/fonts.txt");
        if (writingReferences()) {
            QVERIFY(QDir().mkpath(ReferenceDir));
            QVERIFY(recorded.open(QIODevice::WriteOnly) && recorded.write(fonts.toUtf8()) > 0);
            return;
        }
        QVERIFY2(recorded.open(QIODevice::ReadOnly), "no reference/fonts.txt");
        const QString drawnWith = QString::fromUtf8(recorded.readAll());
        if (drawnWith != fonts)
            QSKIP(qPrintable("the references were drawn with other fonts: " + drawnWith.trimmed() + "; here " +
                             fonts.trimmed()));
    }

    void sameAsTheReference_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::newRow("FR") << "FR";
        QTest::newRow("UK") << "UK";
        QTest::newRow("first start") << "";
    }

    // The windows made as the program makes them, the start-up presentation run until
    // the information window is up, then drawn.
    void sameAsTheReference()
    {
        QFETCH(QString, saved);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (!saved.isEmpty()) {
            QFile ini(home.filePath("qvo.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("[KALDERYN]\nLANG=" + saved.toUtf8() + "\n") > 0);
        }
        platform::SettingsFile settings(QFile::encodeName(home.filePath("qvo.ini")).toStdString());
        core::Commun commun;
        fakes::FakeClock clock;
        fakes::FakeFileSystem fs{&clock};
        fs.addFile("/opt/kalderyn/media/piste01.dat", 300000, 1000);
        fakes::FakeVolumes volumes;
        volumes.add("/", {});
        fakes::FakeBrowserSource browser;
        browser.command = "/usr/bin/browser \"%1\"";
        fakes::FakeLauncher launcher;

        ui::TForm1 form1(commun, {fs, fs, clock, "/opt/kalderyn/kalderyn", '.', {}}, settings);
        ui::TForm2 form2(commun, fs, volumes);
        ui::TForm3 form3(commun, &form1, &form2, {browser, launcher}, settings);
        form1.setForms(&form2, &form3);

        QImage drawn;
        fakes::whenModal([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(&form3));
            QVERIFY(QTest::qWaitForWindowExposed(&form3));
            drawn = form3.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        });
        QTRY_VERIFY_WITH_TIMEOUT(form1.isVisible(), 5000);
        QVERIFY(!drawn.isNull());

        const QString name = QStringLiteral("%1/first_window_%2@%3x.png")
                                 .arg(ReferenceDir, saved.isEmpty() ? QStringLiteral("none") : saved)
                                 .arg(drawn.devicePixelRatio());
        if (writingReferences()) {
            QVERIFY(drawn.save(name));
            return;
        }
        QImage expected(name);
        QVERIFY2(!expected.isNull(), qPrintable("no reference " + name));
        expected = expected.convertToFormat(QImage::Format_ARGB32);
        const QString difference = firstDifference(expected, drawn);
        if (!difference.isEmpty()) {
            const QString kept = QDir::temp().filePath(QFileInfo(name).fileName());
            drawn.save(kept);
            QFAIL(qPrintable(difference + "; drawn now: " + kept));
        }
    }
};

QTEST_MAIN(FirstWindowTest)
#include "ui_first_window.moc"
