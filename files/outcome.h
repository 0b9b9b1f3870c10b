// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fileerror.h"

#include <QString>

#include <utility>

namespace pruvel
{

// How anything that can fail says so: done, or not done and why, in Catalan, as the end of the
// message the user reads. The reason travels in the answer itself, never in errno or an
// out-parameter, so it is always the failing call's own and cannot be dropped unseen.
class [[nodiscard]] Outcome
{
  public:
    // Done.
    Outcome() = default;

    // Not done, for the given reason.
    static Outcome failure(QString reason) { return Outcome(std::move(reason)); }

    // Not done, for the reason the errno a failing call left stands for: made right at the
    // failure, before another call can change errno. A failure that left none (0, one Qt
    // found by itself) reads as an input or output error.
    static Outcome fromErrno(int errnoValue) { return failure(fileErrorReason(errnoValue)); }

    bool ok() const { return m_ok; }
    // Empty when done.
    const QString &reason() const { return m_reason; }

  private:
    explicit Outcome(QString reason) : m_ok(false), m_reason(std::move(reason)) {}

    bool m_ok = true;
    QString m_reason;
};

// A value, or why there is none.
template <class T> class [[nodiscard]] Result
{
  public:
    Result(T value) : m_value(std::move(value)) {}
    // Made from a failure only: a done Outcome carries no value to give.
    Result(Outcome failure) : m_outcome(std::move(failure)) { Q_ASSERT(!m_outcome.ok()); }

    bool ok() const { return m_outcome.ok(); }
    const QString &reason() const { return m_outcome.reason(); }
    // The value; a default one when not ok.
    const T &value() const { return m_value; }
    // Done or not, without the value: for passing a failure on.
    const Outcome &outcome() const { return m_outcome; }

  private:
    T m_value{};
    Outcome m_outcome;
};

} // namespace pruvel
