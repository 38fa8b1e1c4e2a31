// The information window on its own: its make-up, its pages, the browser look-up
// once it is on screen and the link's whole command handling with a recording launcher.
#include "ui/languages.h"
#include "ui/pictures.h"
#include "ui/unit3.h"
#include "ui_info_fakes.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

using kalderyn::fakes::FakeBrowserSource;
using kalderyn::fakes::FakeLauncher;
using kalderyn::fakes::whenModal;
using kalderyn::ui::TForm3;

namespace {

// Counted in the French manual. It can only be found in text read through memoText(), since
// QTextDocument::toPlainText() would hand back an ordinary space in its place.
const QChar NoBreakSpace(0x00A0);

// Finds a control by its object name and its type, at any depth below window. It ends the whole
// run when there is none, so callers use the result without a null check; a QVERIFY could not do
// this here, as it returns without a value.
template <typename T> T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The memo's text as it is held, no-break spaces included, one line a '\n'.
QString memoText(const QPlainTextEdit* memo)
{
    // toRawText() parts the blocks with U+2029, which split('\n') would not see. A text ending in
    // a line break therefore gives an empty last line, which memosHoldTheTexts() looks for.
    return memo->document()->toRawText().replace(QChar::ParagraphSeparator, '\n');
}

} // namespace

// Each test makes its own window as a local, so it is gone before the next init() resets the fakes
// it refers to. Qt Test runs the slots in the order they are declared.
class InfoWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Shared by all the windows made here and not reset by init(), so what one test leaves in it
    // is still there for the next. The language switch comes in the last test, after those that
    // expect French.
    kalderyn::core::Commun m_commun;
    FakeBrowserSource m_browser;
    FakeLauncher m_launcher;
    // A pointer because the path is known only once the temporary home has been checked, in
    // initTestCase().
    std::unique_ptr<kalderyn::platform::SettingsFile> m_settings;

    // Makes the window without the two other forms, which are null here. The fakes stay those of
    // the fixture: a test may change m_launcher.result after this call and read the counts and
    // calls afterwards.
    std::unique_ptr<TForm3> makeForm3()
    {
        return std::make_unique<TForm3>(m_commun, nullptr, nullptr, kalderyn::ui::LinkSetup{m_browser, m_launcher},
                                        *m_settings);
    }

