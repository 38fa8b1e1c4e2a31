// The surface scan window against a fake drive with an unreadable and a slow area: the
// map's cells and legend, the verdict in both languages, the files at risk and their
// copy, what it saves; Stop and closing cut the scan and show no verdict; the map file
// kept as it scans, gone on from, refused when it is not the medium's; the keyboard; the
// menu that opens it. Offscreen; renderings of both languages go to the shots folder.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakemedium.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "ui/drivecombobox.h"
#include "ui/resultkeeper.h"
#include "ui/surfacemap.h"
#include "ui/surfacewindow.h"
#include "ui/unit1.h"

#include "core/ddrescuemap.h"
#include "core/surfacereport.h"
#include "core/surfacesource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace kalderyn;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr core::MediumRange Scratch{10 * MiB, 256 * 1024}; // unreadable
constexpr core::MediumRange Worn{40 * MiB, 1 * MiB};       // each read there takes 300 ms more

// A 64 MiB disc read at 20 Mo/s on a fake clock: every read in the quickest bucket but
// those on the scratch and the worn place. Its reads can be held until the test lets go.
class FakeSource : public core::SurfaceSource {
public:
    core::SurfaceMedium open(const std::string& path, std::stop_token) override
    {
        class Held : public fakes::FakeMedium {
        public:
            Held(fakes::FakeClock& clock, FakeSource& source)
                : FakeMedium(clock, 64 * MiB, [](double) { return 20.0 * MiB; }), m_source(source)
            {
            }
            void read(std::uint64_t offset, std::uint64_t bytes) override
            {
                while (m_source.hold && m_made >= m_source.freeReads)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++m_made;
                FakeMedium::read(offset, bytes);
            }

        private:
            FakeSource& m_source;
            int m_made = 0;
        };
        auto medium = std::make_unique<Held>(m_clock, *this);
        medium->unreadable = {Scratch};
        medium->slow = {Worn};
        medium->seekBaseSeconds = 0.001;
        medium->seekFullSeconds = 0.002;
        core::SurfaceMedium opened;
        opened.reader = std::move(medium);
        opened.device = "/dev/sr0";
        opened.volume = path;
        ++opens;
        return opened;
    }
    core::TickClock& clock() override { return m_clock; }
    std::vector<core::PlacedFile> placedFiles(const std::string& volume, std::stop_token) override
    {
        // One file on the scratch (its name with a control character), one on the worn
        // place, one on neither.
        return {{volume + "/photo\x1b.jpg", {{0, Scratch.offset - 64 * 1024, 512 * 1024}}},
                {volume + "/music.flac", {{0, Worn.offset + 128 * 1024, 256 * 1024}}},
                {volume + "/safe.txt", {{0, 20 * MiB, 64 * 1024}}}};
    }
    // The map files are those the window wrote.
    std::optional<std::string> mapFile(const std::string& path) override
    {
        const auto file = files->find(path);
        return file == files->end() ? std::nullopt : std::optional(file->second);
    }
    const std::map<std::string, std::string>* files = nullptr;

    std::atomic<bool> hold = false; // reads after the free ones wait while it is set
    std::atomic<int> freeReads = 0;
    int opens = 0;

private:
    fakes::FakeClock m_clock;
};

} // namespace

class SurfaceWindowTest : public QObject {
    Q_OBJECT

private:
    fakes::FakeVolumes m_volumes;
    FakeSource m_source;
    std::map<std::string, std::string> m_written;
    std::string m_writeFailure; // what writing a map under /maps fails with; empty: it works
    std::unique_ptr<ui::SurfaceWindow> m_window;

    ui::WriteFile writer()
    {
        return [this](const std::string& path, const std::string& content) {
            if (!m_writeFailure.empty() && path.starts_with("/maps/"))
                return m_writeFailure;
            m_written[path] = content;
            return std::string();
        };
    }
    long readCells() const
    {
        const auto& cells = m_window->Map->cells();
        return std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c.reads > 0; });
    }

    bool runToEnd()
    {
        QSignalSpy ended(m_window.get(), &ui::SurfaceWindow::scanEnded);
        m_window->StartButton->click();
        return ended.wait(20000);
    }
    const ui::SurfaceMap::Cell& cellAt(std::uint64_t position) const
    {
        for (const ui::SurfaceMap::Cell& cell : m_window->Map->cells())
            if (cell.offset <= position && position < cell.offset + cell.bytes)
                return cell;
        qFatal("no cell at %llu", static_cast<unsigned long long>(position));
    }
    int indexAt(std::uint64_t position) const
    {
        const auto& cells = m_window->Map->cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i].offset <= position && position < cells[i].offset + cells[i].bytes)
                return static_cast<int>(i);
        return -1;
    }
    void shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KALDERYN_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        m_window->grab().save(folder + "/" + name + ".png");
    }

