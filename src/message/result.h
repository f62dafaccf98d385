#pragma once
// What a step that can fail gives back: its value, or why it failed (a Message unless the caller
// needs more, as a port's cause). The one way a failure travels; exceptions stay where Qt or the
// platform throws them.
#include "message/message.h"

#include <optional>
#include <utility>
#include <variant>

namespace xiema {

// Why a step failed, as it is handed to a Result.
template <class Why>
struct Failure {
    Why why;
};
template <class Why>
Failure(Why) -> Failure<Why>;

// A failure told as a message in both languages.
inline Failure<Message> Fail(Message why)
{
    return {std::move(why)};
}
inline Failure<Message> Fail(QString zh, QString en)
{
    return {Message{std::move(zh), std::move(en)}};
}

template <class T, class Why = Message>
class [[nodiscard]] Result {
public:
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    template <class W>
    Result(Failure<W> failure) : held_(std::in_place_index<1>, Why(std::move(failure.why)))
    {
    }

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &operator*() { return std::get<0>(held_); }
    const T &operator*() const { return std::get<0>(held_); }
    T *operator->() { return &std::get<0>(held_); }
    const T *operator->() const { return &std::get<0>(held_); }
    // The value, or otherwise when the step failed.
    T value_or(T otherwise) const { return ok() ? std::get<0>(held_) : std::move(otherwise); }
    // Why it failed; empty for a step that worked.
    const Why &why() const
    {
        static const Why none{};
        const Why *failed = std::get_if<1>(&held_);
        return failed ? *failed : none;
    }

private:
    std::variant<T, Why> held_;
};

// A step that gives nothing back but whether it worked.
template <class Why>
class [[nodiscard]] Result<void, Why> {
public:
    Result() = default;
    template <class W>
    Result(Failure<W> failure) : why_(Why(std::move(failure.why)))
    {
    }

    bool ok() const { return !why_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty for a step that worked.
    const Why &why() const
    {
        static const Why none{};
        return why_ ? *why_ : none;
    }

private:
    std::optional<Why> why_;
};

} // namespace xiema
