#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace CoinShell::Platform {

// Why a call that may fail in normal operation failed: the code to decide on (a system error code,
// or one of a backend's own categories) and the text to show, which names the cause in the words of
// whoever found it. The caller adds what it was doing.
struct Error {
    std::error_code code;
    std::string text;

    // The error of a code, described by the code's own message.
    static Error From(std::error_code code) { return {code, code.message()}; }
    static Error From(std::errc code) { return From(std::make_error_code(code)); }
};

// A value or the error that kept it from being made. The names say which is meant, so that a test
// of the result cannot be read the wrong way round: there is no conversion to bool. Taking the value
// of an error is a fault of the caller and throws std::logic_error.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return state_.index() == 0; }
    bool IsError() const { return state_.index() == 1; }

    const T& Value() const& { return std::get<0>(Checked()); }
    T& Value() & { return std::get<0>(Checked()); }
    T&& Value() && { return std::get<0>(std::move(Checked())); }
    // The value, or fallback for an error.
    T ValueOr(T fallback) const& { return Ok() ? std::get<0>(state_) : std::move(fallback); }

    // The error; only for a result that holds one.
    const Error& GetError() const {
        if (Ok()) {
            throw std::logic_error("the result holds a value, not an error");
        }
        return std::get<1>(state_);
    }

private:
    const std::variant<T, Error>& Checked() const {
        if (IsError()) {
            throw std::logic_error("the result holds an error: " + std::get<1>(state_).text);
        }
        return state_;
    }
    std::variant<T, Error>& Checked() {
        std::as_const(*this).Checked();
        return state_;
    }

    std::variant<T, Error> state_;
};

// The outcome of a call that makes nothing: done, or the error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool Ok() const { return !failed_; }
    bool IsError() const { return failed_; }

    const Error& GetError() const {
        if (!failed_) {
            throw std::logic_error("the result holds no error");
        }
        return error_;
    }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace CoinShell::Platform
