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

// Both prefixes stop at the colon, so a bare "May include:" still matches and reads as an empty
// list; trim drops the blank that usually follows.
constexpr std::string_view may_include_prefix = "May include:";
constexpr std::string_view stages_prefix = "Stages:";

// The slash is part of the test: "platform/core" passes, a bare "platform" does not.
bool is_platform(const std::string& folder) { return folder.rfind("platform/", 0) == 0; }

// The match is exact and case-sensitive. A file with another extension neither makes its folder
// known to the check nor has its includes read.
bool is_source_file(const fs::path& path) {
    static const std::set<std::string> extensions{".h", ".hpp", ".inl", ".cpp", ".cc", ".c"};
    return extensions.count(path.extension().string()) != 0;
}

// The folders of src/ that hold layers rather than files: those without a README or a source file
// of their own.
std::set<std::string> layered_folders(const fs::path& src) {
    // Just the direct children of src are judged. With src/platform/core/guid.h and no README in
    // src/platform, platform is layered; src/eventlog/event_log.h without a README leaves eventlog
    // an ordinary folder, so its absent list can still be reported.
    std::set<std::string> layered;
    for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
        if (!entry.is_directory() || fs::exists(entry.path() / "README.md")) continue;
        // The search goes one level deep, because sources further down are what a folder of layers
        // is expected to hold.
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
    // A file that cannot be opened adds no characters, so the result is empty text.
    // check_include_rules relies on this to treat an absent README like one without a "May
    // include:" line.
    text << in.rdbuf();
    return text.str();
}

std::string trim(std::string_view text) {
    // The carriage return is in the set because files are read in binary mode and getline splits
    // at the newline alone; without it the last item of a CRLF line would match no folder.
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

// The comma-separated items of a README's line that starts with `prefix` (blanks and backticks
// dropped); no value when the README has no such line.
std::optional<std::vector<std::string>> listed_line(std::string_view readme, std::string_view prefix) {
    std::istringstream text{std::string(readme)};
    std::string line;
    while (std::getline(text, line)) {
        // The prefix has to stand at the very start of the line, so a mention within a sentence is
        // passed over. The first match ends the search.
        if (line.rfind(prefix, 0) != 0) continue;
        std::vector<std::string> items;
        std::istringstream list(line.substr(prefix.size()));
        std::string item;
        // Items that are empty after trimming are dropped: "a,,b" gives a and b, and a line with
        // nothing after the prefix gives an empty list. Callers tell that list apart from no
        // value.
        while (std::getline(list, item, ','))
            if (std::string name = trim(item); !name.empty()) items.push_back(name);
        return items;
    }
    return std::nullopt;
}

// The stages the READMEs of the tree declare: for each folder with a "Stages:" line, its stages
// as folders ("database/parser"), lowest first.
std::map<std::string, std::vector<std::string>> declared_stages(const fs::path& src) {
    std::map<std::string, std::vector<std::string>> stages;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().filename() != "README.md") continue;
        const std::string folder = fs::relative(entry.path().parent_path(), src).generic_string();
        // The order of the line is kept, since the position becomes the stage's rank. A "Stages:"
        // line without items makes no entry in the map.
        if (std::optional<std::vector<std::string>> list = stage_list(read_text(entry.path())))
            for (const std::string& stage : *list) stages[folder].push_back(folder + "/" + stage);
    }
    return stages;
}

// One include line of a file: where it is and the path it names.
struct IncludeLine {
    std::string file;  // relative to the tree's parent, "src/…"
    int line = 0;
    std::string path;
};

// Quotes are printed even for an include in angle brackets, as IncludeLine does not keep the
// delimiter.
std::string where(const IncludeLine& include) {
    return include.file + ":" + std::to_string(include.line) + ": #include \"" + include.path + "\"";
}

// The path of an include line ("#include "a/b.h"" or with angle brackets), else no value.
std::optional<std::string> included_path(std::string_view line) {
    // For "  #  include <schema/db_table.h>" `at` moves from the '#' at 2 to the word at 5 and the
    // '<' at 13; `end` is 31, so the 17 characters from 14 on are returned. The reading is
    // textual: an include under a false #if counts too.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    constexpr std::string_view directive = "include";
    if (at == std::string_view::npos || line.substr(at, directive.size()) != directive) return std::nullopt;
    at = line.find_first_not_of(" \t", at + directive.size());
    // Whatever follows the directive must open a path, which rules out "#include_next" and an
    // include through a macro name.
    if (at == std::string_view::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at + 1, end - at - 1));
}

