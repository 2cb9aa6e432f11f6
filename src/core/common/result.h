#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace zelu {

// What went wrong, for a caller that can do something about it and for the log.
struct Error {
    QString code;    // a short machine-readable kind ("store", "json", "http.404", ...)
    QString message; // a readable sentence, never holding a credential

    QString toString() const { return code.isEmpty() ? message : code + QStringLiteral(": ") + message; }
};

inline Error makeError(const QString &code, const QString &message) { return Error{code, message}; }

// The value of a call that can fail for reasons outside the program.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(const T &value) : m_data(std::in_place_index<0>, value) {}
    Result(T &&value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(const Error &error) : m_data(std::in_place_index<1>, error) {}
    Result(Error &&error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(m_data); }
    const T &value() const & { return std::get<0>(m_data); }
    // By value, so `for (auto &x : call().value())` does not outlive a temporary Result.
    T value() && { return std::get<0>(std::move(m_data)); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_data) : std::move(fallback); }

    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const Error &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, Error> m_data;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(const Error &error) : m_error(error) {}
    Result(Error &&error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

using VoidResult = Result<void>;

} // namespace zelu
