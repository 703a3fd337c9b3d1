// The fake page (fake_page.js) from the tests' side: what its document shows, the user's actions
// on it, and the layer's waits for it, from which the drivers play their scripts. The test
// programs link it with the page port's two calls to the page wrapped (see CMakeLists.txt), so
// that a driver runs between the layer and the page as the user does: a wait with nothing
// queued plays the user's next action, and each message posted can be watched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/page_port.h"

namespace fake_page {

// Calls Module.eggPage[name] with the arguments, the fields' values in their order (their
// names say what each is); the result as an integer (a bool as 0 or 1, null as 0), as UTF-8
// text (null as ""), or as the bytes of a Uint8Array.
int Int(const char *name, const PageObject &arguments = PageObject());
std::string Text(const char *name, const PageObject &arguments = PageObject());
std::vector<uint8_t> Bytes(const char *name, const PageObject &arguments = PageObject());

// Called when a loop of the layer waits for the page and the page has nothing queued: plays the
// user's next action, or returns false when the user has none (the wait then fails the test at
// once, as nothing would ever come). Each wait plays one action at most: when the action queued
// no event, an event that no loop acts on follows it, so that the loop looks at its state again
// before the next action. Null: none.
using InputSource = std::function<bool()>;
// Returns the source it replaces.
InputSource SetInputSource(InputSource source);

// Called with the type of each message the layer posts, once the page has taken it. Null: none.
using PostWatcher = std::function<void(std::string_view type)>;
PostWatcher SetPostWatcher(PostWatcher watcher);

}  // namespace fake_page
