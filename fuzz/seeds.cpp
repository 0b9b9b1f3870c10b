// SPDX-License-Identifier: GPL-3.0-or-later
#include "seeds.h"

#include "exercisefile.h"
#include "package.h"
#include "soundname.h"
#include "statement.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <sndfile.h>
#include <zip.h>

#include <cmath>
#include <vector>

namespace pruvel::fuzz
{

namespace
{

// True only when the file opens and every byte goes out; callers add the bool, so each success
// counts as one.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The end of line follows every text, the last one too: {"a", "b"} with "\r\n" gives "a\r\nb\r\n",
// and an empty list gives no bytes.
QByteArray lines(const QList<QByteArray> &texts, const QByteArray &eol)
{
    QByteArray bytes;
    for (const QByteArray &t : texts)
        bytes += t + eol;
    return bytes;
}

// Writes interleaved float frames through libsndfile in the given container and encoding. A sample
// is 0.5·sin(0.3·i + c), plus 0.6 at frame 3, so channel 1 there comes to about 0.47 + 0.6 = 1.07,
// past full scale, in the stereo and three-channel seeds.
bool writeSound(const QString &path, int format, int rate, int channels, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] =
                0.5f * float(std::sin(0.3 * double(i) + c)) + (i == 3 ? 0.6f : 0.0f);
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    // The file is closed even when the write fell short, and success needs both the full write and
    // the close.
    return sf_close(f) == 0 && ok;
}

} // namespace

// Builds one well-formed exercise, encodes it with CRLF endings, and derives the other seeds from
// those bytes: other line endings, no final ending, lines past the eleventh, a title alone,
// nothing, blank lines, raw bytes, and a line past the limit. Returns how many files were written.
int writeExerciseSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    ExerciseLines full;
    full[0] = QStringLiteral("Els animals");
    const char *sentences[] = {"El gat dorm.",
                               "La vaca menja herba.",
                               "",
                               "Això és un gos.",
                               "",
                               "",
                               "L'ocell canta",
                               "",
                               "",
                               "Què fas, Pere?"};
    // Index 0 holds the title; sentence n reads sentences[n - 1], so the array needs at least
    // kSentences entries.
    for (int n = 1; n <= kSentences; ++n)
        full[size_t(n)] = QString::fromUtf8(sentences[n - 1]);
    const QByteArray crlf = encodeExercise(full);

    QByteArray binary;
    // (i·37 + 11) mod 256 starts 11, 48, 85…; with 37 odd, each run of 256 bytes takes every byte
    // value once.
    for (int i = 0; i < 600; ++i)
        binary.append(char((i * 37 + 11) % 256));
    // The first line is 100 bytes past kMaxLineBytes, and a short second line follows it.
    QByteArray longLine(kMaxLineBytes + 100, 'x');
    longLine += "\r\nsegona\r\n";

    const QList<std::pair<QString, QByteArray>> seeds{
        {"crlf.pvl", crlf},
        {"cr.pvl", QByteArray(crlf).replace("\r\n", "\r")},
        {"lf.pvl", QByteArray(crlf).replace("\r\n", "\n")},
        {"unterminated.pvl", crlf.left(crlf.size() - 2)},
        {"twelve.pvl", crlf + "dotze\r\ntretze\r\n"},
        {"title.pvl", "Nom\r\n"},
        {"empty.pvl", {}},
        {"blank.pvl", lines(QList<QByteArray>(11), "\r\n")},
        {"undefined-bytes.pvl",
         lines({"\x81\x8d\x8f\x90\x9d", "\x80\x9f\xff\xe0", "\t\x01"}, "\r\n")},
        {"binary.pvl", binary},
        {"long-line.pvl", longLine},
    };
    int written = 0;
    for (const auto &[name, bytes] : seeds)
        written += writeFile(QDir(dir).filePath(name), bytes);
    return written;
}

// One seed per container and encoding pair. Every file is named .wav whatever its container, as
// the sound target always reads its input under that name. Returns how many files were written,
// the two damaged ones included.
int writeSoundSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    struct Seed {
        const char *name;
        int format;
        int rate;
        int channels;
        sf_count_t frames;
    };
    const Seed seeds[] = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 40},
        {"pcm16-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 40},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1, 40},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 40},
        {"double-3ch.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 8000, 3, 20},
        {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 40},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 40},
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 11025, 1, 40},
        {"msadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 11025, 2, 40},
        {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 320},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 16000, 1, 40},
        {"w64.wav", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 16000, 1, 40},
        {"aiff.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 1, 40},
        {"au.wav", SF_FORMAT_AU | SF_FORMAT_FLOAT, 16000, 1, 40},
        {"caf.wav", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 16000, 2, 40},
        {"flac.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 40},
    };
    int written = 0;
    for (const Seed &s : seeds)
        written += writeSound(QDir(dir).filePath(s.name), s.format, s.rate, s.channels, s.frames);

    // Two damaged ones: a WAV cut in the middle of its data, and one whose header claims far
    // more data than there is.
    QFile whole(QDir(dir).filePath("pcm24.wav"));
    // Both damaged seeds come from pcm24.wav, so neither is made when that one could not be
    // written or read.
    if (whole.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = whole.readAll();
        written += writeFile(QDir(dir).filePath("cut.wav"), bytes.left(bytes.size() - 30));
        QByteArray claims = bytes;
        // In WAV the four bytes after the "data" tag hold the chunk's size, little-endian, so this
        // size reads as 0x7f000000, about two gigabytes. The bounds check makes sure those four
        // bytes exist.
        const int data = claims.indexOf("data");
        if (data >= 0 && data + 8 <= claims.size()) {
            claims.replace(data + 4, 4, QByteArray("\x00\x00\x00\x7f", 4));
            written += writeFile(QDir(dir).filePath("claims-more.wav"), claims);
        }
    }
    return written;
}

