#pragma once

#include <QString>

#include <optional>
#include <type_traits>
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

    // The next step of a chain: f(value) returns a Result of its own; an error skips f and is
    // passed on as it is.
    template <class F> auto andThen(F &&f) const &
    {
        using R = std::invoke_result_t<F, const T &>;
        return ok() ? std::forward<F>(f)(value()) : R(error());
    }
    template <class F> auto andThen(F &&f) &&
    {
        using R = std::invoke_result_t<F, T &&>;
        return ok() ? std::forward<F>(f)(std::get<0>(std::move(m_data))) : R(error());
    }

    // f(value) turns the value into another one; an error is passed on as it is.
    template <class F> auto transform(F &&f) const &
    {
        using U = std::invoke_result_t<F, const T &>;
        if constexpr (std::is_void_v<U>) {
            if (!ok())
                return Result<void>(error());
            std::forward<F>(f)(value());
            return Result<void>();
        } else {
            return ok() ? Result<U>(std::forward<F>(f)(value())) : Result<U>(error());
        }
    }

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

    // f() runs only after a success and gives the chain's Result.
    template <class F> auto andThen(F &&f) const
    {
        using R = std::invoke_result_t<F>;
        return ok() ? std::forward<F>(f)() : R(error());
    }

    // f() makes the value that follows a success.
    template <class F> auto transform(F &&f) const
    {
        using U = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<U>) {
            if (ok())
                std::forward<F>(f)();
            return *this;
        } else {
            return ok() ? Result<U>(std::forward<F>(f)()) : Result<U>(error());
        }
    }

private:
    std::optional<Error> m_error;
};

using VoidResult = Result<void>;

} // namespace zelu