private slots:
    void initTestCase()
    {
        // Whatever the window reads of the user's settings comes from here: French chosen.
        QVERIFY(m_home.isValid());
        // The French choice is on disk before the settings object and the first window are made,
        // so neither can come up in another language. If this fails, Qt Test runs none of the
        // tests, and m_settings is never used while null.
        QVERIFY(kalderyn::fakes::useHomeWithFrenchChosen(m_home.path()));
        m_settings = std::make_unique<kalderyn::platform::SettingsFile>(kalderyn::fakes::settingsPathIn(m_home.path()));
    }

    // Runs before each test. The fakes are assigned in place, giving an empty command, no failure,
    // no calls and a launch result of 42.
    void init()
    {
        m_browser = {};
        m_launcher = {};
    }

    // Checks the window as its constructor leaves it; it is never shown here.
    void laidOutWithItsControls()
    {
        auto form = makeForm3();
        QCOMPARE(form->windowTitle(), QString("Informations"));
        QCOMPARE(form->size(), QSize(423, 246));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        // With this hint Qt adds no title bar parts of its own accord, so the close button and
        // system menu stay away unless asked for.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(form->Notebook1->count(), 4);
        QCOMPARE(form->Notebook1->currentIndex(), 0);
        QCOMPARE(form->Notebook1->palette().color(QPalette::Window), QColor(Qt::black));

        auto* image = child<QLabel>(*form, "Image1");
        QCOMPARE(image->geometry(), QRect(56, 24, 320, 139));
        QCOMPARE(image->toolTip(), QString("connexion au site MORVANTIS"));
        QVERIFY(!image->pixmap().isNull());

        // Positions are relative to the parent widget, not to the screen.
        struct Place {
            const char* name;
            const char* caption;
            QPoint at;
        };
        // Several buttons share a place because they sit on different pages: the three "&OK" at
        // 24,192 belong to pages 0, 1 and 2.
        const Place buttons[] = {
            {"Button2", "&OK", {24, 192}},           {"Button3", "&Suivant >", {336, 192}},
            {"Button4", "&OK", {24, 192}},           {"Button5", "< &Précédent", {248, 192}},
            {"Button6", "&Suivant >", {336, 192}},   {"Button7", "&OK", {24, 192}},
            {"Button8", "< &Précédent", {248, 192}},
        };
        for (const auto& b : buttons) {
            auto* button = child<QPushButton>(*form, b.name);
            QCOMPARE(button->text(), QString::fromUtf8(b.caption));
            QCOMPARE(button->geometry(), QRect(b.at, QSize(75, 25)));
        }
        const Place flags3[] = {{"SpeedButton1", "&Français", {40, 72}}, {"SpeedButton2", "&English", {256, 72}}};
        for (const auto& b : flags3) {
            auto* button = child<QToolButton>(*form, b.name);
            QCOMPARE(button->text(), QString::fromUtf8(b.caption));
            QCOMPARE(button->geometry(), QRect(b.at, QSize(97, 25)));
            // Page 3 holds the language buttons; none of the navigation steps tested below leads
            // to it.
            QCOMPARE(button->parentWidget(), form->Notebook1->widget(3));
            QVERIFY(!button->icon().isNull());
        }
    }

    // One run of memosHoldTheTexts() for each row. The values of a row must follow the columns in
    // order and type, since QFETCH reads them back by name with that type.
    void memosHoldTheTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<bool>("english");
        // The French and the English memo of a page lie at the same place, so just one may be
        // shown: with French chosen, Memo1 and not Memo3.
        QTest::newRow("Memo1 licence fr") << "Memo1" << 1 << true << "KALDERYN - CONDITIONS D'UTILISATION"
                                          << QStringList{"UTILISATION", "VENTE", "GARANTIE"} << false;
        QTest::newRow("Memo3 licence en")
            << "Memo3" << 1 << false << "KALDERYN - LICENCE" << QStringList{"USE", "SALE", "WARRANTY"} << true;
        // Headings are compared as whole lines, so the kind of space matters: the no-break one
        // stands before "à" here, while the question marks follow ordinary spaces.
        QTest::newRow("Memo2 manual fr") << "Memo2" << 2 << true << "KALDERYN v1.1 juillet 1998"
                                         << QStringList{"QU'EST-CE QUE KALDERYN ?", "COMMENT FONCTIONNE KALDERYN ?",
                                                        QString::fromUtf8("Comment choisir le cdrom\u00A0à tester ?"),
                                                        "INTERPRETATION DES RESULTATS"}
                                         << false;
        QTest::newRow("Memo4 manual en") << "Memo4" << 2 << false << "KALDERYN v1.2 july 1998"
                                         << QStringList{QString::fromUtf8("WHAT IS KALDERYN\u00A0?"),
                                                        QString::fromUtf8("HOW KALDERYN IS WORKING\u00A0?"),
                                                        QString::fromUtf8("How to choose the cdrom to test\u00A0?"),
                                                        "UNDERSTANDING THE RESULTS"}
                                         << true;
    }

    void memosHoldTheTexts()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(bool, shown);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, headings);
        QFETCH(bool, english);

        auto form = makeForm3();
        auto* memo = child<QPlainTextEdit>(*form, name.toUtf8().constData());
        QCOMPARE(memo->parentWidget(), form->Notebook1->widget(page));
        QCOMPARE(memo->geometry(), QRect(24, 16, 385, 161));
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // isVisibleTo() tells whether the memo would show if its page did, so this works with the
        // window hidden and page 0 in front.
        QCOMPARE(memo->isVisibleTo(form->Notebook1->widget(page)), shown);

        const QStringList lines = memoText(memo).split('\n');
        QCOMPARE(lines.front(), firstLine);
        QVERIFY2(!lines.back().isEmpty(), "no empty last line");
        // contains() on the list wants an equal line, not a part of one: "VENTE" inside a sentence
        // would not do.
        for (const QString& heading : headings)
            QVERIFY2(lines.contains(heading), qPrintable(heading));
        if (english) {
            // Every colon, question and exclamation mark after a word has a no-break space before it.
            for (const QString& line : lines)
                for (const char* mark : {" :", " ?", " !"})
                    QVERIFY2(!line.contains(mark), qPrintable(line));
        }
        QVERIFY2(!memoText(memo).contains("cache"), "no claim that later tests read from the cache");
    }

    void manualsSayWhatTheyMust()
    {
        auto form = makeForm3();
        const QString fr = memoText(form->Memo2);
        const QString en = memoText(form->Memo4);
        // The size doubles as the failure message, so that a failed run names the missing text.
        for (const char* size : {"200 Ko", "500 Ko", "1 Mo", "5 Mo", "20 Mo", "media", "150 Ko/s"}) {
            QVERIFY2(fr.contains(size), size);
            QVERIFY2(en.contains(size), size);
        }
        QVERIFY(fr.contains(QString::fromUtf8("point de montage")));
        QVERIFY(en.contains("mount point"));
        QVERIFY(fr.contains(QString::fromUtf8("plusieurs tests")));
        QVERIFY(en.contains("several tests"));
        // French puts the no-break space in a few lines only.
        QVERIFY(fr.count(NoBreakSpace) >= 3);
        // Ordinary spaces before a colon are expected in French, which is why the strict check in
        // memosHoldTheTexts() is for the English memos alone.
        QVERIFY(fr.contains(" :"));
        for (const QPlainTextEdit* licence : {form->Memo1, form->Memo3})
            QVERIFY(memoText(licence).contains("MORVANTIS"));
    }

    // Follows the page number through a chain of clicks, where each step starts from the page the
    // last one left.
    void navigationMovesOnePage()
    {
        auto form = makeForm3();
        form->show();
        form->Notebook1->setCurrentIndex(0);
        struct Step {
            const char* button;
            int page;
        };
        // From page 0 the path is 1, 2, 1, 0, 1, 2, 1, 2. A step must name a button of the page
        // then in front, so steps cannot be reordered freely.
        const Step steps[] = {{"Button3", 1}, {"Button6", 2}, {"Button8", 1}, {"Button5", 0},
                              {"Button3", 1}, {"Button6", 2}, {"Button8", 1}, {"Button6", 2}};
        for (const auto& step : steps) {
            QTest::mouseClick(child<QPushButton>(*form, step.button), Qt::LeftButton);
            QCOMPARE(form->Notebook1->currentIndex(), step.page);
        }
    }

    // Pairs each of the first three pages with its own "&OK".
    void okClosesEscapeDoesNot_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("ok");
        QTest::newRow("page 0 Button2") << 0 << "Button2";
        QTest::newRow("page 1 Button4") << 1 << "Button4";
        QTest::newRow("page 2 Button7") << 2 << "Button7";
    }

    void okClosesEscapeDoesNot()
    {
        QFETCH(int, page);
        QFETCH(QString, ok);
        auto form = makeForm3();
        form->Notebook1->setCurrentIndex(page);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Escape goes first, while the window is still open; after "&OK" it would prove nothing. A
        // plain QDialog would be closed by this key.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QTest::mouseClick(child<QPushButton>(*form, ok.toUtf8().constData()), Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    void lookUpOnceOnScreen()
    {
        // A command: both the information window's logo and any clicks use it.
        m_browser.command = "/usr/bin/browser %u";
        auto form = makeForm3();
        // Made, not yet on screen: the desktop has not been asked.
        QCOMPARE(m_browser.calls, 0);
        QCOMPARE(form->Image1->cursor().shape(), Qt::ArrowCursor);
        form->show();
        // The look-up comes from the event loop after show(), not within it, hence the retry.
        QTRY_COMPARE(m_browser.calls, 1);
        QCOMPARE(form->BrowserCommand, m_browser.command);
        QCOMPARE(form->Image1->cursor().shape(), Qt::PointingHandCursor);
        // Once per run: shown again, it is not asked again.
        form->hide();
        form->show();
        // Gives a second look-up the time to happen; without the wait and the events, the count
        // could still be 1 just because it was read too early.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        QCOMPARE(m_browser.calls, 1);

        // None: the ordinary pointer, and a click starts nothing.
        m_browser.command.clear();
        // What was found belongs to the window, not to the program: a new one asks again. The
        // count runs on within the test, so it goes 1, 2, 3.
        form = makeForm3();
        form->show();
        QTRY_COMPARE(m_browser.calls, 2);
        QCOMPARE(form->Image1->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(form->Image1, Qt::LeftButton);
        QVERIFY(m_launcher.calls.empty());

        // A click that comes before the window was ever on screen asks first.
        m_browser.command = "/usr/bin/browser \"%1\"";
        form = makeForm3();
        // Called directly, as the window is not shown. It is the first launch recorded here, since
        // the click without a browser added none.
        form->Image1Click();
        QCOMPARE(m_browser.calls, 3);
        QCOMPARE(int(m_launcher.calls.size()), 1);
    }

    void wrongEntryShowsPlainErreur()
    {
        m_browser.command = "/usr/bin/browser %u";
        m_browser.fails = true;
        QString text;
        // Starts at a value the box must not have, so that the comparison with NoIcon cannot pass
        // by default.
        QMessageBox::Icon icon = QMessageBox::Warning;
        int buttons = 0;
        bool overTheWindow = false;
        auto form = makeForm3();
        // Set before show(), because the box runs its own loop and needs this timer to close it.
        // The window itself is not modal here, so the first modal one met is the box.
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            overTheWindow = form->isVisible();
        });
        form->show();
        // The other values are noted by the same call as the text, so once this matches they can
        // be compared without a retry.
        QTRY_COMPARE(text, QString("erreur"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, 1);
        QVERIFY(overTheWindow);
        QVERIFY(form->isVisible());
        // A failed look-up leaves the same state as no browser: no command and the ordinary
        // pointer.
        QVERIFY(form->BrowserCommand.empty());
        QCOMPARE(form->Image1->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->Notebook1->currentIndex(), 0);
    }

    // The launcher is handed what the look-up found and the address, nothing rebuilt
    // from the command's text.
    void linkStartsTheBrowser()
    {
        // Quotes, a space inside them and an argument after %u: splitting the command and joining
        // it again would easily change it, and the comparison is exact.
        m_browser.command = "/usr/lib/web/browser --name=\"a b\" %u --after";
        auto form = makeForm3();
        form->show();
        QTest::mouseClick(form->Image1, Qt::LeftButton);
        QCOMPARE(int(m_launcher.calls.size()), 1);
        QCOMPARE(m_launcher.calls[0].command, m_browser.command);
        QCOMPARE(m_launcher.calls[0].address, TForm3::WebSiteAddress);
    }

    void failedLaunchIsReported()
    {
        m_browser.command = "/nowhere/browser %u";
        // The number and the program name must both turn up in the message: 2 gives "n°2".
        m_launcher.result = 2;
        m_launcher.program = "/nowhere/browser";
        auto form = makeForm3();
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Only the count is used once the box is closed; the pointers are not followed, as the
        // buttons belong to the box.
        QList<QAbstractButton*> buttons;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
        });
        // Does not return until the box is closed, so whenModal() has to be set up before it and
        // the text can be compared at once.
        form->Image1Click();
        QCOMPARE(text, QString::fromUtf8("/nowhere/browser:\nErreur d'exécution n°2"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons.size(), 1);

        // Success shows nothing.
        m_launcher.result = 33;
        // The same window is used again and now gets 33. The two recorded calls show that this
        // click did reach the launcher, and was not merely silent.
        QVERIFY(!kalderyn::fakes::showsModal([&] { form->Image1Click(); }));
        QCOMPARE(int(m_launcher.calls.size()), 2);
    }

    // Every page drawn as it shows; KALDERYN_SHOTS_DIR keeps the pictures for a look.
    void pagesRender()
    {
        m_browser.command = "/usr/bin/browser %u";
        auto form = makeForm3();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Empty when the variable is not set; the pages are then drawn and checked but not saved.
        const QString dir = qEnvironmentVariable("KALDERYN_SHOTS_DIR");
        const auto grabPage = [&](int page, const QString& name) {
            form->Notebook1->setCurrentIndex(page);
            const QImage image = form->grab().toImage();
            // grab() works in device pixels: at a ratio of 2 the image is 846 by 492, which
            // divides back to 423 by 246.
            QCOMPARE(image.size() / image.devicePixelRatio(), QSize(423, 246));
            // The black notebook shows at the bottom-right corner of every page.
            QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::black));
            if (!dir.isEmpty())
                QVERIFY(QDir().mkpath(dir) && image.save(QString("%1/form3_%2.png").arg(dir, name)));
        };
        for (int page = 0; page < 4; ++page)
            grabPage(page, QString("page%1").arg(page));
        // In English: captions, hints and memos as the language switch leaves them.
        kalderyn::ui::ApplyLanguage(m_commun, {nullptr, nullptr, form.get()}, 1, 2);
        // Shows that the switch took effect before the English pictures are taken; without it they
        // could be French ones under an "_en" name.
        QCOMPARE(form->Button3->text(), QString("&Next >"));
        for (int page = 0; page < 3; ++page)
            grabPage(page, QString("page%1_en").arg(page));
    }
};

// Makes the QApplication and runs the slots. The class is declared in a .cpp file, so its moc
// output has to be included below.
QTEST_MAIN(InfoWindowTest)
#include "ui_info_window.moc"