// Writes an exercise and three stand-alone recordings into loose/, packs them with writePackage,
// and then removes them. It builds a second package directly with libzip and derives broken ones
// from the first package's bytes. Returns 0 when the exercise cannot be written.
int writePackageSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    // A package as the teacher's save writes it: an exercise and three recordings, sentence 8
    // among them.
    const QString loose = QDir(dir).filePath(QStringLiteral("loose/ex.pvl"));
    QDir().mkpath(QFileInfo(loose).path());
    ExerciseLines lines;
    lines[0] = QStringLiteral("Paquet");
    lines[1] = QStringLiteral("u");
    lines[8] = QStringLiteral("vuit");
    if (!writeExercise(loose, lines).ok())
        return 0;
    for (int n : {1, 2, 8}) {
        // The recordings are only "RIFF" and 40 + n copies of one letter, for example 48 bytes for
        // sentence 8, so each file differs in both length and content.
        QByteArray bytes("RIFF");
        bytes += QByteArray(40 + n, char('a' + n));
        writeFile(sentenceSoundPath(loose, n), bytes);
    }
    int written = 0;
    const QString stored = QDir(dir).filePath(QStringLiteral("stored.pvz"));
    written += writePackage(stored, loose).ok() ? 1 : 0;
    // The loose files are removed so that the corpus folder holds only packages.
    QDir(QFileInfo(loose).path()).removeRecursively();

    // The same entries deflated, with a folder entry beside them.
    QFile f(stored);
    // When stored.pvz was not written, its bytes stay empty, and so do the broken seeds made from
    // them.
    const QByteArray storedBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    int error = 0;
    const QString deflatedPath = QDir(dir).filePath(QStringLiteral("deflated.pvz"));
    if (zip_t *zip = zip_open(QFile::encodeName(deflatedPath).constData(),
                              ZIP_CREATE | ZIP_TRUNCATE, &error)) {
        const QByteArray exercise = encodeExercise(lines);
        // With freep 0 libzip does not own the buffer, which stays alive here until zip_close; a
        // source is freed by hand only when adding it failed.
        zip_source_t *source = zip_source_buffer(zip, exercise.constData(), exercise.size(), 0);
        if (zip_file_add(zip, "ex.pvl", source, 0) < 0)
            zip_source_free(source);
        zip_dir_add(zip, "extra", 0);
        const QByteArray sound(300, 'x');
        source = zip_source_buffer(zip, sound.constData(), sound.size(), 0);
        if (zip_file_add(zip, "ex81.wav", source, 0) < 0)
            zip_source_free(source);
        written += zip_close(zip) == 0;
    }

    // Bad ones from the good: a name that leaves the folder, no exercise, cut short, empty.
    const QList<std::pair<QString, QByteArray>> bad{
        {"absolute.pvz", QByteArray(storedBytes).replace("ex1.wav", "/x1.wav")},
        {"no-exercise.pvz", QByteArray(storedBytes).replace("ex.pvl", "ex.pvx")},
        {"cut.pvz", storedBytes.left(storedBytes.size() / 2)},
        {"empty.pvz", {}},
    };
    for (const auto &[name, bytes] : bad)
        written += writeFile(QDir(dir).filePath(name), bytes);
    return written;
}

// Fills one attempt with a title, three sentences, a pupil, times, a grade and per-sentence
// counts. It turns this into JSON twice: indented as completed, and compact as not completed with
// sentence 4 unlocked. The broken seeds are made from those two.
int writeResultsSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    Attempt a;
    a.lines[0] = QStringLiteral("Els animals");
    a.lines[1] = QStringLiteral("El gat dorm.");
    a.lines[2] = QString::fromUtf8("La vaca menja herba.");
    a.lines[4] = QString::fromUtf8("Això és un gos.");
    a.pupil = QString::fromUtf8("Núria");
    a.machine = QStringLiteral("aula-3");
    a.login = QStringLiteral("alumne");
    a.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // The attempt ends 65.5 seconds after it starts.
    a.end = a.start.addMSecs(65500);
    a.grade = 7;
    a.completed = true;
    a.sentences[0] = {2, 1, 0, 3, true, 12.5, {"gatt", "dormm"}};
    a.sentences[1] = {1, 0, 1, 0, true, 30, {}};
    a.sentences[3] = {0, 0, 0, 1, true, 41.25, {QString::fromUtf8("aixo")}};
    const QByteArray completed = statement(a, QStringLiteral("seed-1")).toJson();
    a.completed = false;
    a.sentences[3].locked = false;
    // The compact form has no space after a colon, so the "\"raw\":7" replacement below can find
    // its match only in these bytes.
    const QByteArray left = statement(a, QStringLiteral("seed-2")).toJson(QJsonDocument::Compact);

    const QList<std::pair<QString, QByteArray>> seeds{
        {"completed.json", completed},
        {"terminated.json", left},
        {"truncated.json", completed.left(completed.size() / 2)},
        {"wrong-types.json", QByteArray(left).replace("\"raw\":7", "\"raw\":\"7\"")},
        {"nested.json", QByteArray(200, '[') + QByteArray(200, ']')},
        {"empty.json", {}},
    };
    int written = 0;
    for (const auto &[name, bytes] : seeds)
        written += writeFile(QDir(dir).filePath(name), bytes);
    return written;
}

} // namespace pruvel::fuzz
