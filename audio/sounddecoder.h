// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "soundfile.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include <sys/types.h>

namespace pruvel
{

// Opens and reads sound files in a process of the program's own, pruvel-decoder, so that a
// file that sends libsndfile round in circles costs a killed process, never the window. The
// process is started once (after the window's first paint) and kept; a request it does not
// answer within the time bound kills it, and the next request starts a new one. A file opened
// while the process died or was killed is refused; one being played ends there.
//
// The window's thread only copies: each read asks for the next block ahead, which the process
// decodes while the window does other things.
class SoundDecoder
{
  public:
    // program empty: pruvel-decoder beside the running program, else in the installed
    // helpers' folder, else in the build tree.
    explicit SoundDecoder(const QString &program = {}, const QStringList &arguments = {});
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    // The program's one.
    static SoundDecoder &shared();

    // Starts the process if it is not running; does not wait for it. False when it cannot be
    // started.
    bool start();
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Reads the file's header in the process, as SoundReader::open does. Fails also when the
    // process does not answer within timeoutMs(), dies, or cannot be started.
    OpenedSound<SoundSource> open(const QString &path);

    // open() in two steps, for a caller that must not wait long: asks the process to open the
    // file (an open asked earlier and not answered yet is abandoned), then openAnswer() gives
    // what open() would once the answer has come. It waits at most waitMs for it and is empty
    // while it has not come; timeoutMs() counts from the request, and past it the process is
    // killed and the open fails.
    Outcome requestOpen(const QString &path);
    std::optional<OpenedSound<SoundSource>> openAnswer(int waitMs);
    // The open asked last is not wanted any more: its answer is dropped when it comes.
    void abandonOpen();

    // How long a request may go without a byte of answer before the process is killed.
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static QString findProgram();

  private:
    friend class DecodedSound;
    struct Pending {
        int op;
        class DecodedSound *sound; // read answers go to it; null when it is gone
        bool wanted = true;        // an open whose answer is still waited for
    };
    bool send(int op, qint64 id, qint64 from, qint64 count, qint64 next = 0,
              const QByteArray &payload = {});
    // Reads the next answer and hands it to the request it answers. False when the process
    // died or was killed for taking too long.
    bool receive();
    bool answerWaiting(int waitMs = 0) const;
    OpenedSound<SoundSource> takeHeader();
    bool readFully(void *to, size_t bytes);
    void kill();
    void restart();
    void forget(DecodedSound *sound);

    QString m_program;
    QStringList m_arguments;
    int m_timeoutMs = 2000;
    pid_t m_pid = -1;
    int m_requests = -1; // a socket: a write to a dead process fails instead of raising SIGPIPE
    int m_replies = -1;  // a pipe, as large as the system lets it be
    quint64 m_generation = 0;
    std::deque<Pending> m_pending;
    std::vector<char> m_discard; // answers for sounds that are gone
    std::vector<pid_t> m_unreaped;
    // The last open's answer, until open() takes it.
    struct Header {
        int status = 0;
        int rate = 0;
        int channels = 0;
        int fileChannels = 0;
        qint64 frames = 0;
        qint64 id = 0;
        QString reason;
    } m_header;
    bool m_headerReady = false;
    QElapsedTimer m_openAsked;
};

// How the device opens a sound: in the shared decoder process, or in this process where that
// cannot be started.
OpenedSound<SoundSource> openSound(const QString &path);

namespace decoderwire
{
// The protocol between SoundDecoder and pruvel-decoder: a request head and its payload on the
// process's standard input, an answer head and its payload on its standard output, in order.
enum Op : qint32 { Open = 1, Read = 2, Close = 3 };
// What an Open came to: a failure's reason is the payload.
enum OpenStatus : qint32 { Opened = 0, NoFile = 1, NotOpened = 2 };
struct Request {
    qint32 op;
    qint32 bytes; // payload: the path of an Open, in the file system's encoding
    qint64 id;
    qint64 from;
    qint64 count;
    qint64 next; // a Read's: how long the block after it will be, decoded before it is asked
};
struct Reply {
    qint32 status; // an Open's OpenStatus
    qint32 rate;
    qint32 channels;
    qint32 bytes; // payload: an Open's reason in UTF-8, a Read's frames as floats
    qint64 frames;
    qint64 id;
    qint32 fileChannels;
    qint32 unused;
};
// A Read asks for at most this many samples; bounds memory on both sides.
inline constexpr qint64 kMaxReadSamples = 1 << 18;
inline constexpr qint32 kMaxPathBytes = 1 << 16;
} // namespace decoderwire

} // namespace pruvel
