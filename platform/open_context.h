// A drawing context as the client area it draws on sees it: what it has drawn can be put on
// the screen.
#pragma once

#include <utility>
#include <vector>

class OpenContext {
public:
    virtual void Flush() = 0;

protected:
    ~OpenContext() = default;
};

// For pictures whose memory frees itself.
struct KeepNothingElse {
    template <typename Picture>
    void operator()(const Picture &) const {}
};

// The drawing contexts open on one client area, and the pictures a resize replaced while one
// of them was open: a context goes on drawing into the pixels it took, so those pictures live
// until the last context closes. Release frees what a picture holds of the system beyond its
// own memory.
template <typename Picture, typename Release = KeepNothingElse>
class OpenContexts {
public:
    OpenContexts() = default;
    OpenContexts(const OpenContexts &) = delete;
    OpenContexts &operator=(const OpenContexts &) = delete;
    ~OpenContexts() { ReleaseRetired(); }

    void Opened(OpenContext *context) { contexts_.push_back(context); }
    void Closed(OpenContext *context) {
        std::erase(contexts_, context);
        if (contexts_.empty())
            ReleaseRetired();
    }
    // Takes the picture a resize replaced: kept while a context is open, let go otherwise.
    void Retire(Picture picture) {
        if (contexts_.empty())
            Release{}(picture);
        else
            retired_.push_back(std::move(picture));
    }
    bool empty() const { return contexts_.empty(); }
    void FlushAll() const {
        for (OpenContext *context : contexts_) {
            context->Flush();
        }
    }

private:
    void ReleaseRetired() {
        for (const Picture &picture : retired_)
            Release{}(picture);
        retired_.clear();
    }

    std::vector<OpenContext *> contexts_;
    std::vector<Picture> retired_;
};
