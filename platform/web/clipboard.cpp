// The clipboard through the page: it puts there what the program sends it, a picture encoded
// by the browser as its clipboard takes images.
#include "platform/clipboard.h"

#include "platform/web/page_canvas.h"
#include "platform/web/page_port.h"

void CopyPictureToClipboard(const RasterImage &picture) {
    PostToPage(
        PageMessage("clipboardImage").Int("width", picture.width()).Int("height", picture.height()),
        RgbaBytes(picture.pixels()));
}

void CopyTextToClipboard(const std::string &text) {
    PostToPage(PageMessage("clipboardText").Text("text", text));
}
