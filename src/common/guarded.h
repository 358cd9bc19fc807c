#pragma once

#include <exception>
#include <mutex>

namespace velmora {

// State that threads share, reachable only through its lock.
//
// A holder that leaves by exception may have left the state half changed. It then stays unusable: every later lock()
// gives an empty Access, and each user answers with its own error text or skips its work.
template <typename T>
class Guarded {
public:
    class [[nodiscard]] Access {
    public:
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        ~Access()
        {
            if (std::uncaught_exceptions() > exceptions_at_start_)
                owner_.usable_ = false;
        }

        explicit operator bool() const { return owner_.usable_; }
        T& operator*() const { return owner_.value_; }
        T* operator->() const { return &owner_.value_; }

    private:
        friend Guarded;

        explicit Access(Guarded& owner)
            : owner_(owner)
            , lock_(owner.mutex_)
        {
        }

        Guarded& owner_;
        std::scoped_lock<std::mutex> lock_;
        int exceptions_at_start_ = std::uncaught_exceptions();
    };

    Access lock() { return Access(*this); }

private:
    std::mutex mutex_;
    T value_{};
    bool usable_ = true;
};

} // namespace velmora
