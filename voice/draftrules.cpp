// SPDX-License-Identifier: GPL-3.0-or-later
#include "draftrules.h"

#include <algorithm>

namespace pruvel
{

DraftCommand draftCommand(const QString &program, const QString &wavPath)
{
    // Without a text file text2wave reads "-", its standard input. The output path is one of
    // our own, absolute, so it never looks like an option.
    return {program,
            {QStringLiteral("-eval"), QStringLiteral("(voice_%1)").arg(kVoiceName),
             QStringLiteral("-o"), wavPath}};
}

namespace
{

// What a character becomes in ISO-8859-15; empty for a blank.
QByteArray latin9(char16_t c)
{
    switch (c) {
    // ISO-8859-15 moved these to bytes that Latin-1 gives to rarer signs.
    case u'€':
        return "\xA4";
    case u'Š':
        return "\xA6";
    case u'š':
        return "\xA8";
    case u'Ž':
        return "\xB4";
    case u'ž':
        return "\xB8";
    case u'Œ':
        return "\xBC";
    case u'œ':
        return "\xBD";
    case u'Ÿ':
        return "\xBE";
    // ...and so these lost theirs. An acute accent on its own is typed for an apostrophe.
    case u'´':
    case u'‘':
    case u'’':
    case u'‚':
        return "'";
    case u'¼':
        return "1/4";
    case u'½':
        return "1/2";
    case u'¾':
        return "3/4";
    case u'“':
    case u'”':
    case u'„':
    case u'‹':
    case u'›':
        return "\"";
    case u'–':
    case u'—':
        return "-";
    case u'…':
        return "...";
    case u'‰':
        return "%";
    case u'¤':
    case u'¦':
    case u'¨':
    case u'¸':
    case u'\u00A0':
        return {};
    default:
        break;
    }
    // Every other Latin-1 letter and sign keeps its byte; controls and anything the file could
    // not hold anyway are blanks.
    if (c > 0x20 && c < 0x7F)
        return QByteArray(1, char(c));
    if (c >= 0xA1 && c <= 0xFF)
        return QByteArray(1, char(c));
    return {};
}

} // namespace

QByteArray festivalText(const QString &sentence)
{
    QByteArray out;
    out.reserve(sentence.size());
    bool blank = false;
    for (QChar ch : sentence) {
        const QByteArray b = latin9(ch.unicode());
        if (b.isEmpty()) {
            blank = true;
            continue;
        }
        // Runs of blanks become one space; none at either end.
        if (blank && !out.isEmpty())
            out += ' ';
        blank = false;
        out += b;
    }
    return out;
}

bool hasWords(const QString &sentence)
{
    const QByteArray text = festivalText(sentence);
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
               u >= 0xC0 || u == 0xA6 || u == 0xA8 || u == 0xB4 || u == 0xB8 ||
               (u >= 0xBC && u <= 0xBE);
    });
}

int draftTimeLimitMs(qsizetype characters)
{
    // Festival starts in about a second and speaks a sentence in about as long again; a slow
    // school computer gets ample room, a long text more, and no text holds the voice for ever.
    constexpr qint64 kBase = 30'000;
    constexpr qint64 kPerCharacter = 100;
    constexpr qint64 kMost = 300'000;
    return int(std::min(kMost, kBase + kPerCharacter * std::max<qint64>(0, characters)));
}

bool voiceMissing(const QByteArray &errorOutput)
{
    return errorOutput.contains("unbound variable") &&
           errorOutput.contains(QByteArray("voice_") + kVoiceName);
}

QString draftErrorMessage(DraftError error, int sentence, int seconds, const QString &detail)
{
    switch (error) {
    case DraftError::NoFestival:
        return QStringLiteral("La veu sintètica necessita el Festival: cal instal·lar el paquet "
                              "%1 i el paquet %2.")
            .arg(QLatin1String(kFestivalPackage), QLatin1String(kVoicePackage));
    case DraftError::NoVoice:
        return QStringLiteral("Falta la veu catalana del Festival: cal instal·lar el paquet %1.")
            .arg(QLatin1String(kVoicePackage));
    case DraftError::TimedOut:
        return QStringLiteral("La veu sintètica no ha acabat la frase %1 en %2 s i s'ha aturat.")
            .arg(sentence)
            .arg(seconds);
    case DraftError::Failed:
        return detail.isEmpty()
                   ? QStringLiteral("La veu sintètica no ha pogut dir la frase %1.").arg(sentence)
                   : QStringLiteral("La veu sintètica no ha pogut dir la frase %1 (%2).")
                         .arg(sentence)
                         .arg(detail);
    case DraftError::NoSound:
        return QStringLiteral("La veu sintètica no ha fet cap so per a la frase %1.").arg(sentence);
    case DraftError::NoText:
        return QStringLiteral("La frase %1 no té text per dir.").arg(sentence);
    }
    return {};
}

QList<int> sentencesToDraft(const QStringList &sentences, const QList<bool> &recorded)
{
    QList<int> out;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        if (hasWords(sentences[i]) && !(i < recorded.size() && recorded[i]))
            out << int(i + 1);
    }
    return out;
}

QString draftsKeptStatus(const QList<int> &sentences)
{
    if (sentences.isEmpty())
        return QStringLiteral("Totes les frases amb text ja tenen enregistrament.");
    if (sentences.size() == 1)
        return QStringLiteral("Veu sintètica desada per a la frase %1.").arg(sentences.first());
    QStringList numbers;
    for (int n : sentences)
        numbers << QString::number(n);
    const QString last = numbers.takeLast();
    return QStringLiteral("Veu sintètica desada per a les frases %1 i %2.")
        .arg(numbers.join(QStringLiteral(", ")), last);
}

QString draftingAllStatus(int sentence, int done, int total)
{
    return QStringLiteral("Veu sintètica: frase %1 (%2 de %3)…")
        .arg(sentence)
        .arg(done + 1)
        .arg(total);
}

} // namespace pruvel
