// The exceptions the window layer raises when the window system cannot give what is asked
// for. Nothing in the program catches them: they end the process (exit code 3).
#pragma once

#include <exception>

class CException : public std::exception {};

class CResourceException : public CException {
public:
    const char *what() const noexcept override {
        return "a window system resource could not be obtained";
    }
};

[[noreturn]] inline void AfxThrowResourceException() {
    throw CResourceException();
}

// Runs work that an event loop called (backend.h says when a backend must). An exception must
// not travel on through a window system's dispatch, which cannot pass it, so one that escapes
// here ends the process through the terminate handler, with exit code 3.
template <typename Work>
void CallFromEventLoop(Work &&work) noexcept {
    work();
}
