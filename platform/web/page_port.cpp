#include "platform/web/page_port.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off
// The worker script hands the module an object `eggPort` with nextEvent(), which resolves to
// the next event once there is one and keeps it as `current`, and post(message, bytes).
EM_ASYNC_JS(int, egg_wait_event, (), { return await Module.eggPort.nextEvent(); });

EM_JS(int, egg_event_int, (const char *key), {
    const value = Module.eggPort.current[UTF8ToString(key)];
    return typeof value === 'number' ? value | 0 : 0;
});

EM_JS(int, egg_event_list_size, (const char *key), {
    const list = Module.eggPort.current[UTF8ToString(key)];
    return Array.isArray(list) ? list.length : 0;
});

// Entry [index][part] of a list of pairs, as a new zero-terminated string the caller frees:
// Latin-1 bytes (a character outside it as '?') or UTF-8.
EM_JS(char *, egg_event_list_text, (const char *key, int index, int part, int latin1), {
    const value = String(Module.eggPort.current[UTF8ToString(key)][index][part]);
    if (!latin1) {
        const size = lengthBytesUTF8(value) + 1;
        const text = _malloc(size);
        stringToUTF8(value, text, size);
        return text;
    }
    const bytes = [];
    for (const character of value) {
        const code = character.codePointAt(0);
        bytes.push(code < 256 ? code : 63);
    }
    const text = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, text);
    HEAPU8[text + bytes.length] = 0;
    return text;
});

EM_JS(void, egg_post, (const char *json, const uint8_t *bytes, size_t size), {
    const message = JSON.parse(UTF8ToString(json));
    // A copy of its own: the module's memory may be shared with other threads.
    Module.eggPort.post(message, bytes ? HEAPU8.slice(bytes, bytes + size).buffer : null);
});

// clang-format on

namespace {

std::string TakeText(char *text) {
    std::string result = text;
    std::free(text);
    return result;
}

}  // namespace

PageEvent WaitForPageEvent() {
    PageEvent event;
    event.kind = static_cast<PageEventKind>(egg_wait_event());
    event.id = egg_event_int("id");
    event.dialog = egg_event_int("dialog");
    event.key = egg_event_int("key");
    event.focus = egg_event_int("focus");
    event.width = egg_event_int("width");
    event.height = egg_event_int("height");
    event.baseX = egg_event_int("baseX");
    event.baseY = egg_event_int("baseY");
    for (int i = 0, n = egg_event_list_size("texts"); i < n; ++i) {
        const int id = std::atoi(TakeText(egg_event_list_text("texts", i, 0, 0)).c_str());
        event.texts.emplace_back(id, TakeText(egg_event_list_text("texts", i, 1, 1)));
    }
    for (int i = 0, n = egg_event_list_size("query"); i < n; ++i) {
        event.query.emplace_back(TakeText(egg_event_list_text("query", i, 0, 0)),
                                 TakeText(egg_event_list_text("query", i, 1, 0)));
    }
    return event;
}

void PostToPage(const std::string &json) {
    egg_post(json.c_str(), nullptr, 0);
}

void PostToPage(const std::string &json, std::span<const uint8_t> bytes) {
    egg_post(json.c_str(), bytes.data(), bytes.size());
}

std::string JsonString(const std::string &text) {
    std::string json = "\"";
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
    return json + "\"";
}

std::string Latin1ToUtf8(const std::string &text) {
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}
