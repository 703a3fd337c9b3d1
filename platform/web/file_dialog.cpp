// Saving on the page: a page cannot name a place among the user's files, so what the program
// saves is written into the module's own memory file system, under a folder of its own for
// each save, and handed to the browser as a download once the command is done; the browser
// puts it where the user keeps downloads.
#include "platform/file_dialog.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

struct PendingDownload {
    std::filesystem::path folder;
    std::string name;
    std::string type;
};

std::vector<PendingDownload> &Pending() {
    static std::vector<PendingDownload> pending;
    return pending;
}

std::string MediaType(std::string_view suffix) {
    if (suffix == "png") {
        return "image/png";
    }
    if (suffix == "gif") {
        return "image/gif";
    }
    return "application/octet-stream";
}

}  // namespace

std::optional<std::string> AskSaveFileName(CWnd *, const SaveFileRequest &request) {
    static int saves = 0;
    const std::filesystem::path folder =
        std::filesystem::path("/downloads") / std::to_string(++saves);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::nullopt;
    }
    const std::string name = request.proposed;
    Pending().push_back({folder, name, MediaType(request.suffix)});
    return (folder / name).string();
}

void DeliverDownloads() {
    for (const PendingDownload &download : Pending()) {
        // A save that failed left no whole file; the command has said so already.
        const std::string path = (download.folder / download.name).string();
        if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
            std::vector<uint8_t> bytes;
            uint8_t block[65536];
            for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
                bytes.insert(bytes.end(), block, block + got);
            }
            const bool whole = !std::ferror(file);
            std::fclose(file);
            if (whole) {
                PostToPage(PageMessage("download")
                               .Text("name", download.name)
                               .Text("mediaType", download.type),
                           bytes);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(download.folder, ignored);
    }
    Pending().clear();
}
