// A drawing context as the client area it draws on sees it: what it has drawn can be put on
// the screen.
#pragma once

class OpenContext {
public:
    virtual void Flush() = 0;

protected:
    ~OpenContext() = default;
};
