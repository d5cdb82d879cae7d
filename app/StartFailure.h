#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace CoinShell::App {

// Why the program stops before its window opens: the line for standard error and the exit status
// (2 for what the command line or the configuration asks wrongly, 1 for what the machine refuses).
struct StartFailure {
    // Out of line, so that a message given as a literal stays one text in the program's data rather
    // than being written piece by piece by the caller's code.
    StartFailure(std::string_view text, int code);

    std::string message;
    int status;
};

// What a step of the start gives, or why the program stops there.
template <typename T>
class [[nodiscard]] StartResult {
public:
    // Implicit, so that a step returns its value or its failure as it is.
    // NOLINTNEXTLINE(google-explicit-constructor)
    StartResult(T value) : outcome_(std::move(value)) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    StartResult(StartFailure failure) : outcome_(std::move(failure)) {}

    explicit operator bool() const { return std::holds_alternative<T>(outcome_); }
    T& operator*() { return std::get<T>(outcome_); }
    T* operator->() { return &std::get<T>(outcome_); }
    const StartFailure& Failure() const { return std::get<StartFailure>(outcome_); }

private:
    std::variant<T, StartFailure> outcome_;
};

// Writes "coin-shell: " and the message to standard error; the status.
int Fail(const std::string& message, int status);
inline int Fail(const StartFailure& failure) {
    return Fail(failure.message, failure.status);
}

}  // namespace CoinShell::App