// The folders of the tree, each with the include lines of its files, in path order.
std::map<std::string, std::vector<IncludeLine>> scan_tree(const fs::path& src, const std::set<std::string>& layered,
                                                          const std::set<std::string>& stages) {
    std::map<std::string, std::vector<IncludeLine>> folders;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src))
        if (entry.is_regular_file() && is_source_file(entry.path())) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the findings the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, src).generic_string();
        const std::string folder = include_folder(relative, layered, stages);
        if (folder.empty()) continue;
        // The entry is made even when the file includes nothing. The keys of this map are what the
        // check takes as the folders of src/, so a folder without source files is unknown to it.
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

std::string include_folder(std::string_view path, const std::set<std::string>& layered,
                           const std::set<std::string>& stages) {
    const size_t first = path.find('/');
    // A leading slash means an absolute path, which belongs to no folder of the tree.
    if (first == std::string_view::npos || first == 0) return {};
    size_t end = first;
    // Under a layered folder the name runs to the second slash. "platform/x.h" has none and
    // "platform//x.h" has an empty second part, so both give an empty name.
    if (layered.count(std::string(path.substr(0, first))) != 0) {
        end = path.find('/', first + 1);
        if (end == std::string_view::npos || end == first + 1) return {};
    }
    // A stage of the folder: its sub-folder named in the folder's "Stages:" line.
    const size_t next = path.find('/', end + 1);
    // For "database/parser/lexer.h" `end` is 8 and `next` is 15, so "database/parser" is looked
    // up. "database/parser.h" has no further slash and stays in "database".
    if (next != std::string_view::npos && stages.count(std::string(path.substr(0, next))) != 0)
        return std::string(path.substr(0, next));
    return std::string(path.substr(0, end));
}

std::optional<std::vector<std::string>> may_include_list(std::string_view readme) {
    return listed_line(readme, may_include_prefix);
}

std::optional<std::vector<std::string>> stage_list(std::string_view readme) {
    return listed_line(readme, stages_prefix);
}

