// A value, or the reason it could not be had. Results that can fail are returned as
// ErrorOr<T> (ErrorOr<void> when there is no value), which a caller cannot drop unread, and
// TRY passes a failure on to the caller's caller.
#pragma once

#include <string>
#include <utility>
#include <variant>

// Why something failed, as one line the user can be shown ("No space left on device").
class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string &message() const { return message_; }

private:
    std::string message_;
};

template <typename T>
class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool is_error() const { return state_.index() == 1; }
    const Error &error() const { return std::get<1>(state_); }
    T &value() { return std::get<0>(state_); }
    const T &value() const { return std::get<0>(state_); }
    T release_value() { return std::move(std::get<0>(state_)); }
    Error release_error() { return std::move(std::get<1>(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)), failed_(true) {}

    bool is_error() const { return failed_; }
    const Error &error() const { return error_; }
    void release_value() {}
    Error release_error() { return std::move(error_); }

private:
    Error error_{std::string()};
    bool failed_ = false;
};

// Evaluates an ErrorOr expression; on failure returns its error from the enclosing function,
// otherwise gives its value. __extension__ keeps the statement expression quiet under
// -Wpedantic.
#define TRY(expression)                                     \
    __extension__({                                         \
        auto egg_try_result_ = (expression);                \
        if (egg_try_result_.is_error())                     \
            return egg_try_result_.release_error();         \
        egg_try_result_.release_value();                    \
    })