private slots:
    void init()
    {
        m_volumes = fakes::FakeVolumes{};
        m_volumes.add("/media/disc", "DISQUE", platform::VolumeKind::Optical);
        m_source.hold = false;
        m_source.freeReads = 0;
        m_written.clear();
        m_writeFailure.clear();
        m_source.files = &m_written;
        m_window = std::make_unique<ui::SurfaceWindow>(m_volumes, m_source, ',', writer());
        m_window->resize(900, 640);
        m_window->show();
        m_window->VolumeBox->setDrive("/media/disc");
    }
    void cleanup()
    {
        m_source.hold = false; // a failed check must not leave the scan waiting
        m_window.reset();
    }

    // A worn disc scanned to its end: the scratch red to the block, the worn place in the
    // slow reads' orange, the rest green; the legend counts the result's buckets; the
    // verdict as the core words it; the files on the bad places listed once, shown as
    // plain text, copied as shown; the map and the ddrescue map saved.
    void wornDiscScanned_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("unreadableLegend");
        QTest::addColumn<QString>("scratchTip");
        QTest::addColumn<QString>("wornTime");
        QTest::newRow("French") << int(core::French) << // In the window, French no-break spaces before ":" and units.
            QString::fromUtf8("Endommagé\u00a0: 1 zone(s) illisible(s) (256,0\u00a0Ko), 1 zone(s) "
                              "lue(s) lentement (1,0\u00a0Mo).")
                                << QString::fromUtf8("illisible : 128 blocs")
                                << QString::fromUtf8("à 10,0 Mo (15,6 %), 56,0 Ko\nillisible\nFichiers en danger :")
                                << QString::fromUtf8("Lecture la plus lente : 303,1 ms (200–600 ms)");
        QTest::newRow("English") << int(core::English)
                                 << QString("Damaged: 1 unreadable area(s) (256.0 Ko), 1 area(s) read slowly (1.0 Mo).")
                                 << QString("unreadable: 128 blocks")
                                 << QString("at 10.0 Mo (15.6 %), 56.0 Ko\nunreadable\nFiles at risk:")
                                 << QString::fromUtf8("Slowest read: 303.1 ms (200–600 ms)");
    }
    void wornDiscScanned()
    {
        QFETCH(int, language);
        QFETCH(QString, verdict);
        QFETCH(QString, unreadableLegend);
        QFETCH(QString, scratchTip);
        QFETCH(QString, wornTime);
        m_window =
            std::make_unique<ui::SurfaceWindow>(m_volumes, m_source, language == core::English ? '.' : ',', writer());
        m_window->resize(900, 640);
        m_window->show();
        m_window->setLanguage(core::Language(language));
        m_window->VolumeBox->setDrive("/media/disc");
        fakes::MemorySettings settings;
        std::vector<core::StoredResult> kept;
        ui::ResultKeeper keeper(settings, [&kept](core::StoredResult& result, const std::vector<std::string>&) {
            kept.push_back(result);
            return core::KeepOutcome{};
        });
        m_window->setResultKeeper(&keeper);
        QSignalSpy finished(m_window.get(), &ui::SurfaceWindow::finished);
        QVERIFY(runToEnd());
        QVERIFY(m_window->result());
        QVERIFY(!m_window->result()->cut);

        QCOMPARE(m_window->VerdictLabel->text(), verdict);
        QCOMPARE(m_window->VerdictLabel->textFormat(), Qt::PlainText);
        QVERIFY(m_window->Map->accessibleDescription().contains(verdict));
        QVERIFY(!m_window->VerdictLabel->accessibleName().isEmpty());

        using Bucket = core::SurfaceBucket;
        QCOMPARE(ui::SurfaceMap::bucketOf(cellAt(Scratch.offset)), std::optional(Bucket::unreadable));
        QCOMPARE(ui::SurfaceMap::bucketOf(cellAt(Worn.offset + Worn.bytes / 2)), std::optional(Bucket::under600ms));
        QCOMPARE(ui::SurfaceMap::bucketOf(cellAt(0)), std::optional(Bucket::under5ms));
        QCOMPARE(ui::SurfaceMap::bucketOf(cellAt(60 * MiB)), std::optional(Bucket::under5ms));
        QCOMPARE(ui::SurfaceMap::colourOf(Bucket::unreadable), QColor(0xd0, 0x1c, 0x1c));
        // Not one cell left unread, nor red beside the scratch.
        for (const ui::SurfaceMap::Cell& cell : m_window->Map->cells()) {
            QVERIFY(ui::SurfaceMap::bucketOf(cell));
            QCOMPARE(cell.unreadable, cell.offset < Scratch.end() && Scratch.offset < cell.offset + cell.bytes);
        }
        const QStringList legend = m_window->Map->legendLines();
        QCOMPARE(legend.size(), int(core::SurfaceBucketCount) + 1);
        QCOMPARE(legend[int(Bucket::unreadable)], unreadableLegend);
        QVERIFY2(legend[int(Bucket::under600ms)].endsWith(QString(" 16 ") +
                                                          (language == core::English ? "reads" : "lectures")),
                 qPrintable(legend[int(Bucket::under600ms)]));
        QVERIFY(legend.last().endsWith(" 0"));

        // The files at risk: on the scratch and on the worn place, not the other one.
        QCOMPARE(m_window->FilesList->count(), 2);
        const QString photo = m_window->FilesList->item(0)->text();
        QVERIFY2(photo.startsWith("/media/disc/photo") && !photo.contains(QChar(0x1b)), qPrintable(photo));
        QVERIFY(m_window->FilesList->item(1)->text().startsWith("/media/disc/music.flac ("));
        // Pointing at a cell (of 28 blocks here): its place, its time, the files at risk there.
        QCOMPARE(m_window->Map->cellText(indexAt(Scratch.offset)), scratchTip + "\n  " + photo.section(" (", 0, 0));
        QCOMPARE(m_window->Map->cellText(indexAt(Worn.offset + Worn.bytes / 2)).section('\n', 1, 1), wornTime);
        QVERIFY(m_window->Map->cellText(indexAt(Worn.offset)).contains("music.flac"));
        QVERIFY(!m_window->Map->cellText(indexAt(20 * MiB)).contains("safe.txt"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][1].value<core::FilesAtRisk>().files.size(), std::size_t(2));
        // Kept as kalderyn-cli keeps it: by the window's program, with its verdict and files.
        QVERIFY(keeper.waitForKeeping(std::chrono::seconds(5)));
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept[0].kind, core::StoredKind::SurfaceScan);
        QCOMPARE(kept[0].program, std::string("kalderyn"));
        QCOMPARE(kept[0].mountPoint, std::string("/media/disc"));
        QVERIFY(kept[0].surface && kept[0].surface->verdict == core::SurfaceVerdict::damaged);
        QCOMPARE(kept[0].surface->files.size(), std::size_t(2));
        QVERIFY(m_window->KeepLine->isHidden());

        // Ctrl+C on the list copies its lines as shown, as the button does.
        QApplication::clipboard()->clear();
        m_window->FilesList->setFocus();
        QTest::keyClick(m_window->FilesList, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), photo + "\n" + m_window->FilesList->item(1)->text() + "\n");

        // The map as PNG or SVG, the ddrescue map otherwise.
        QVERIFY(m_window->saveTo("/out/map.png").isEmpty());
        QVERIFY(m_window->saveTo("/out/map.svg").isEmpty());
        QVERIFY(m_window->saveTo("/out/disc.map").isEmpty());
        QVERIFY(m_written["/out/map.png"].starts_with("\x89PNG"));
        QVERIFY(m_written["/out/map.svg"].find("<svg") != std::string::npos);
        QCOMPARE(m_written["/out/disc.map"], core::surfaceMapfile(*m_window->result()));
        shoot(language == core::English ? "surface_en" : "surface_fr");
    }

    // The map fills in while the scan goes, also while the drive holds a read; stopped by
    // its button or by closing the window, a scan is cut: no verdict, no files, nothing
    // handed on to be kept; the choices come back.
    void cutScanShowsNoVerdict_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("Stop") << false;
        QTest::newRow("close") << true;
    }
    void cutScanShowsNoVerdict()
    {
        QFETCH(bool, closing);
        QSignalSpy finished(m_window.get(), &ui::SurfaceWindow::finished);
        QSignalSpy ended(m_window.get(), &ui::SurfaceWindow::scanEnded);
        m_source.hold = true;
        m_source.freeReads = 300;
        m_window->StartButton->click();
        QVERIFY(!m_window->RetriesBox->isEnabled());
        // Up to where the drive holds its read: the last reads before it are shown too.
        QTRY_VERIFY(readCells() >= 300);
        QVERIFY(m_window->running());
        QVERIFY2(m_window->ProgressLabel->text().startsWith(QString::fromUtf8("Lecture\u00a0: ")),
                 qPrintable(m_window->ProgressLabel->text()));
        if (closing)
            m_window->close();
        else
            m_window->StartButton->click();
        m_source.hold = false;
        QVERIFY(ended.wait(10000));
        QVERIFY(m_window->result() && m_window->result()->cut);
        QVERIFY(!m_window->result()->verdict);
        QVERIFY2(m_window->VerdictLabel->text().contains("sans verdict"), qPrintable(m_window->VerdictLabel->text()));
        QCOMPARE(m_window->FilesList->count(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_window->RetriesBox->isEnabled());
        QVERIFY(m_window->StartButton->isEnabled());
    }

    // With a map file chosen, a scan cut halfway (by closing the window) leaves its map;
    // Start with the same map goes on from it, says so, shows at once what it had read,
    // reads only the rest and ends where an uncut scan ends; the map is then whole.
    void cutScanGoesOnFromItsMap()
    {
        QVERIFY(runToEnd());
        const core::SurfaceResult uncut = *m_window->result();
        const QString uncutVerdict = m_window->VerdictLabel->text();
        QVERIFY(m_written.empty()); // no map chosen, none written

        m_window->MapEdit->setText("/maps/disc.map");
        m_source.hold = true;
        m_source.freeReads = 520; // past the scratch, short of the worn place
        QSignalSpy ended(m_window.get(), &ui::SurfaceWindow::scanEnded);
        m_window->StartButton->click();
        QVERIFY(!m_window->MapEdit->isEnabled() && !m_window->MapButton->isEnabled());
        QTRY_VERIFY(readCells() >= 500);
        m_window->close();
        m_source.hold = false;
        QVERIFY(ended.wait(10000));
        QVERIFY(m_window->MapEdit->isEnabled() && m_window->MapButton->isEnabled());
        const core::SurfaceResult cut = *m_window->result();
        QVERIFY(cut.cut);
        QCOMPARE(m_written["/maps/disc.map"], core::surfaceMapfile(cut));
        const core::RescueMap half = core::parseMapfile(m_written["/maps/disc.map"], 64 * MiB).map;
        QVERIFY(half.bytesWith(core::BlockStatus::finished) > 16 * MiB);
        QVERIFY(half.bytesWith(core::BlockStatus::nonTried) > 16 * MiB);

        m_window->show();
        m_source.hold = true;
        m_source.freeReads = 0;
        m_window->StartButton->click();
        // What the map had done shows before this run reads anything.
        QTRY_VERIFY(!m_window->MapLine->isHidden());
        QCOMPARE(m_window->MapLine->text(),
                 QString::fromUtf8("Reprise de la carte /maps/disc.map : %1 % déjà traités.")
                     .arg(QString::number(core::surfaceDonePercent(cut), 'f', 1).replace('.', ',')));
        QTRY_VERIFY(std::count_if(m_window->Map->cells().begin(), m_window->Map->cells().end(),
                                  [](const auto& c) { return c.earlier; }) > 500);
        QCOMPARE(ui::SurfaceMap::bucketOf(cellAt(Scratch.offset)), std::optional(core::SurfaceBucket::unreadable));
        m_source.hold = false;
        QVERIFY(ended.wait(20000));

        const core::SurfaceResult& resumed = *m_window->result();
        QVERIFY(!resumed.cut);
        QVERIFY(resumed.runBytes < uncut.runBytes);
        QCOMPARE(resumed.verdict, uncut.verdict);
        QCOMPARE(resumed.unreadable.size(), uncut.unreadable.size());
        QCOMPARE(resumed.unreadable.front().offset, uncut.unreadable.front().offset);
        QCOMPARE(resumed.unreadable.front().bytes, uncut.unreadable.front().bytes);
        QCOMPARE(resumed.slow.size(), uncut.slow.size());
        QCOMPARE(resumed.buckets, uncut.buckets);
        QVERIFY(resumed.map.blocks() == uncut.map.blocks());
        QCOMPARE(m_window->VerdictLabel->text(), uncutVerdict);
        QCOMPARE(m_written["/maps/disc.map"], core::surfaceMapfile(resumed));
        // Every cell read, by this run or by the one gone on from.
        QVERIFY2(m_window->Map->legendLines()[int(core::SurfaceBucketCount)].endsWith(" 0"),
                 qPrintable(m_window->Map->legendLines().join(" | ")));
        shoot("surface_resumed_fr");
    }

    // A file that is not a map of this medium is refused in plain words, before any read,
    // and left as it is; a map that cannot be written is said, and the scan goes on.
    void mapRefusedOrNotWritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("told");
        QTest::newRow("not a map") << QByteArray("# a shopping list\nbread\n") << QString()
                                   << QString::fromUtf8(
                                          "Ce n'est pas un fichier de carte de ddrescue\u00a0; il n'est pas "
                                          "modifié : /maps/disc.map");
        const std::string small = core::mapfileText(core::RescueMap(32 * MiB), {});
        QTest::newRow("another medium's")
            << QByteArray(small.data(), qsizetype(small.size())) << QString()
            << QString::fromUtf8("La carte n'a pas la taille du support (67108864 "
                                 "octets)\u00a0; elle n'est pas modifiée : /maps/disc.map");
        QTest::newRow("disk full") << QByteArray() << QString::fromUtf8("Aucun espace disponible sur le périphérique")
                                   << QString::fromUtf8("La carte n'a pu être écrite (la précédente reste "
                                                        "entière) : Aucun espace disponible sur le "
                                                        "périphérique : /maps/disc.map");
    }
    void mapRefusedOrNotWritten()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        QFETCH(QString, told);
        if (!content.isEmpty())
            m_written["/maps/disc.map"] = content.toStdString();
        m_writeFailure = failure.toStdString();
        const auto before = m_written;
        m_window->MapEdit->setText("/maps/disc.map");
        QVERIFY(runToEnd());
        QCOMPARE(m_written, before);
        if (failure.isEmpty()) {
            QVERIFY(!m_window->result());
            QVERIFY(m_window->Map->cells().empty());
            QCOMPARE(m_window->ProgressLabel->text(), told);
            QCOMPARE(m_window->ProgressLabel->textFormat(), Qt::PlainText);
        } else {
            QVERIFY(m_window->result() && m_window->result()->verdict);
            QCOMPARE(m_window->MapLine->text(), told);
            QCOMPARE(m_window->MapLine->textFormat(), Qt::PlainText);
        }
    }

    // Tab goes through the controls in reading order; the mnemonics differ in both
    // languages and reach their controls; Escape closes.
    void keyboard()
    {
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->VolumeBox->setFocus();
        for (QWidget* next : std::initializer_list<QWidget*>{m_window->RetriesBox, m_window->MapEdit,
                                                             m_window->MapButton, m_window->StartButton}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        for (core::Language language : {core::English, core::French}) {
            m_window->setLanguage(language);
            QStringList keys;
            for (const QLabel* label : m_window->findChildren<QLabel*>())
                keys << QKeySequence::mnemonic(label->text()).toString();
            for (const QPushButton* button : m_window->findChildren<QPushButton*>())
                keys << QKeySequence::mnemonic(button->text()).toString();
            keys.removeAll(QString());
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        }
        // The retries' and the map file's mnemonics reach their fields.
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), m_window->RetriesBox);
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), m_window->MapEdit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
    }

    // "Lecteur" holds both windows' items, with mnemonics apart in both languages; the
    // surface window is made once, on first use, in the language in force.
    void menuOpensTheWindowOnce()
    {
        fakes::FakeClock clock;
        fakes::FakeFileSystem fs{&clock};
        core::Commun commun;
        fakes::MemorySettings settings;
        ui::TForm1 form{commun, ui::MeasureSetup{fs, fs, clock, "/opt/kalderyn/kalderyn", ',', {}}, settings};
        form.Timer1->stop();
        int made = 0;
        form.setDriveTestWindowMaker([](QWidget*) { return nullptr; }); // its item shown, never opened here
        form.setSurfaceWindowMaker([&](QWidget* parent) {
            ++made;
            return new ui::SurfaceWindow(m_volumes, m_source, ',', {}, parent);
        });
        form.show();
        for (const char* language : {"English", "French"}) {
            if (QString(language) == "English")
                form.English1->trigger();
            else
                form.Franais1->trigger();
            QStringList keys;
            for (QAction* action : form.Lecteur1->actions())
                if (action->isVisible())
                    keys << QKeySequence::mnemonic(action->text()).toString();
            QCOMPARE(keys.size(), 2);
            QVERIFY2(keys[0] != keys[1] && !keys[0].isEmpty() && !keys[1].isEmpty(), qPrintable(keys.join(" ")));
            QCOMPARE(form.AnalyseDeSurface1->text(), QString(language) == "English"
                                                         ? QString::fromUtf8("&Surface scan…")
                                                         : QString::fromUtf8("&Analyse de surface…"));
        }
        form.AnalyseDeSurface1->trigger();
        form.AnalyseDeSurface1->trigger();
        QCOMPARE(made, 1);
        auto* window = form.findChild<ui::SurfaceWindow*>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Analyse de surface"));
        form.English1->trigger();
        QCOMPARE(window->windowTitle(), QString("Surface scan"));
    }
};

QTEST_MAIN(SurfaceWindowTest)
#include "ui_surface_window.moc"
