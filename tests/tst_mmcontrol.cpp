// SPDX-License-Identifier: GPL-3.0-or-later
#include "mmcontrol.h"
#include "pulsesoundio.h"
#include "soundtestsupport.h"

#include <QAbstractButton>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pruvel;
using namespace soundtest;
using State = WaveAudioDevice::State;

namespace
{

// Object names in the order the buttons sit from left to right. The layout test walks them in this
// order, and enabled() reports in it too, so every expected list in the data rows must follow the
// same order.
const QStringList kNames{"prevButton", "nextButton", "playButton",   "pauseButton", "backButton",
                         "stepButton", "stopButton", "recordButton", "ejectButton"};

// Holds one control wired to fakes. out and in are declared before control, so both exist when
// control takes them over. The control owns them through its unique_ptrs, and the raw pointers are
// kept only to look at what was played or to feed input. They stay valid as long as the Rig lives.
struct Rig {
    FakeOut *out = new FakeOut;
    FakeIn *in = new FakeIn;
    MMControl control{std::unique_ptr<SoundOut>(out), std::unique_ptr<SoundIn>(in)};

    // findChild gives null for a name that is not there. Only buttonsAreNamedInCatalan checks for
    // that; the other helpers use the result straight away.
    QAbstractButton *button(const QString &name) const
    {
        return control.findChild<QAbstractButton *>(name);
    }
    // This is a real mouse click. A disabled button ignores it, so a click only changes the state
    // when the current state allows that button.
    void click(const QString &name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Gives each enabled button's name with its six-letter "Button" ending chopped off, in kNames
    // order. For example, "recordButton" comes out as "record".
    QStringList enabled() const
    {
        QStringList names;
        for (const QString &name : kNames) {
            if (button(name)->isEnabled())
                names << name.chopped(6);
        }
        return names;
    }
};

} // namespace

// Each test builds its own Rig or control, so no state carries over between tests except the files
// in m_dir.
class TestMMControl : public QObject
{
    Q_OBJECT
  private slots:
    void buttonsFillTheBox_data();
    void buttonsFillTheBox();
    void buttonsAreNamedInCatalan_data();
    void buttonsAreNamedInCatalan();
    void recordIsARedDot();
    void buttonsActOnlyWhereTheyCan_data();
    void buttonsActOnlyWhereTheyCan();
    void recordStopPlayByHand();
    void playAfterTheEndStartsAgain();
    void withoutSoundServerNothingHappens();
    void silentServerNeverHoldsTheWindow();

  private:
    // One temporary folder for the whole run. Tests that need to.wav write it again themselves, so
    // none relies on another having made it.
    QTemporaryDir m_dir;
};

void TestMMControl::buttonsFillTheBox_data()
{
    QTest::addColumn<QSize>("size");
    // The first row is the preferred size itself. The second doubles both sides, to show the
    // buttons stretch rather than keep their size.
    QTest::newRow("the window's box") << QSize(236, 21);
    QTest::newRow("twice as large") << QSize(472, 42);
}

void TestMMControl::buttonsFillTheBox()
{
    QFETCH(QSize, size);
    Rig rig;
    // Checked before the resize, so the preferred size is 236 by 21 whatever size the window is
    // later given.
    QCOMPARE(rig.control.sizeHint(), QSize(236, 21));
    rig.control.resize(size);
    rig.control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.control));
    // The expected left edge of the next button. Each button must start exactly where the previous
    // one ended, with no gap and no overlap.
    int left = 0;
    for (const QString &name : kNames) {
        const QRect g = rig.button(name)->geometry();
        QCOMPARE(g.left(), left);
        QCOMPARE(g.top(), 0);
        QCOMPARE(g.height(), size.height());
        // 236 / 9 is 26 in integer division while the buttons share 236 pixels, so each may be 26
        // or 27 wide. At 472 the figure is 52, and 52 or 53 both pass.
        QVERIFY(qAbs(g.width() - size.width() / 9) <= 1);
        left = g.right() + 1;
    }
    // The edge after the ninth button must be the control's right edge, so the buttons fill the
    // box exactly.
    QCOMPARE(left, size.width());
}

void TestMMControl::buttonsAreNamedInCatalan_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // Labels in the same order as kNames, so row i pairs the i-th button with its label.
    const QStringList labels{"Anterior", "Següent", "Reprodueix", "Pausa",  "Enrere",
                             "Endavant", "Atura",   "Enregistra", "Expulsa"};
    for (int i = 0; i < kNames.size(); ++i)
        QTest::newRow(qPrintable(kNames[i])) << kNames[i] << labels[i];
}

