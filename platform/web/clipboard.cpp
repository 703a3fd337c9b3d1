// The clipboard through the page: it puts there what the program sends it.
#include "platform/clipboard.h"

#include "platform/message_box.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/web/picture_bytes.h"

// Encodes first, so that a failed encoding posts nothing: the user gets a message box, and the
// function returns once it is closed.
void CopyPictureToClipboard(const RasterImage &picture) {
    const ErrorOr<std::vector<uint8_t>> png = PictureAsPng(picture);
    if (png.is_error()) {
        const std::string text = "The picture could not be written: " + png.error().message();
        MessageBoxA(PageWindow(), text.c_str(), "Copy Picture", MB_OK | MB_ICONHAND);
        return;
    }
    PostToPage("{\"type\":\"clipboardImage\",\"name\":\"egg.png\"}", png.value());
}

// The text has to be UTF-8 already; JsonString only escapes quotes, backslashes and control
// characters.
void CopyTextToClipboard(const std::string &text) {
    PostToPage("{\"type\":\"clipboardText\",\"text\":" + JsonString(text) + "}");
}
