// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher.h"

#include <QTest>

using namespace pruvel;

// Checks the teacher helpers' texts and the access-code test, without opening a window.
class TestTeacher : public QObject
{
    Q_OBJECT

  private slots:
    void isAccessCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Only the exact lower-case code passes. Case, blanks, a line break, a different length,
        // an accent, an empty string and a null string each fail.
        QTest::newRow("tutor") << "tutor" << true;
        QTest::newRow("capital") << "Tutor" << false;
        QTest::newRow("upper case") << "TUTOR" << false;
        QTest::newRow("leading blank") << " tutor" << false;
        QTest::newRow("trailing blank") << "tutor " << false;
        QTest::newRow("trailing newline") << "tutor\n" << false;
        QTest::newRow("short") << "tuto" << false;
        QTest::newRow("long") << "tutors" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("accented") << QString::fromUtf8("tutór") << false;
    }
    void isAccessCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(pruvel::isAccessCode(text), accepted);
    }

    void failureMessagesNameFileAndReason_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("exercise") << 0;
        QTest::newRow("recording") << 1;
    }
    void failureMessagesNameFileAndReason()
    {
        QFETCH(int, which);
        // Both builders take (path, reason), so one pointer serves either row.
        const auto message = which == 0 ? &saveFailedMessage : &recordingNotSavedMessage;
        const QString path = QString::fromUtf8("/home/mestra/lliçó.pvl");
        const QString withReason = message(path, QStringLiteral("Disc ple"));
        QVERIFY(withReason.contains(path));
        QVERIFY(withReason.contains(QStringLiteral("Disc ple")));
        const QString withoutReason = message(path, QString());
        QVERIFY(withoutReason.contains(path));
        // With no reason there is no bracketed part at all.
        QVERIFY(!withoutReason.contains(QLatin1Char('(')));
        // The reason is only appended: the message without one is a prefix of the message with
        // one.
        QVERIFY(withReason.startsWith(withoutReason));
    }

    void emptiedSentencesQuestion_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("question");
        // Numbers are joined with commas and a final " i ". A single number switches to the
        // singular wording.
        QTest::newRow("three") << QList<int>{1, 2, 3}
                               << "Les frases 1, 2 i 3 quedaran buides. Les deso igualment?";
        QTest::newRow("two") << QList<int>{4, 10}
                             << "Les frases 4 i 10 quedaran buides. Les deso igualment?";
        QTest::newRow("four") << QList<int>{2, 5, 7, 9}
                              << "Les frases 2, 5, 7 i 9 quedaran buides. Les deso igualment?";
        QTest::newRow("one") << QList<int>{8}
                             << QString::fromUtf8("La frase 8 quedarà buida. La deso igualment?");
    }
    void emptiedSentencesQuestion()
    {
        QFETCH(QList<int>, numbers);
        QTEST(pruvel::emptiedSentencesQuestion(numbers), "question");
    }

    // The teacher knows the sentence by its number, not by its sound file's path.
    void questionsNameTheSentence_data()
    {
        QTest::addColumn<int>("sentence");
        QTest::addColumn<QString>("question");
        QTest::newRow("2") << 2
                           << "L'enregistrament de la frase 2 encara no s'ha desat.\n\n"
                              "Vols desar-lo abans de continuar?";
        QTest::newRow("10") << 10
                            << "L'enregistrament de la frase 10 encara no s'ha desat.\n\n"
                               "Vols desar-lo abans de continuar?";
    }
    void questionsNameTheSentence()
    {
        QFETCH(int, sentence);
        QTEST(pruvel::unkeptTakeQuestion(sentence), "question");
    }

    void failureMessagesDiffer()
    {
        // Same path and no reason, yet the exercise failure and the recording failure must still
        // read differently.
        QVERIFY(saveFailedMessage("/a.pvl", {}) != recordingNotSavedMessage("/a.pvl", {}));
    }
};

// Needs no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestTeacher)
#include "tst_teacher.moc"
