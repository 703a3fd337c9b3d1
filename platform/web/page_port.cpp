#include "platform/web/page_port.h"

#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstdlib>

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off
// The worker script hands the module an object `eggPort` with nextEvent(), which resolves once
// there is an event and keeps it as `current`, stopWaiting(), which resolves to whether a Stop
// came, and post(message, bytes).
EM_ASYNC_JS(void, egg_wait_event, (), { await Module.eggPort.nextEvent(); });

EM_ASYNC_JS(int, egg_stop_waiting, (), { return await Module.eggPort.stopWaiting() ? 1 : 0; });

EM_JS(int, egg_event_int, (const char *key), {
    const value = Module.eggPort.current[UTF8ToString(key)];
    return typeof value === 'number' ? value | 0 : 0;
});

EM_JS(int, egg_event_list_size, (const char *key), {
    const list = Module.eggPort.current[UTF8ToString(key)];
    return Array.isArray(list) ? list.length : 0;
});

// The event's kind, or entry [index][part] of a list of pairs (index -1: the field itself), as
// a new string the caller frees, its length in bytes in *size (a NUL in it is the text's own):
// Latin-1 bytes (a character outside it as '?') or UTF-8.
EM_JS(char *, egg_event_text, (const char *key, int index, int part, int latin1, int *size), {
    const field = Module.eggPort.current[UTF8ToString(key)];
    const value = String(index < 0 ? field : field[index][part]);
    let bytes;
    if (latin1) {
        bytes = [];
        for (const character of value) {
            const code = character.codePointAt(0);
            bytes.push(code < 256 ? code : 63);
        }
    } else {
        bytes = new TextEncoder().encode(value);
    }
    const text = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, text);
    HEAPU8[text + bytes.length] = 0;
    HEAP32[size >> 2] = bytes.length;
    return text;
});

EM_JS(void, egg_post, (const char *json, const uint8_t *bytes, size_t size), {
    const message = JSON.parse(UTF8ToString(json));
    // A copy of its own: the module's memory may be shared with other threads.
    Module.eggPort.post(message, bytes ? HEAPU8.slice(bytes, bytes + size).buffer : null);
});

// clang-format on

namespace {

std::string EventText(const char *key, int index = -1, int part = 0, bool latin1 = false) {
    int size = 0;
    char *text = egg_event_text(key, index, part, latin1 ? 1 : 0, &size);
    std::string result(text, size);
    std::free(text);
    return result;
}

PageEventKind KindNamed(const std::string &name) {
    static constexpr std::array<std::pair<std::string_view, PageEventKind>, 5> kKinds{{
        {"start", PageEventKind::kStart},
        {"command", PageEventKind::kCommand},
        {"key", PageEventKind::kKey},
        {"resize", PageEventKind::kResize},
        {"close", PageEventKind::kClose},
    }};
    for (const auto &[kindName, kind] : kKinds) {
        if (kindName == name) {
            return kind;
        }
    }
    return PageEventKind::kUnknown;
}

void AppendJsonString(std::string &json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += c;
        }
    }
    json += '"';
}

}  // namespace

PageEvent WaitForPageEvent() {
    PageEvent event;
    egg_wait_event();
    event.kind = KindNamed(EventText("kind"));
    event.id = egg_event_int("id");
    event.dialog = egg_event_int("dialog");
    event.key = egg_event_int("key");
    event.focus = egg_event_int("focus");
    event.width = egg_event_int("width");
    event.height = egg_event_int("height");
    event.baseX = egg_event_int("baseX");
    event.baseY = egg_event_int("baseY");
    for (int i = 0, n = egg_event_list_size("texts"); i < n; ++i) {
        const int id = std::atoi(EventText("texts", i, 0).c_str());
        event.texts.emplace_back(id, EventText("texts", i, 1, true));
    }
    for (int i = 0, n = egg_event_list_size("query"); i < n; ++i) {
        event.query.emplace_back(EventText("query", i, 0), EventText("query", i, 1));
    }
    return event;
}

bool StopRequested() {
    return egg_stop_waiting() != 0;
}

void PageObject::Name(std::string_view name) {
    if (!fields_.empty()) {
        fields_ += ',';
    }
    AppendJsonString(fields_, name);
    fields_ += ':';
}

PageObject &PageObject::Int(std::string_view name, int64_t value) {
    Name(name);
    fields_ += std::to_string(value);
    return *this;
}

PageObject &PageObject::Bool(std::string_view name, bool value) {
    Name(name);
    fields_ += value ? "true" : "false";
    return *this;
}

PageObject &PageObject::Text(std::string_view name, std::string_view text) {
    Name(name);
    AppendJsonString(fields_, text);
    return *this;
}

PageObject &PageObject::Objects(std::string_view name, std::span<const PageObject> objects) {
    Name(name);
    fields_ += '[';
    for (size_t i = 0; i < objects.size(); ++i) {
        fields_ += (i > 0 ? "," : "") + objects[i].Json();
    }
    fields_ += ']';
    return *this;
}

void PostToPage(const PageObject &message) {
    egg_post(message.Json().c_str(), nullptr, 0);
}

void PostToPage(const PageObject &message, std::span<const uint8_t> bytes) {
    egg_post(message.Json().c_str(), bytes.data(), bytes.size());
}