void TestMMControl::buttonsAreNamedInCatalan()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    Rig rig;
    QAbstractButton *b = rig.button(name);
    QVERIFY(b);
    // The tooltip and the accessible name carry the same Catalan text.
    QCOMPARE(b->toolTip(), label);
    QCOMPARE(b->accessibleName(), label);
}

void TestMMControl::recordIsARedDot()
{
    Rig rig;
    rig.control.resize(236, 21);
    // The file name does not exist yet. Opening it still succeeds and gives the "new" state, where
    // the record button is enabled.
    rig.control.setFileName(m_dir.filePath(QStringLiteral("nou.wav")));
    QVERIFY(rig.control.setCommand(QStringLiteral("Open")).ok());
    // Renders the button off screen and counts strongly red pixels, meaning red above 150 with
    // green and blue both under 80.
    auto redPixels = [&](const QString &name) {
        const QImage image = rig.button(name)->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison is a bool, so each pixel adds 0 or 1.
                red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        }
        return red;
    };
    // More than ten such pixels on record and none on play, so only the record icon is drawn in
    // red.
    QVERIFY(redPixels(QStringLiteral("recordButton")) > 10);
    QCOMPARE(redPixels(QStringLiteral("playButton")), 0);
}

void TestMMControl::buttonsActOnlyWhereTheyCan_data()
{
    // Each row gives a state name and the short names of the buttons expected to be enabled in it,
    // in kNames order.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");
    // Nothing is open, so every button is off.
    QTest::newRow("closed") << "closed" << QStringList{};
    QTest::newRow("new file") << "new" << QStringList{"record", "eject"};
    QTest::newRow("stopped") << "stopped" << QStringList{"prev", "next",   "play", "back",
                                                         "step", "record", "eject"};
    QTest::newRow("playing") << "playing" << QStringList{"prev", "next", "pause", "back",
                                                         "step", "stop", "eject"};
    QTest::newRow("paused") << "paused" << QStringList{"prev", "next", "play",   "back",
                                                       "step", "stop", "record", "eject"};
    // Eject would drop the take: only the window's question may.
    QTest::newRow("recording") << "recording" << QStringList{"stop"};
}

// Reaches each state by the same clicks a user would make. Because clicks on disabled buttons do
// nothing, reaching the state also shows the buttons along the way were enabled.
void TestMMControl::buttonsActOnlyWhereTheyCan()
{
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    const QString tonePath = m_dir.filePath(QStringLiteral("to.wav"));
    QVERIFY(writeTone(tonePath, 0.5));
    Rig rig;
    // For "closed" nothing is opened at all.
    if (state != QLatin1String("closed")) {
        // "new" opens a name that does not exist, and every other state opens the written tone.
        rig.control.setFileName(
            state == QLatin1String("new") ? m_dir.filePath(QStringLiteral("no.wav")) : tonePath);
        QVERIFY(rig.control.setCommand(QStringLiteral("Open")).ok());
    }
    // Both playing and paused need play first, and paused then adds a click on pause.
    if (state == QLatin1String("playing") || state == QLatin1String("paused"))
        rig.click(QStringLiteral("playButton"));
    if (state == QLatin1String("paused"))
        rig.click(QStringLiteral("pauseButton"));
    if (state == QLatin1String("recording"))
        rig.click(QStringLiteral("recordButton"));
    // QStringList comparison is order-sensitive, which is why the data lists follow kNames order.
    QCOMPARE(rig.enabled(), enabled);
}

void TestMMControl::recordStopPlayByHand()
{
    Rig rig;
    rig.control.setFileName(m_dir.filePath(QStringLiteral("nou.wav")));
    QVERIFY(rig.control.setCommand(QStringLiteral("Open")).ok());
    rig.click(QStringLiteral("recordButton"));
    // Recording starts on the click alone, with no command sent.
    QCOMPARE(rig.control.device()->state(), State::Recording);
    // A tone made at the fake input's own rate and fed through say(), as if it came from the sound
    // card.
    const std::vector<float> take = tone(700, rig.in->inRate, 1, 3000);
    rig.in->say(take);
    rig.click(QStringLiteral("stopButton"));
    QCOMPARE(rig.control.device()->state(), State::Stopped);
    // The length counts one unit per sample fed, so it equals the number of samples in take.
    QCOMPARE(rig.control.device()->length(), qint64(take.size()));

    rig.click(QStringLiteral("playButton"));
    QCOMPARE(rig.control.device()->state(), State::Playing);
    // Right after the click the fake output already holds every sample of the take.
    QCOMPARE(rig.out->played.size(), take.size());
    for (size_t i = 0; i < take.size(); ++i)
        QVERIFY(std::fabs(rig.out->played[i] - take[i]) < 1.5f / 32768);
    rig.click(QStringLiteral("stopButton"));
    // The fake output was stopped exactly once by the stop click.
    QCOMPARE(rig.out->stops, 1);
    QCOMPARE(rig.control.device()->state(), State::Stopped);

    // The take is not kept: eject stays off, and "close" is the window's to send.
    QVERIFY(!rig.control.findChild<QAbstractButton *>(QStringLiteral("ejectButton"))->isEnabled());
    // The stopped take counts as not kept until something saves it.
    QVERIFY(rig.control.device()->hasUnsavedTake());
    // The "close" command still closes the device while the take is unsaved.
    QVERIFY(rig.control.setCommand(QStringLiteral("close")).ok());
    QCOMPARE(rig.control.device()->state(), State::Closed);
}

