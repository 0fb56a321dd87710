// The names of folders of the process's own addresses, kept for as long as their folders are
// mounted; read by every message that names a file.
#include "platform/core/url_names.h"

#include <mutex>
#include <vector>

#include "platform/core/case_fold.h"

namespace core {

namespace {

// Keeps a process-wide list of folder prefixes with the names to show for them, and rewrites URL
// texts that fall under one. Naming a folder adds or updates its entry, forgetting removes it, and
// the display function searches the same list. Each of these operations holds one non-recursive
// mutex throughout, so none may be called while that mutex is already held.
struct NamedFolder {
    wstring folder;
    wstring owner;
    wstring label;
};

std::mutex& names_lock() {
    static std::mutex lock;
    return lock;
}

std::vector<NamedFolder>& named_folders() {
    static std::vector<NamedFolder> folders;
    return folders;
}

bool starts_with_nocase(const wstring& text, const wstring& prefix) {
    return text.size() >= prefix.size() && equals_nocase(wstring_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

void name_url_folder(const wstring& folderText, const wstring& owner, const wstring& label) {
    if (folderText.empty()) return;
    const std::lock_guard<std::mutex> hold(names_lock());
    // Updating in place keeps one entry per folder, which lets forget_url_folder stop at its first
    // match.
    for (NamedFolder& named : named_folders())
        if (equals_nocase(named.folder, folderText)) {
            named.owner = owner;
            named.label = label;
            return;
        }
    named_folders().push_back({folderText, owner, label});
}

void forget_url_folder(const wstring& folderText) {
    const std::lock_guard<std::mutex> hold(names_lock());
    auto& folders = named_folders();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        if (equals_nocase(it->folder, folderText)) {
            folders.erase(it);
            return;
        }
}

wstring url_display_text(const wstring& urlText) {
    const std::lock_guard<std::mutex> hold(names_lock());
    // The first match in order of naming wins, so for nested folders the one named earlier
    // decides, even if a later one fits more closely.
    for (const NamedFolder& named : named_folders()) {
        if (!starts_with_nocase(urlText, named.folder)) continue;
        wstring inside = named.label;
        const wstring rest = urlText.substr(named.folder.size());
        // The slash joins only two non-empty parts: label "Config" and rest "a" give "Config/a",
        // while an empty label gives "a".
        if (!rest.empty()) inside += (inside.empty() ? u"" : u"/") + rest;
        return inside.empty() ? named.owner : named.owner + u" [" + inside + u"]";
    }
    return urlText;
}

}  // namespace core
