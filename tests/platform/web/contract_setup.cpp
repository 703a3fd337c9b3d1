// The page's start: the page client gets its size as the page's start event gives it, and the
// fake page (fake_page.js) a canvas of that size: a page in a browser window that gives the
// canvas what other systems give a frame by default.
#include "tests/platform/contract_setup.h"
#include "platform/web/page_client.h"
#include "tests/platform/web/fake_page.h"

void PrepareWindowSystem() {
    PageClient &page = ThePageClient();
    page.width = 520;
    page.height = 460;
    fake_page::Int("start", PageObject().Int("width", page.width).Int("height", page.height));
}