// The order matters: layers and stages are read first because scan_tree needs both to name
// folders, and the lists are gathered before includes are held against them. Findings follow the
// same order, and the sorted maps keep it stable.
std::vector<std::string> check_include_rules(const fs::path& src) {
    std::vector<std::string> findings;
    const std::set<std::string> layered = layered_folders(src);
    const std::map<std::string, std::vector<std::string>> stages = declared_stages(src);
    // Each stage: the folder that declares it and its place in the folder's line.
    std::map<std::string, std::pair<std::string, size_t>> stage_places;
    std::set<std::string> stage_names;
    for (const auto& [parent, list] : stages)
        for (size_t place = 0; place < list.size(); ++place) {
            stage_places[list[place]] = {parent, place};
            stage_names.insert(list[place]);
        }
    const std::map<std::string, std::vector<IncludeLine>> folders = scan_tree(src, layered, stage_names);
    // Why `folder` may not reach `other`: `other` is the folder that declares `folder` a stage,
    // or a later stage of it. Empty when it may.
    auto against_stages = [&](const std::string& folder, const std::string& other) {
        // A folder that is no stage has no limit here, so "database" may reach its own stages.
        auto place = stage_places.find(folder);
        if (place == stage_places.end()) return std::string();
        const auto& [parent, index] = place->second;
        const std::vector<std::string>& order = stages.at(parent);
        std::string line = "src/" + parent + "/README.md, Stages: ";
        // Cutting the parent's name and its slash turns "database/parser" back into "parser", as
        // the README writes it.
        for (size_t i = 0; i < order.size(); ++i) line += (i == 0 ? "" : ", ") + order[i].substr(parent.size() + 1);
        if (other == parent) return folder + " is a stage of " + other + " and stands below it (" + line + ")";
        auto later = stage_places.find(other);
        // Ranks are compared within one parent only. With "Stages: parser, run", parser (0) may
        // not reach run (1), while run may reach parser.
        if (later != stage_places.end() && later->second.first == parent && later->second.second > index)
            return other + " is a later stage than " + folder + " (" + line + ")";
        return std::string();
    };
    // A stage whose directory exists but holds no source file is reported as well, since `folders`
    // has no key for it.
    for (const auto& [parent, list] : stages)
        for (const std::string& stage : list)
            if (folders.count(stage) == 0)
                findings.push_back("src/" + parent + "/README.md: \"Stages:\" names " + stage +
                                   ", which is no folder of src/");

    // Each folder's list, checked against the layers before any include is.
    std::map<std::string, std::vector<std::string>> lists;
    for (const auto& [folder, includes] : folders) {
        const std::string readme = "src/" + folder + "/README.md";
        const std::optional<std::vector<std::string>> list = may_include_list(read_text(src / folder / "README.md"));
        // No value means the line is absent; an empty list is valid and allows no other folder.
        // Skipping here leaves the folder out of `lists`, which the later loops check for.
        if (!list) {
            findings.push_back(readme + ": no line \"May include: …\" naming the folders that " + folder +
                               " may include (relative to src/, comma-separated)");
            continue;
        }
        for (const std::string& allowed : *list) {
            // The chain stops at the first reason, so one listed name gives at most one finding.
            if (folders.count(allowed) == 0)
                findings.push_back(readme + ": \"May include:\" names " + allowed + ", which is no folder of src/");
            else if (folder == "interfaces" && !is_platform(allowed))
                findings.push_back(
                    readme + ": interfaces may include only the platform's folders, but its list names " + allowed);
            else if (is_platform(folder) && !is_platform(allowed) &&
                     !(folder == "platform/host" && allowed == "interfaces"))
                findings.push_back(readme + ": " + folder + " may include only platform folders" +
                                   (folder == "platform/host" ? " and interfaces" : "") + ", but its list names " +
                                   allowed);
            else if (std::string why = against_stages(folder, allowed); !why.empty())
                findings.push_back(readme + ": \"May include:\" names " + allowed + ": " + why);
        }
        // The list is kept as written, entries already reported included, so an include of such a
        // folder is not also called outside the list.
        lists[folder] = *list;
    }
    for (const auto& [folder, list] : lists)
        for (const std::string& other : list) {
            auto back = lists.find(other);
            // Asking for the greater name reports a pair once, under the lesser folder, and passes
            // over a folder that lists itself.
            if (other > folder && back != lists.end() &&
                std::find(back->second.begin(), back->second.end(), folder) != back->second.end())
                findings.push_back("src/" + folder + "/README.md and src/" + other + "/README.md: " + folder + " and " +
                                   other + " each list the other in \"May include:\"");
        }

    // Every include of another folder of the tree, against the including folder's list.
    std::map<std::pair<std::string, std::string>, const IncludeLine*> first_include;
    for (const auto& [folder, includes] : folders) {
        for (const IncludeLine& include : includes) {
            const std::string target = include_folder(include.path, layered, stage_names);
            // Includes without a folder ("db_field.h"), of the folder itself, or of something that
            // is no folder of src/ ("gtest/gtest.h") are not judged.
            if (target.empty() || target == folder || folders.count(target) == 0) continue;
            // emplace keeps the first include for a pair of folders. The pointer stays valid
            // because `folders` is const and outlives this map.
            first_include.emplace(std::make_pair(folder, target), &include);
            if (folder == "interfaces" && !is_platform(target))
                findings.push_back(where(include) + ": interfaces includes only the platform's folders and itself");
            else if (is_platform(folder) && !is_platform(target) &&
                     !(folder == "platform/host" && target == "interfaces"))
                findings.push_back(where(include) + ": " + folder + " reaches the module only through interfaces");
            // Unlike the checks of a list, these are independent: one include can break the stage
            // order and also lie outside the list, giving two findings.
            if (std::string why = against_stages(folder, target); !why.empty())
                findings.push_back(where(include) + ": " + why);
            auto list = lists.find(folder);
            if (list == lists.end()) continue;  // already reported: the folder has no list
            // Names are compared whole, so listing "database" does not cover "database/parser".
            if (std::find(list->second.begin(), list->second.end(), target) == list->second.end())
                findings.push_back(where(include) + ": " + target + " is outside the list of " + folder + " (src/" +
                                   folder + "/README.md, May include: " + joined(list->second) + ")");
        }
    }
    for (const auto& [edge, include] : first_include) {
        const auto& [from, to] = edge;
        auto back = first_include.find({to, from});
        // Both directions are in the map, so the order test keeps a cycle of two from being
        // reported twice.
        if (from < to && back != first_include.end())
            findings.push_back(from + " and " + to + " include each other: " + where(*include) + " and " +
                               where(*back->second));
    }
    return findings;
}

}  // namespace korvane::testing
