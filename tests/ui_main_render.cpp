// Writes every page of the main window, and the drawn pictures, to PNG files so that
// they can be looked at: ui_main_render <folder>. Fails when a picture cannot be made.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "ui/drivetestwindow.h"
#include "ui/errorreport.h"
#include "ui/languages.h"
#include "ui/pictures.h"
#include "ui/unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <span>
#include <utility>

using namespace kalderyn;

namespace {

bool save(const QPixmap& pixmap, const QString& path, QSize expected)
{
    if (pixmap.isNull() || (expected.isValid() && pixmap.deviceIndependentSize().toSize() != expected) ||
        !pixmap.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A reader over the fake tree whose files keep their cache and spend most of the
// test's time on the processor: two caveats of a result, beside the tick's.
class CaveatReader : public core::FileReader {
public:
    CaveatReader(core::FileReader& inner, fakes::FakeClock& clock) : m_inner(inner), m_clock(clock) {}
    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        return std::make_unique<File>(m_inner.open(path), m_clock);
    }

private:
    class File : public core::OpenFile {
    public:
        File(std::unique_ptr<core::OpenFile> inner, fakes::FakeClock& clock) : m_inner(std::move(inner)), m_clock(clock)
        {
        }
        std::size_t read(std::span<std::byte> buffer) override
        {
            m_clock.advanceCpuNs(std::exchange(m_cpuNs, 0));
            return m_inner->read(buffer);
        }
        void close() override { m_inner->close(); }
        bool cacheDropped() const override { return false; }

    private:
        std::unique_ptr<core::OpenFile> m_inner;
        fakes::FakeClock& m_clock;
        std::uint64_t m_cpuNs = 9'000'000; // of 10 ms
    };
    core::FileReader& m_inner;
    fakes::FakeClock& m_clock;
};

// The drive test is never started here: its window is there for the menu it adds.
class IdleDriveTester : public core::DriveTester {
public:
    core::DriveTestReport run(const core::DriveTestRequest&, core::DriveTestListener&, std::stop_token) override
    {
        return {};
    }
};

// The window over a fake media folder that reads at speed Ko/s; with caveats, its one
// file is read in 10 ms, keeping its cache, mostly on the processor.
struct Window {
    fakes::FakeClock clock;
    fakes::FakeFileSystem fs{&clock};
    CaveatReader caveatReader{fs, clock};
    core::Commun commun;
    fakes::MemorySettings settings;
    fakes::FakeVolumes volumes;
    IdleDriveTester tester;
    ui::DriveTestWindow driveTests{volumes, tester, '.',
                                   [](const std::string&, const std::string&) { return std::string(); }};
    std::unique_ptr<ui::TForm1> form;

    explicit Window(bool withMedia, bool caveats = false)
    {
        if (withMedia)
            fs.addFile("/opt/kalderyn/media/piste01.dat", caveats ? 30000 : 300000, caveats ? 10 : 1000);
        core::FileReader& reader = caveats ? static_cast<core::FileReader&>(caveatReader) : fs;
        form = std::make_unique<ui::TForm1>(
            commun, ui::MeasureSetup{fs, reader, clock, "/opt/kalderyn/kalderyn", '.', {}}, settings);
        form->Timer1->stop();
        form->setDriveTestWindow(&driveTests);
        form->show();
    }
    void run(int speed)
    {
        fs.remove("/opt/kalderyn/media/piste01.dat");
        fs.addFile("/opt/kalderyn/media/piste01.dat", static_cast<std::uint64_t>(speed) * 1000, 1000);
        // The first test starts, the next ones restart from the result page.
        if (form->Notebook1->currentIndex() == 2)
            form->SpeedButton3Click();
        else
            form->SpeedButton1Click();
        // The reading runs on its own thread; its end comes as an event.
        while (form->testRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    ui::ReportingApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    if (!QDir().mkpath(folder))
        return 1;
    bool ok = true;

    // Each page in French with the British flag, then in English with the French one,
    // as the flag button shows them after a start in that language.
    for (const bool english : {false, true}) {
        const QString suffix = english ? QStringLiteral("_en") : QString();
        const auto inLanguage = [english](Window& window) {
            ui::TForm1& f = *window.form;
            if (english)
                ui::ApplyLanguage(window.commun, {&f, nullptr, nullptr}, core::French, core::English);
            f.takeFlag(english ? f.SpeedButton7 : f.SpeedButton8);
        };
        {
            Window window(true);
            inLanguage(window);
            const QSize size = window.form->size();
            ok &= save(window.form->grab(), folder + "/main_page0" + suffix + ".png", size);

            window.form->Notebook1->setCurrentIndex(1);
            window.form->ProgressBar1->setValue(40);
            ok &= save(window.form->grab(), folder + "/main_page1" + suffix + ".png", size);

            window.run(300);
            ok &= save(window.form->grab(), folder + "/main_page2_first" + suffix + ".png", size);
            window.run(315);
            window.run(345);
            ok &= save(window.form->grab(), folder + "/main_page2_third" + suffix + ".png", size);
        }
        {
            // The longest caveat line: the cache's, with two others counted after it.
            Window window(true, true);
            inLanguage(window);
            window.form->SpeedButton1Click();
            while (window.form->testRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ok &= save(window.form->grab(), folder + "/main_page2_caveats" + suffix + ".png", window.form->size());
        }
        {
            Window window(false);
            inLanguage(window);
            ok &= save(window.form->grab(), folder + "/main_page0_nomedia" + suffix + ".png", window.form->size());
        }
    }

    // Every picture, normal and greyed, four times its size.
    const QStringList glyphs = {ui::pictures::Clock,      ui::pictures::Question, ui::pictures::Door,
                                ui::pictures::FolderTree, ui::pictures::Cdrom,    ui::pictures::FlagFr,
                                ui::pictures::FlagUk};
    QPixmap sheet(static_cast<int>(glyphs.size()) * 72 + 8, 2 * 72 + 8 + 4 * 43 + 8 + 139 + 8);
    sheet.fill(QColor(0xd4, 0xd0, 0xc8));
    {
        QPainter painter(&sheet);
        for (int i = 0; i < glyphs.size(); ++i) {
            const QPixmap normal = ui::picture(glyphs[i], QSize(64, 64));
            ok &= !normal.isNull();
            painter.drawPixmap(8 + i * 72, 8, normal);
            painter.drawPixmap(8 + i * 72, 80, ui::greyed(normal));
        }
        painter.drawPixmap(8, 152, ui::picture(ui::pictures::Logo, QSize(4 * 162, 4 * 43)));
        painter.drawPixmap(8, 152 + 4 * 43 + 8, ui::picture(ui::pictures::Logo, QSize(320, 139)));
        painter.drawPixmap(336, 152 + 4 * 43 + 8, ui::picture(ui::pictures::AppIcon, QSize(128, 128)));
    }
    ok &= save(sheet, folder + "/pictures.png", {});
    return ok ? 0 : 1;
}