void TestMMControl::playAfterTheEndStartsAgain()
{
    const QString file = m_dir.filePath(QStringLiteral("to.wav"));
    // A short tone is written with an extra argument of 8000, and playing it back must give
    // exactly the samples read from this file.
    QVERIFY(writeTone(file, 0.2, 8000));
    Rig rig;
    rig.control.setFileName(file);
    QVERIFY(rig.control.setCommand(QStringLiteral("Open")).ok());
    rig.click(QStringLiteral("nextButton"));
    // Next jumps to the end: the position equals the length.
    QCOMPARE(rig.control.device()->position(), rig.control.device()->length());
    rig.click(QStringLiteral("playButton"));
    QCOMPARE(rig.control.device()->state(), State::Playing);
    // Play from the end starts over, so the output holds the whole file rather than nothing.
    QCOMPARE(rig.out->played, readSound(file).samples);
}

void TestMMControl::withoutSoundServerNothingHappens()
{
    // Points the sound card at a server that is not there, whatever runs on this machine.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points to a socket path inside the temporary folder where nothing listens.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
    const QString file = m_dir.filePath(QStringLiteral("to.wav"));
    QVERIFY(writeTone(file, 0.2));
    {
        // Built without fakes, and set up property by property the way the window does.
        MMControl control;
        control.setDeviceType(QStringLiteral("WaveAudio"));
        control.setNotify(false);
        control.setWait(true);
        control.setShareable(false);
        control.setFileName(file);
        // A close with nothing open is still reported as ok.
        QVERIFY(control.setCommand(QStringLiteral("close")).ok());
        QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
        QVERIFY(control.setCommand(QStringLiteral("prev")).ok());
        QVERIFY(control.setCommand(QStringLiteral("play")).ok());
        // Every command above reported ok, yet the device never left Stopped. Having no server
        // does not show up as a failed command.
        QCOMPARE(control.device()->state(), State::Stopped);
        QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("recordButton")),
                          Qt::LeftButton);
        QCOMPARE(control.device()->state(), State::Stopped);
        // Save is also accepted with nothing recorded.
        QVERIFY(control.setCommand(QStringLiteral("Save")).ok());
    }
    // Restores the caller's value. isNull tells an unset variable from one set to empty.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

void TestMMControl::silentServerNeverHoldsTheWindow()
{
    // A server that takes the connection and then never says a word.
    const QByteArray socketPath = QFile::encodeName(m_dir.filePath(QStringLiteral("silent")));
    // A listening socket the test never accepts on or reads from. A connection completes into the
    // backlog, but no answer ever comes back.
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(server >= 0);
    // Zero-initialised, so the copied path is followed by a terminating zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QCOMPARE(::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(server, 8), 0);
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + socketPath);
    const QString file = m_dir.filePath(QStringLiteral("to.wav"));
    QVERIFY(writeTone(file, 0.5));
    {
        MMControl control;
        control.setFileName(file);
        // Two rounds, to show that after giving up once the control can open and play again and
        // gives up the same way.
        for (int round = 0; round < 2; ++round) {
            // The command returns at once; the sound is given up after the timeout.
            QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
            QVERIFY(control.setCommand(QStringLiteral("play")).ok());
            // The wait is three times the server timeout, which leaves room for the give-up to
            // happen within that timeout.
            QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped,
                                      3 * kServerTimeoutMilliseconds);
        }
        // Recording against the silent server also falls back to Stopped.
        QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("recordButton")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped,
                                  3 * kServerTimeoutMilliseconds);
        // Nothing was recorded, so there is nothing to keep.
        QVERIFY(!control.device()->hasUnsavedTake());
    }
    ::close(server);
    // Restores the variable exactly as it was before the test.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

// Creates a widget application, since the tests show and grab widgets, then runs every private
// slot.
QTEST_MAIN(TestMMControl)
#include "tst_mmcontrol.moc"
