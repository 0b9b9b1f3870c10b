// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the tests that drive the real window.

#include "form1.h"
#include "widgets.h"

#include "scratchmount.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <optional>

namespace testing
{

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// An exercise file's bytes: the title and the sentences, Windows-1252, CR LF after each.
inline QByteArray exerciseBytes(const QStringList &lines, const char *eol = "\r\n")
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + eol;
    return bytes;
}

// Answers the window's file dialog from a queue: a path confirms, nothing cancels.
class ScriptedChooser
{
  public:
    explicit ScriptedChooser(pruvel::Form1 &w)
    {
        w.CMDialog1.setChooser([this](const pruvel::FileDialog::Request &request) {
            requests.push_back(request);
            std::optional<QString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
    }
    void confirm(const QString &path) { answers.emplace_back(path); }
    void cancel() { answers.emplace_back(std::nullopt); }

    std::deque<std::optional<QString>> answers;
    std::vector<pruvel::FileDialog::Request> requests;
};

inline QLineEdit *box(pruvel::Form1 &w, int n)
{
    return w.Text[n - 1];
}

inline QPushButton *listen(pruvel::Form1 &w, int n)
{
    return w.wavButtons[n - 1];
}

// Types text key by key into a widget; characters beyond ASCII go as raw key events, which
// QTest::keyClicks cannot send.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A fresh window for each test, with a scripted file dialog and a folder of its own.
struct WindowFixture {
    std::unique_ptr<pruvel::Form1> w;
    std::unique_ptr<ScriptedChooser> chooser;
    std::unique_ptr<QTemporaryDir> dir;
    // The questions the window asked, and the answers to give in turn; with none queued a
    // question is backed out of, as Esc would.
    QStringList questions;
    std::deque<QString> replies;

    void setUp(std::unique_ptr<pruvel::SoundOut> out = nullptr,
               std::unique_ptr<pruvel::SoundIn> in = nullptr)
    {
        dir = std::make_unique<QTemporaryDir>();
        // Saving over an exercise moves the earlier one to the desktop's trash: the test's
        // own, on the same disk as its files.
        qputenv("HOME", QFile::encodeName(dir->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->filePath("share")));
        QDir(dir->path()).mkdir("share");
        w = std::make_unique<pruvel::Form1>(std::move(out), std::move(in));
        chooser = std::make_unique<ScriptedChooser>(*w);
        questions.clear();
        replies.clear();
        w->ask = [this](const QString &question, const QStringList &answers) {
            questions << question;
            if (replies.empty())
                return answers.last();
            const QString reply = replies.front();
            replies.pop_front();
            return reply;
        };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void tearDown()
    {
        chooser.reset();
        w.reset();
    }

    QString file(const QString &name) const { return dir->filePath(name); }

    // Writes an exercise and opens it with the reset button.
    void open(const QStringList &lines, const QString &name = "ex.pvl")
    {
        writeBytes(file(name), exerciseBytes(lines));
        openPath(file(name));
    }
    void openPath(const QString &path)
    {
        chooser->confirm(path);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    }
};

// Lets the 200 ms timer tick at least once.
inline void tick()
{
    QTest::qWait(260);
}

} // namespace testing
