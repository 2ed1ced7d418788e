#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

/// A value or a ready user message, spelled like std::expected so it can be swapped for it later.
template <class T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    static Result failure(QString message) { return Result(Error{std::move(message)}); }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const QString &error() const { return std::get<1>(m_state).message; }

private:
    struct Error { QString message; };
    explicit Result(Error e) : m_state(std::move(e)) {}
    std::variant<T, Error> m_state;
};

/// Success or a ready user message.
class Status {
public:
    Status() = default;
    static Status failure(QString message) { Status s; s.m_error = std::move(message); return s; }
    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_error.value_or(QString()); }

private:
    std::optional<QString> m_error;
};
