// The include rules of src/: every folder's README names, in one line "May include: a, b, c", the
// folders its files may include; layers point one way.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// The folder a path under src/ belongs to, as include lines name it: the first two parts under a
// folder of layers (one without a README or a file of its own, as src/platform/), else the first
// part
// ("database/sql_expr.h" -> "database", "platform/core/guid.h" -> "platform/core"); a stage of
// that folder (`stages`, as "database/parser") when the path lies in one. Empty for a path
// without a folder.
std::string include_folder(std::string_view path, const std::set<std::string>& layered = {"platform"},
                           const std::set<std::string>& stages = {});

// The folders of a README's "May include:" line (comma-separated, blanks and backticks dropped);
// no value when the README has no such line.
std::optional<std::vector<std::string>> may_include_list(std::string_view readme);

// The sub-folders of a README's "Stages:" line, lowest first (as the "May include:" line is read);
// no value when the README has no such line.
std::optional<std::vector<std::string>> stage_list(std::string_view readme);

// What breaks the include rules in the tree at `src`, one text per finding naming the file, the
// include and the folder's list: a folder without a "May include:" line; a list that names no
// folder of the tree; a file that includes a folder outside its folder's list; two folders that
// include each other, or whose lists name each other; src/interfaces/ listing or including a
// module folder; a platform folder listing or including a module folder (src/platform/host/ may
// reach the module through src/interfaces/ alone); a folder whose README declares its stages
// ("Stages: parser, plan, run": sub-folders, each a folder of its own, lowest first) with a
// stage that lists or includes a later stage or the folder itself, or a stage that is no
// sub-folder. Empty when the tree keeps its layers.
std::vector<std::string> check_include_rules(const std::filesystem::path& src);

}  // namespace korvane::testing
