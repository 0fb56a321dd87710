// The include-rule check over a source tree.
#include "layers/include_rules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace korvane::testing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view may_include_prefix = "May include:";

bool is_platform(const std::string& folder) {
    return folder.rfind("platform/", 0) == 0;
}

bool is_source_file(const fs::path& path) {
    static const std::set<std::string> extensions{".h", ".hpp", ".inl", ".cpp", ".cc", ".c"};
    return extensions.count(path.extension().string()) != 0;
}

// The folders of src/ that hold layers rather than files: those without a README or a source file
// of their own.
std::set<std::string> layered_folders(const fs::path& src) {
    std::set<std::string> layered;
    for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
        if (!entry.is_directory() || fs::exists(entry.path() / "README.md")) continue;
        bool holdsFiles = false;
        for (const fs::directory_entry& inner : fs::directory_iterator(entry.path()))
            holdsFiles = holdsFiles || (inner.is_regular_file() && is_source_file(inner.path()));
        if (!holdsFiles) layered.insert(entry.path().filename().string());
    }
    return layered;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r`");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r`");
    return std::string(text.substr(first, last - first + 1));
}

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) text += (text.empty() ? "" : ", ") + folder;
    return text.empty() ? "(none)" : text;
}

// One include line of a file: where it is and the path it names.
struct IncludeLine {
    std::string file;  // relative to the tree's parent, "src/…"
    int line = 0;
    std::string path;
};

std::string where(const IncludeLine& include) {
    return include.file + ":" + std::to_string(include.line) + ": #include \"" + include.path +
           "\"";
}

// The path of an include line ("#include "a/b.h"" or with angle brackets), else no value.
std::optional<std::string> included_path(std::string_view line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    constexpr std::string_view directive = "include";
    if (at == std::string_view::npos || line.substr(at, directive.size()) != directive)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + directive.size());
    if (at == std::string_view::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at + 1, end - at - 1));
}

// The folders of the tree, each with the include lines of its files, in path order.
std::map<std::string, std::vector<IncludeLine>> scan_tree(const fs::path& src,
                                                          const std::set<std::string>& layered) {
    std::map<std::string, std::vector<IncludeLine>> folders;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src))
        if (entry.is_regular_file() && is_source_file(entry.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, src).generic_string();
        const std::string folder = include_folder(relative, layered);
        if (folder.empty()) continue;
        std::vector<IncludeLine>& includes = folders[folder];
        std::istringstream text(read_text(file));
        std::string line;
        int number = 0;
        while (std::getline(text, line)) {
            ++number;
            if (std::optional<std::string> path = included_path(line))
                includes.push_back({"src/" + relative, number, *path});
        }
    }
    return folders;
}

}  // namespace

std::string include_folder(std::string_view path, const std::set<std::string>& layered) {
    const size_t first = path.find('/');
    if (first == std::string_view::npos || first == 0) return {};
    if (layered.count(std::string(path.substr(0, first))) == 0)
        return std::string(path.substr(0, first));
    const size_t second = path.find('/', first + 1);
    if (second == std::string_view::npos || second == first + 1) return {};
    return std::string(path.substr(0, second));
}

std::optional<std::vector<std::string>> may_include_list(std::string_view readme) {
    std::istringstream text{std::string(readme)};
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind(may_include_prefix, 0) != 0) continue;
        std::vector<std::string> folders;
        std::istringstream items(line.substr(may_include_prefix.size()));
        std::string item;
        while (std::getline(items, item, ','))
            if (std::string folder = trim(item); !folder.empty()) folders.push_back(folder);
        return folders;
    }
    return std::nullopt;
}

std::vector<std::string> check_include_rules(const fs::path& src) {
    std::vector<std::string> findings;
    const std::set<std::string> layered = layered_folders(src);
    const std::map<std::string, std::vector<IncludeLine>> folders = scan_tree(src, layered);

    // Each folder's list, checked against the layers before any include is.
    std::map<std::string, std::vector<std::string>> lists;
    for (const auto& [folder, includes] : folders) {
        const std::string readme = "src/" + folder + "/README.md";
        const std::optional<std::vector<std::string>> list =
            may_include_list(read_text(src / folder / "README.md"));
        if (!list) {
            findings.push_back(readme + ": no line \"May include: …\" naming the folders that " +
                               folder + " may include (relative to src/, comma-separated)");
            continue;
        }
        for (const std::string& allowed : *list) {
            if (folders.count(allowed) == 0)
                findings.push_back(readme + ": \"May include:\" names " + allowed +
                                   ", which is no folder of src/");
            else if (folder == "interfaces" && !is_platform(allowed))
                findings.push_back(
                    readme +
                    ": interfaces may include only the platform's folders, but its list names " +
                    allowed);
            else if (is_platform(folder) && !is_platform(allowed) &&
                     !(folder == "platform/host" && allowed == "interfaces"))
                findings.push_back(readme + ": " + folder + " may include only platform folders" +
                                   (folder == "platform/host" ? " and interfaces" : "") +
                                   ", but its list names " + allowed);
        }
        lists[folder] = *list;
    }
    for (const auto& [folder, list] : lists)
        for (const std::string& other : list) {
            auto back = lists.find(other);
            if (other > folder && back != lists.end() &&
                std::find(back->second.begin(), back->second.end(), folder) != back->second.end())
                findings.push_back("src/" + folder + "/README.md and src/" + other +
                                   "/README.md: " + folder + " and " + other +
                                   " each list the other in \"May include:\"");
        }

    // Every include of another folder of the tree, against the including folder's list.
    std::map<std::pair<std::string, std::string>, const IncludeLine*> first_include;
    for (const auto& [folder, includes] : folders) {
        for (const IncludeLine& include : includes) {
            const std::string target = include_folder(include.path, layered);
            if (target.empty() || target == folder || folders.count(target) == 0) continue;
            first_include.emplace(std::make_pair(folder, target), &include);
            if (folder == "interfaces" && !is_platform(target))
                findings.push_back(where(include) +
                                   ": interfaces includes only the platform's folders and itself");
            else if (is_platform(folder) && !is_platform(target) &&
                     !(folder == "platform/host" && target == "interfaces"))
                findings.push_back(where(include) + ": " + folder +
                                   " reaches the module only through interfaces");
            auto list = lists.find(folder);
            if (list == lists.end()) continue;  // already reported: the folder has no list
            if (std::find(list->second.begin(), list->second.end(), target) == list->second.end())
                findings.push_back(where(include) + ": " + target + " is outside the list of " +
                                   folder + " (src/" + folder +
                                   "/README.md, May include: " + joined(list->second) + ")");
        }
    }
    for (const auto& [edge, include] : first_include) {
        const auto& [from, to] = edge;
        auto back = first_include.find({to, from});
        if (from < to && back != first_include.end())
            findings.push_back(from + " and " + to + " include each other: " + where(*include) +
                               " and " + where(*back->second));
    }
    return findings;
}

}  // namespace korvane::testing
