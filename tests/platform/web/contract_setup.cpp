// The fake page (fake_page.js) has told no size yet: the page client gets one as a page's
// start event gives it.
#include "tests/platform/contract_setup.h"
#include "platform/web/page_client.h"

void PrepareWindowSystem() {
    PageClient &page = ThePageClient();
    page.width = 320;
    page.height = 240;
}
