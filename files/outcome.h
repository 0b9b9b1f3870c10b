// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fileerror.h"

#include <QString>

#include <optional>
#include <type_traits>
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

// A value, or why there is none. The value may be one that cannot be copied (a
// std::unique_ptr): it is then moved out with std::move(result).value().
template <class T> class [[nodiscard]] Result
{
  public:
    // Anything that converts to the value without a cast: a std::unique_ptr to a derived class
    // for one to its base, say.
    template <class U = T, std::enable_if_t<std::is_convertible_v<U &&, T> &&
                                                !std::is_same_v<std::decay_t<U>, Outcome> &&
                                                !std::is_same_v<std::decay_t<U>, Result>,
                                            int> = 0>
    Result(U &&value) : m_value(std::in_place, std::forward<U>(value))
    {
    }
    // Made from a failure only: a done Outcome carries no value to give.
    Result(Outcome failure) : m_outcome(std::move(failure)) { Q_ASSERT(!m_outcome.ok()); }

    bool ok() const { return m_outcome.ok(); }
    const QString &reason() const { return m_outcome.reason(); }
    // The value; a default one when not ok (for a value that has a default).
    const T &value() const &
    {
        if constexpr (std::is_default_constructible_v<T>) {
            if (!m_value) {
                static const T none{};
                return none;
            }
        }
        Q_ASSERT(m_value);
        return *m_value;
    }
    // The value, moved out; as value() when not ok.
    T value() &&
    {
        if constexpr (std::is_default_constructible_v<T>) {
            if (!m_value)
                return T{};
        }
        Q_ASSERT(m_value);
        return std::move(*m_value);
    }
    // Done or not, without the value: for passing a failure on.
    const Outcome &outcome() const { return m_outcome; }

  private:
    // Empty when not ok: the value need not have a default.
    std::optional<T> m_value;
    Outcome m_outcome;
};

} // namespace pruvel
