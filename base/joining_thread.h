// A thread that is joined when it goes: std::jthread where the standard library has it, and
// the same without a stop token (which nothing here uses) where it does not.
#pragma once

#include <thread>
#include <utility>

#if defined(__cpp_lib_jthread)
using JoiningThread = std::jthread;
#else
class JoiningThread {
public:
    JoiningThread() noexcept = default;
    template <typename Function, typename... Args>
    explicit JoiningThread(Function &&function, Args &&...args)
        : thread_(std::forward<Function>(function), std::forward<Args>(args)...) {}
    JoiningThread(JoiningThread &&) noexcept = default;
    JoiningThread &operator=(JoiningThread &&other) noexcept {
        if (this != &other) {
            Join();
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~JoiningThread() { Join(); }

    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }

private:
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

    std::thread thread_;
};
#endif
