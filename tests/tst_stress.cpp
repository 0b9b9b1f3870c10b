// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of scripted events against the real window while its timer runs: listens, peeks
// with every button, typing, new exercises (some odd files among them), teacher mode, saves
// and the recording buttons. After each event the counters, the boxes and the files must
// still agree with each other. A fixed seed makes each run the same sequence of events.
#include "windowtest.h"

#include "codepage.h"
#include "exercisefile.h"
#include "grading.h"
#include "mmcontrol.h"
#include "sound.h"
#include "soundfile.h"
#include "soundname.h"
#include "teacher.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <random>

using namespace testing;
using pruvel::Form1;

namespace
{

constexpr int kEventsPerSeed = 3000;

// A clicked or pressed spot goes to whatever is on top there, as under a real pointer.
QPoint centreIn(QWidget *window, QWidget *control)
{
    return control->mapTo(window, control->rect().center());
}

} // namespace

class StressTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    std::mt19937 rng;
    QStringList messages;
    QString lastAnswer;    // to the window's last question
    QStringList exercises; // what the open dialog may be answered with
    QString dialogFile;    // the dialog's name: the last path confirmed to it
    int attemptAjudes = 0; // counters seen so far in this attempt
    int attemptEncerts = 0;
    qsizetype opensSeen = 0; // openings so far; each starts a new attempt
    bool justOpened = false; // by the reset event, so nothing has happened since
    QString context;
    // What the events really did, so that a run that only misses its targets is noticed.
    QMap<QString, int> did;

    int pick(int n) { return int(rng() % uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    const pruvel::ExerciseState &s() const { return w->state(); }
    bool teacher() const { return pruvel::isAccessCode(w->codi->text()); }

    QWidget *topAt(QWidget *control) const
    {
        QWidget *top = w->childAt(centreIn(w.get(), control));
        return top ? top : w.get();
    }
    QPoint spotIn(QWidget *top, QWidget *control) const
    {
        return top->mapFrom(w.get(), centreIn(w.get(), control));
    }
    // Clicks the control's centre; true when the control itself was on top there.
    bool clickAt(QWidget *control, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget *top = topAt(control);
        QTest::mouseClick(top, button, {}, spotIn(top, control));
        return top == control;
    }

    QWidget *keyTarget() const
    {
        QWidget *focus = w->focusWidget();
        return focus ? focus : w.get();
    }
    // Each key goes where the focus is at that moment, like a real keyboard's.
    void typeKeys(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80 && c.isPrint())
                QTest::keyClick(keyTarget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    void clearFocused()
    {
        QTest::keyClick(keyTarget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(keyTarget(), Qt::Key_Backspace);
    }
    // Only a sentence of printable Windows-1252 characters can be typed in full.
    static bool typeable(const QString &sentence)
    {
        if (sentence.isEmpty() || !pruvel::fitsWindows1252(sentence) ||
            sentence.size() > pruvel::kMaxLineBytes)
            return false;
        for (const QChar c : sentence)
            if (!c.isPrint())
                return false;
        return true;
    }

    void writeFixtures();
    void writeSounds();
    void checkConsistency();
    void checkOpened();

    void listenEvent();
    void peekEvent();
    void typeEvent();
    void tickEvent();
    void waitEvent();
    void resetEvent();
    void teacherEvent();
    void saveEvent();
    void recordingButtonEvent();
    void label4Event();
    void fullTextEvent();

  private slots:
    void init()
    {
        setUp();
        messages.clear();
        w->showMessage = [this](const QString &text) { messages << text; };
        // A recording not kept is thrown away, as a listen click always did; saving no
        // sentences over a file that holds some gets either answer.
        w->ask = [this](const QString &question, const QStringList &answers) {
            questions << question;
            lastAnswer = answers.contains(pruvel::discardTakeAnswer())
                             ? pruvel::discardTakeAnswer()
                             : answers.at(pick(int(answers.size())));
            return lastAnswer;
        };
        writeFixtures();
        dialogFile.clear();
        attemptAjudes = attemptEncerts = 0;
        opensSeen = 0;
        justOpened = false;
    }
    void cleanup() { tearDown(); }

    void randomSession_data();
    void randomSession();
};

void StressTest::writeFixtures()
{
    const QByteArray animals = exerciseBytes({"Els animals", "El gat dorm.", "La vaca menja herba.",
                                              "", QString::fromUtf8("Això és un gos."), "", "",
                                              QString::fromUtf8("L'ocell canta al matí"), "", "",
                                              QString::fromUtf8("Què fas, Pere?")});
    writeBytes(file("animals.pvl"), animals);
    writeBytes(file("ple.pvl"), exerciseBytes({"Ple", "u", "dos", "tres", "quatre", "cinc", "sis",
                                               "set", "vuit", "nou", "deu"}));
    writeBytes(file("curt.pvl"), "Curt\r\nsol\r\n");
    writeBytes(file("buit.pvl"), {});
    writeBytes(file("cr.pvl"), "Retorns\rpa\r\rvi\rllet\r");
    writeBytes(file("lf.pvl"), "Salts\nde\nlinia\n");
    QByteArray odd = " espais \r\n  \r\n";
    odd += " abans\r\ndespr\xe9s \r\n\x81\x8d\r\n\t\r\n";
    odd += QByteArray(300, 'z') + "\r\n\x80 \xb7 \xe7\r\n";
    writeBytes(file("estrany.pvl"), odd);
    exercises = QStringList{"animals.pvl", "ple.pvl",     "curt.pvl",  "buit.pvl",   "cr.pvl",
                            "lf.pvl",      "estrany.pvl", "falta.pvl", "desat0.pvl", "desat1.pvl"};
    writeSounds();
}

// Short recordings beside some exercises, so that listening loads real files.
void StressTest::writeSounds()
{
    pruvel::Sound sound;
    sound.rate = 8000;
    sound.samples.assign(400, 0.25f);
    for (const char *name : {"animals", "ple"}) {
        for (int n = 1; n <= pruvel::kSentences; n += 3) {
            const QString path = pruvel::sentenceSoundPath(file(QString(name) + ".pvl"), n);
            if (!QFile::exists(path)) {
                const pruvel::Outcome saved = pruvel::saveSound(path, sound);
                QVERIFY2(saved.ok(), qPrintable(saved.reason()));
            }
        }
    }
}

void StressTest::checkConsistency()
{
    const auto &st = s();
    // A new attempt starts at each opening, whether the reset button was clicked or, having
    // the focus, pressed with a key.
    const auto opens = std::count_if(chooser->requests.cbegin(), chooser->requests.cend(),
                                     [](const pruvel::FileDialog::Request &r) {
                                         return r.mode == pruvel::FileDialog::Mode::Open;
                                     });
    if (opens != opensSeen) {
        opensSeen = opens;
        attemptAjudes = attemptEncerts = 0;
    }
    QVERIFY2(st.encerts >= 0, qPrintable(context));
    QVERIFY2(st.frases >= 0 && st.frases <= pruvel::kSentences, qPrintable(context));
    QVERIFY2(st.nota >= 0 && st.nota <= 10, qPrintable(context));
    QVERIFY2(st.ajudes >= attemptAjudes, qPrintable(context));
    QVERIFY2(st.encerts >= attemptEncerts, qPrintable(context));
    attemptAjudes = st.ajudes;
    attemptEncerts = st.encerts;

    for (int n = 1; n <= pruvel::kSentences; ++n) {
        const QString &sentence = st.frase[size_t(n - 1)];
        QLineEdit *b = box(*w, n);
        // Locked exactly when holding the sentence: a box never holds it unlocked.
        if (!b->isEnabled())
            QVERIFY2(!sentence.isEmpty() && b->text() == sentence,
                     qPrintable(context + QString(": locked box %1").arg(n)));
        else if (!sentence.isEmpty())
            QVERIFY2(b->text() != sentence,
                     qPrintable(context + QString(": box %1 holds its sentence unlocked").arg(n)));
    }

    const QString label = w->Label2->text();
    bool known = label.isEmpty();
    for (int g = 0; g <= 10 && !known; ++g)
        known = label == pruvel::gradeText(g);
    QVERIFY2(known, qPrintable(context + ": grade line " + label));

    const int recordingShown = int(w->MMControl1->isVisible()) + int(w->Command3->isVisible()) +
                               int(w->Command4->isVisible());
    QVERIFY2(recordingShown == 0 || recordingShown == 3, qPrintable(context));

    if (justOpened)
        checkOpened();
}

// Right after an opening the window shows the file as it is on disk, no more, no less.
void StressTest::checkOpened()
{
    justOpened = false;
    const auto &st = s();
    QCOMPARE(st.fitxer, dialogFile);
    const pruvel::ExerciseRead read = pruvel::readExercise(st.fitxer);
    QCOMPARE(w->titol->text(), read.lines[0]);
    int present = 0;
    for (int n = 1; n <= pruvel::kSentences; ++n) {
        const QString &sentence = st.frase[size_t(n - 1)];
        QCOMPARE(sentence, read.lines[size_t(n)]);
        present += !sentence.isEmpty();
        QVERIFY2(box(*w, n)->isVisible() == !sentence.isEmpty(),
                 qPrintable(context + QString(": box %1").arg(n)));
        QVERIFY2(listen(*w, n)->isVisible() == !sentence.isEmpty(),
                 qPrintable(context + QString(": listen button %1").arg(n)));
        QVERIFY(box(*w, n)->isEnabled());
        QVERIFY(box(*w, n)->text().isEmpty());
    }
    QCOMPARE(st.frases, present);
    QCOMPARE(st.ajudes, 0);
    QCOMPARE(st.encerts, 0);
    QCOMPARE(st.nota, 0);
    QVERIFY(!w->Picture3->isVisible());
    QVERIFY(!w->MMControl1->isVisible());
}

void StressTest::listenEvent()
{
    QList<int> shown;
    for (int n = 1; n <= pruvel::kSentences; ++n)
        if (listen(*w, n)->isVisible())
            shown << n;
    if (shown.isEmpty())
        return;
    const int n = shown[pick(int(shown.size()))];
    const int before = s().ajudes;
    const QString sound = pruvel::sentenceSoundPath(s().fitxer, n);
    if (!clickAt(listen(*w, n)))
        return;
    ++did[sound.isEmpty() ? "listen, no exercise" : "listen"];
    QCOMPARE(s().ajudes, before + (sound.isEmpty() ? 0 : 1));
    if (!sound.isEmpty())
        QCOMPARE(s().fitxerwav, sound);
}

void StressTest::peekEvent()
{
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton,
                                              Qt::BackButton, Qt::ForwardButton};
    const Qt::MouseButton button = buttons[pick(5)];
    const int n = 1 + pick(10);
    QLineEdit *b = box(*w, n);
    if (!b->isVisible())
        return;
    QWidget *top = topAt(b);
    const QPoint spot = spotIn(top, b);
    // The teacher's typing is never replaced: a press recalls a sentence into an empty box.
    const bool peeks = top == b && b->isEnabled() &&
                       (!teacher() || (b->text().isEmpty() && !s().frase[size_t(n - 1)].isEmpty()));
    const int before = s().ajudes;
    const QString held = b->text();
    QTest::mousePress(top, button, {}, spot);
    ++did[peeks ? "peek" : top == b ? "press on a locked box" : "press on a covered box"];
    if (peeks) {
        QCOMPARE(b->text(), pruvel::peekText(s().frase[size_t(n - 1)]));
        QCOMPARE(s().ajudes, before + 1);
    }
    // Sometimes the pointer is held while the timer ticks.
    if (chance(10))
        QCoreApplication::processEvents();
    const bool teacherNow = teacher();
    QTest::mouseRelease(top, button, {}, spot);
    if (peeks) {
        QCOMPARE(s().ajudes, before + 1);
        QCOMPARE(b->text(), teacherNow ? pruvel::peekText(s().frase[size_t(n - 1)]) : QString());
    } else if (top == b) {
        QCOMPARE(b->text(), held);
        QCOMPARE(s().ajudes, before);
    }
}

void StressTest::typeEvent()
{
    static const QString noise = QString::fromUtf8("abc lmnoàéèíòóúïüç·'.,?!ABCÀÉ€łŁ\u2019");
    QList<int> open;
    for (int n = 1; n <= pruvel::kSentences; ++n)
        if (box(*w, n)->isVisible() && box(*w, n)->isEnabled())
            open << n;
    const int way = pick(4);
    if (open.isEmpty() || way == 3) {
        // Whatever has the focus: the title, the code box, a box, or nothing.
        for (int i = pick(6); i > 0; --i)
            typeKeys(QString(noise[pick(int(noise.size()))]));
        return;
    }
    const int n = open[pick(int(open.size()))];
    QLineEdit *b = box(*w, n);
    b->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(b));
    const QString sentence = s().frase[size_t(n - 1)];
    const int before = s().encerts;
    if (way == 0 && typeable(sentence)) {
        // The whole sentence into an emptied box: it locks on the last key and not before.
        clearFocused();
        typeKeys(sentence.left(sentence.size() - 1));
        QVERIFY2(b->isEnabled(), qPrintable(context));
        typeKeys(sentence.right(1));
        QVERIFY2(!b->isEnabled(), qPrintable(context + ": " + sentence));
        QCOMPARE(b->text(), sentence);
        QCOMPARE(s().encerts, before + 1);
        ++did["sentence typed in full"];
        // Keys after the lock go nowhere.
        typeKeys("xy");
        QCOMPARE(b->text(), sentence);
        return;
    }
    ++did["keys typed"];
    if (way == 1 && !sentence.isEmpty()) {
        typeKeys(sentence.left(pick(int(sentence.size()))));
        return;
    }
    for (int i = 1 + pick(8); i > 0; --i) {
        switch (pick(5)) {
        case 0:
            QTest::keyClick(keyTarget(), Qt::Key_Backspace);
            break;
        case 1:
            QTest::keyClick(keyTarget(), chance(50) ? Qt::Key_Home : Qt::Key_End);
            break;
        default:
            typeKeys(QString(noise[pick(int(noise.size()))]));
        }
    }
}

void StressTest::tickEvent()
{
    const auto st = s();
    w->Timer1_Timer();
    if (st.frases < 1) {
        QCOMPARE(s().nota, st.nota);
        return;
    }
    ++did["tick with an exercise"];
    QCOMPARE(s().nota, pruvel::grade(st.frases, st.ajudes, st.nota));
    QCOMPARE(w->Label2->text(), pruvel::gradeText(s().nota));
    if (st.encerts == st.frases)
        QCOMPARE(w->Label5->text(), pruvel::feedbackSentence(s().nota));
}

// Lets the real timer tick wherever the clock puts it between events, so the sequence of
// events is the seed's but the ticks among them vary a little from run to run.
void StressTest::waitEvent()
{
    QTest::qWait(1 + pick(60));
}

void StressTest::resetEvent()
{
    writeSounds();
    const int choice = pick(int(exercises.size()) + 1);
    if (choice < exercises.size())
        chooser->confirm(file(exercises[choice]));
    else
        chooser->cancel();
    const auto requests = chooser->requests.size();
    QVERIFY(clickAt(w->Command1));
    QCOMPARE(chooser->requests.size(), requests + 1);
    QCOMPARE(chooser->requests.back().mode, pruvel::FileDialog::Mode::Open);
    QVERIFY(chooser->answers.empty());
    if (choice < exercises.size())
        dialogFile = file(exercises[choice]);
    ++did[choice < exercises.size() ? "open " + exercises[choice] : QString("open, cancelled")];
    justOpened = true;
}

void StressTest::teacherEvent()
{
    w->codi->setFocus(Qt::TabFocusReason);
    switch (pick(3)) {
    case 0:
    case 1: {
        clearFocused();
        const QString code = QString::fromLatin1(pruvel::kAccessCode);
        typeKeys(code.left(code.size() - 1));
        QVERIFY(!teacher());
        typeKeys(code.right(1));
        QVERIFY(teacher());
        for (int n = 1; n <= pruvel::kSentences; ++n) {
            QVERIFY(box(*w, n)->isVisible());
            QVERIFY(box(*w, n)->isEnabled());
            QVERIFY(box(*w, n)->text().isEmpty());
            QVERIFY(listen(*w, n)->isVisible());
        }
        QVERIFY(w->MMControl1->isVisible());
        ++did["teacher mode entered"];
        break;
    }
    default:
        // Leaves teacher mode by a letter too many or one too few.
        QTest::keyClick(keyTarget(), chance(50) ? Qt::Key_Backspace : Qt::Key_S);
    }
}

void StressTest::saveEvent()
{
    const bool wasTeacher = teacher();
    const int choice = pick(4);
    const QString path = choice < 2    ? file(QString("desat%1.pvl").arg(choice))
                         : choice == 2 ? file("no/such/folder/x.pvl")
                                       : QString();
    if (wasTeacher) {
        if (path.isEmpty())
            chooser->cancel();
        else
            chooser->confirm(path);
    }
    pruvel::ExerciseLines lines;
    lines[0] = w->titol->text();
    for (int n = 1; n <= pruvel::kSentences; ++n)
        lines[size_t(n)] = box(*w, n)->text();
    const QString before = s().fitxer;
    const QByteArray onDisk = path.isEmpty() ? QByteArray() : readBytes(path);
    const auto messagesBefore = messages.size();
    // Saving over a file with any of its sentences empty asks first.
    bool asks = false;
    if (wasTeacher && choice < 2) {
        const pruvel::ExerciseLines held = pruvel::readExercise(path).lines;
        for (int n = 1; n <= pruvel::kSentences; ++n)
            asks = asks || (!held[size_t(n)].isEmpty() && lines[size_t(n)].isEmpty());
    }
    const auto questionsBefore = questions.size();
    QVERIFY(clickAt(w->Command2));
    QCOMPARE(questions.size() > questionsBefore, asks);
    // The dialog shows exactly in teacher mode, and takes the answer queued for it.
    QVERIFY(chooser->answers.empty());
    if (!wasTeacher) {
        QCOMPARE(s().fitxer, before);
        return;
    }
    ++did[choice < 2 ? "save" : choice == 2 ? "save failed" : "save cancelled"];
    QVERIFY(w->codi->text().isEmpty());
    // A line the file cannot store as it is (the title of an odd file) is never written.
    const bool storable = std::all_of(lines.begin(), lines.end(), pruvel::fitsExerciseLine);
    // A confirmed name stays the dialog's only when the file was saved.
    if (choice < 2 && storable && (!asks || lastAnswer == pruvel::saveAnywayAnswer()))
        dialogFile = path;
    if (asks && lastAnswer != pruvel::saveAnywayAnswer()) {
        ++did["save of emptied sentences cancelled"];
        QCOMPARE(s().fitxer, before);
        QCOMPARE(readBytes(path), onDisk);
        QCOMPARE(messages.size(), messagesBefore);
    } else if (choice < 2 && !storable) {
        ++did["save of an odd title refused"];
        QCOMPARE(s().fitxer, before);
        QCOMPARE(readBytes(path), onDisk);
        QCOMPARE(messages.size(), messagesBefore + 1);
    } else if (choice < 2) {
        QCOMPARE(s().fitxer, path);
        QCOMPARE(readBytes(path), pruvel::encodeExercise(lines));
        QCOMPARE(messages.size(), messagesBefore);
    } else {
        QCOMPARE(s().fitxer, before);
        QCOMPARE(messages.size(), messagesBefore + (choice == 2 ? 1 : 0));
    }
}

void StressTest::recordingButtonEvent()
{
    if (!w->MMControl1->isVisible())
        return;
    switch (pick(3)) {
    case 0: { // delete: only ever a sentence's sound file
        const QString chosen = s().fitxerwav;
        if (clickAt(w->Command3) && pruvel::isSentenceSoundPath(chosen)) {
            QVERIFY(!QFile::exists(chosen));
            ++did["recording deleted"];
        }
        break;
    }
    case 1:
        did["oK"] += clickAt(w->Command4);
        break;
    default: {
        QList<QAbstractButton *> transport;
        for (QAbstractButton *b : w->MMControl1->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled())
                transport << b;
        if (!transport.isEmpty())
            did["transport button"] += clickAt(transport[pick(int(transport.size()))]);
    }
    }
}

void StressTest::label4Event()
{
    if (clickAt(w->Label4)) {
        ++did["Label4"];
        QVERIFY(!w->MMControl1->isVisible());
        QVERIFY(!w->Command3->isVisible());
        QVERIFY(!w->Command4->isVisible());
    }
}

void StressTest::fullTextEvent()
{
    if (w->Command6->isVisible() && clickAt(w->Command6)) {
        ++did["full text"];
        QVERIFY(w->Label6->isVisible());
        QVERIFY(w->Label6->text().startsWith(" " + pruvel::readExercise(s().fitxer).lines[0]));
    } else if (w->Picture3->isVisible() && clickAt(w->Picture3)) {
        ++did["feedback closed"];
        QVERIFY(!w->Picture3->isVisible());
    }
}

void StressTest::randomSession_data()
{
    QTest::addColumn<uint>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 20240") << 20240u;
}

void StressTest::randomSession()
{
    QFETCH(uint, seed);
    rng.seed(seed);
    did.clear();
    connect(w->Timer1, &QTimer::timeout, this, [this] { ++did["real timer tick"]; });
    struct Event {
        const char *name;
        int weight;
        void (StressTest::*run)();
    };
    static const Event events[] = {
        {"listen", 14, &StressTest::listenEvent},
        {"peek", 16, &StressTest::peekEvent},
        {"type", 34, &StressTest::typeEvent},
        {"tick", 10, &StressTest::tickEvent},
        {"wait", 2, &StressTest::waitEvent},
        {"reset", 6, &StressTest::resetEvent},
        {"teacher", 5, &StressTest::teacherEvent},
        {"save", 5, &StressTest::saveEvent},
        {"recording button", 5, &StressTest::recordingButtonEvent},
        {"Label4", 2, &StressTest::label4Event},
        {"full text", 3, &StressTest::fullTextEvent},
    };
    int total = 0;
    for (const Event &e : events)
        total += e.weight;

    for (int i = 0; i < kEventsPerSeed; ++i) {
        int r = pick(total);
        const Event *e = events;
        while (r >= e->weight)
            r -= (e++)->weight;
        context = QString("seed %1, event %2 (%3)").arg(seed).arg(i).arg(e->name);
        (this->*e->run)();
        if (!QTest::currentTestFailed())
            checkConsistency();
        if (QTest::currentTestFailed()) {
            qWarning("stopped at %s", qPrintable(context));
            return;
        }
        // The real timer fires here whenever it is due.
        QCoreApplication::processEvents();
    }
    QVERIFY(w->Timer1->isActive());
    for (auto it = did.cbegin(); it != did.cend(); ++it)
        qInfo("%5d  %s", it.value(), qPrintable(it.key()));
}

QTEST_MAIN(StressTest)
#include "tst_stress.moc"
