// Saving on the page: a page cannot name a place among the user's files, so the page asks only
// for the type of file, among those the request offers, and what the program saves is written
// into the module's own memory file system, under a folder of its own for each save, as the
// proposed name with the type's extension. It is handed to the browser as a download once the
// command is done; the browser puts it where the user keeps downloads.
#include "platform/file_dialog.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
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

namespace {

struct FileType {
    std::string name;       // "PNG images (*.png)"
    std::string extension;  // "png"
};

// The types of name filters such as "PNG images (*.png);;GIF images (*.gif)": each name, and
// the extension of its first pattern.
std::vector<FileType> TypesOf(std::string_view filters) {
    std::vector<FileType> types;
    while (!filters.empty()) {
        const size_t end = filters.find(";;");
        const std::string_view filter = filters.substr(0, end);
        filters = end == std::string_view::npos ? std::string_view() : filters.substr(end + 2);
        const size_t star = filter.find("(*.");
        if (star == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = filter.substr(star + 3);
        types.push_back(
            {std::string(filter), std::string(rest.substr(0, rest.find_first_of(" );")))});
    }
    return types;
}

// The extension the user chose in the page's dialog, or nothing when they cancelled it.
std::optional<std::string> AskType(const char *caption, const std::vector<FileType> &types) {
    const int serial = NextPageSerial();
    std::vector<PageObject> offered;
    for (const FileType &type : types) {
        PageObject entry;
        entry.Text("name", type.name).Text("extension", type.extension);
        offered.push_back(entry);
    }
    PostToPage(PageMessage("saveAs")
                   .Int("serial", serial)
                   .Text("caption", caption != nullptr ? caption : "")
                   .Objects("types", offered));
    PageClient &client = ThePageClient();
    ++client.modalLoops;
    std::optional<std::string> chosen;
    for (;;) {
        DeliverPostedMessages();
        if (client.quit) {
            // The quit message cancels the dialog, and stays for Run.
            PostToPage(PageMessage("dialogEnd").Int("serial", serial));
            break;
        }
        const PageEvent event = WaitForPageEvent();
        if (event.dialog == serial && event.kind == PageEventKind::kCommand) {
            for (const FileType &type : types) {
                if (event.id == IDOK && !event.texts.empty() &&
                    event.texts.front().second == type.extension) {
                    chosen = type.extension;
                }
            }
            break;
        }
        if (event.dialog == serial && event.kind == PageEventKind::kClose) {
            break;
        }
        DispatchWindowEvent(event, false);
    }
    --client.modalLoops;
    return chosen;
}

}  // namespace

std::optional<std::string> AskSaveFileName(CWnd *, const SaveFileRequest &request) {
    const std::vector<FileType> types = TypesOf(request.filter != nullptr ? request.filter : "");
    std::string name = request.proposed != nullptr ? request.proposed : "";
    if (!types.empty()) {
        const std::optional<std::string> extension = AskType(request.caption, types);
        if (!extension) {
            return std::nullopt;
        }
        name = std::filesystem::path(name).replace_extension(*extension).string();
    }
    static int saves = 0;
    const std::filesystem::path folder =
        std::filesystem::path("/downloads") / std::to_string(++saves);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::nullopt;
    }
    const std::string extension = std::filesystem::path(name).extension().string();
    Pending().push_back({folder, name, MediaType(extension.empty() ? "" : extension.substr(1))});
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
