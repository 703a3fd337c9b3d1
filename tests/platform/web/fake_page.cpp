#include "tests/platform/web/fake_page.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(int, fake_page_int, (const char *name, const char *args), {
    const result = Module.eggPage[UTF8ToString(name)](...Object.values(JSON.parse(UTF8ToString(args))));
    return typeof result === 'boolean' ? (result ? 1 : 0) : (result | 0);
});

// A new string the caller frees, its length in bytes in *size.
EM_JS(char *, fake_page_text, (const char *name, const char *args, int *size), {
    const result = Module.eggPage[UTF8ToString(name)](...Object.values(JSON.parse(UTF8ToString(args))));
    const bytes = result === null || result === undefined ? new Uint8Array(0) :
                  result instanceof Uint8Array ? result : new TextEncoder().encode(String(result));
    const copy = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, copy);
    HEAPU8[copy + bytes.length] = 0;
    HEAP32[size >> 2] = bytes.length;
    return copy;
});

EM_JS(char *, fake_page_posted_type, (const char *json), {
    return allocateUTF8(JSON.parse(UTF8ToString(json)).type);
});
// clang-format on

namespace fake_page {

namespace {

InputSource &Source() {
    static InputSource source;
    return source;
}

PostWatcher &Watcher() {
    static PostWatcher watcher;
    return watcher;
}

std::string Call(const char *name, const PageObject &arguments) {
    int size = 0;
    char *text = fake_page_text(name, arguments.Json().c_str(), &size);
    std::string result(text, size);
    std::free(text);
    return result;
}

}  // namespace

int Int(const char *name, const PageObject &arguments) {
    return fake_page_int(name, arguments.Json().c_str());
}

std::string Text(const char *name, const PageObject &arguments) {
    return Call(name, arguments);
}

std::vector<uint8_t> Bytes(const char *name, const PageObject &arguments) {
    const std::string bytes = Call(name, arguments);
    return {bytes.begin(), bytes.end()};
}

InputSource SetInputSource(InputSource source) {
    return std::exchange(Source(), std::move(source));
}

PostWatcher SetPostWatcher(PostWatcher watcher) {
    return std::exchange(Watcher(), std::move(watcher));
}

}  // namespace fake_page

// The page port's two calls to the page (platform/web/page_port.cpp), wrapped by the linker
// (--wrap): the layer's code is the page's program's, and only what the page would do comes from
// the fake page and the driver's script.
extern "C" void __real_egg_wait_event();
extern "C" void __real_egg_post(const char *json, const uint8_t *bytes, size_t size);

extern "C" void __wrap_egg_wait_event() {
    // A copy: the action may replace the source (a script that ends, or one that begins).
    if (const fake_page::InputSource source = fake_page::Source();
        source && fake_page::Int("queued") == 0 && source() && fake_page::Int("queued") == 0) {
        fake_page::Int("nudge");
    }
    __real_egg_wait_event();
}

extern "C" void __wrap_egg_post(const char *json, const uint8_t *bytes, size_t size) {
    __real_egg_post(json, bytes, size);
    if (const fake_page::PostWatcher watcher = fake_page::Watcher()) {
        char *type = fake_page_posted_type(json);
        const std::string name = type;
        std::free(type);
        watcher(name);
    }
}
