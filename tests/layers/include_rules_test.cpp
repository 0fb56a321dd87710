// The include rules of src/: the check itself over small trees, and the real tree.
#include "layers/include_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvane::testing::check_include_rules;
using korvane::testing::include_folder;
using korvane::testing::may_include_list;

// The paths are plain text here and nothing is read from disk, so layers and stages are handed in
// as sets instead of being found in a tree.
TEST(IncludeRulesTest, FolderOfAnIncludePath) {
    // These cases use the default arguments: "platform" is the one folder of layers and there are
    // no stages. That is why "query/parse/reader.h" belongs to "query", while
    // "platform/host/sub/x.h" keeps two parts.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"database/sql_expr.h", "database"},
        {"platform/core/guid.h", "platform/core"},
        {"platform/host/sub/x.h", "platform/host"},
        {"query/parse/reader.h", "query"},
        {"platform/x.h", ""},
        {"sql_expr.h", ""},
        {"/usr/x.h", ""},
        {"platform//x.h", ""},
    };
    // The path is streamed into the message because the loop shares one EXPECT_EQ and its line
    // number would not tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(include_folder(c.path), c.folder) << c.path;
    // Another folder of layers.
    EXPECT_EQ(include_folder("query/compiler/node.h", {"platform", "query"}), "query/compiler");
    // Once "query" is layered, a file directly in it belongs to no folder, just as with
    // "platform/x.h".
    EXPECT_EQ(include_folder("query/node.h", {"platform", "query"}), "");
    // The stages of a folder.
    const std::set<std::string> stages{"database/parser", "query/compiler/passes"};
    // The set holds the whole name "database/parser", not "parser" alone, so the lookup takes the
    // path up to its second slash.
    EXPECT_EQ(include_folder("database/parser/lexer.h", {"platform"}, stages), "database/parser");
    // "database/plan" is not among the stages, so the sub-folder counts as part of "database".
    EXPECT_EQ(include_folder("database/plan/planner.h", {"platform"}, stages), "database");
    // The name of a stage followed by an extension is a file. With no slash after "parser" there
    // is no sub-folder to look up.
    EXPECT_EQ(include_folder("database/parser.h", {"platform"}, stages), "database");
    // Layers and stages combine: "query" is layered, so the folder is "query/compiler", and the
    // stage is looked for one part further, giving three parts.
    EXPECT_EQ(include_folder("query/compiler/passes/a.h", {"platform", "query"}, stages), "query/compiler/passes");
    // The counterpart under a layered folder: "passes.h" is a file of "query/compiler", not a part
    // of its stage.
    EXPECT_EQ(include_folder("query/compiler/passes.h", {"platform", "query"}, stages), "query/compiler");
}

// may_include_list takes the README's text, so these cases need no files. They fix the difference
// between an empty list and no value, which check_include_rules turns into different results.
TEST(IncludeRulesTest, ReadsTheMayIncludeLine) {
    using List = std::vector<std::string>;
    // The CRLF case has a blank and a carriage return after the last backtick; all three have to
    // go for "schema" to compare equal. The case without a final newline makes sure that the last
    // line of a text is read too.
    const struct {
        const char* readme;
        // No value stands for a README without the line, and an engaged empty list for a line that
        // names nothing. A comparison of optionals tells the two apart.
        std::optional<List> list;
    } cases[] = {
        {"# database\n\nMay include: interfaces, platform/core, schema\n",
         List{"interfaces", "platform/core", "schema"}},
        {"May include: `interfaces`,`schema` \r\n", List{"interfaces", "schema"}},
        {"May include: interfaces", List{"interfaces"}},
        {"May include:\n", List{}},
        {"# x\nUses core only.\n", std::nullopt},
        {"It says May include: schema inside a line.\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(may_include_list(c.readme), c.list) << c.readme;
}

// A tree of files under a fresh directory, removed at the end.
class SourceTree {
public:
    // The keys are paths relative to the root, which takes the place of src/, so they carry no
    // "src/" of their own.
    explicit SourceTree(const std::map<std::string, std::string>& files) {
        // The counter separates the trees of one process and the process id those of test programs
        // running side by side. A shared directory would let files of one case leak into the
        // findings of another.
        static int count = 0;
        root_ = fs::path(::testing::TempDir()) /
                ("include_rules_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        for (const auto& [path, text] : files) {
            // An ofstream does not create directories, so the parents have to exist before the
            // file is opened. For a directory that is already there the call does nothing.
            fs::create_directories((root_ / path).parent_path());
            // The stream is a temporary that is flushed and closed at the end of the statement, so
            // the file is complete before the check reads it. Binary mode writes the line ends as
            // the case gives them.
            std::ofstream(root_ / path, std::ios::binary) << text;
        }
    }
    ~SourceTree() {
        // The overload with an error code reports failure without a filesystem_error; one that
        // left the destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // The reference is good for as long as the tree lives, and so are the files below it.
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// The folders every case starts from: the platform's core and the interfaces.
std::map<std::string, std::string> base_tree() {
    // These folders must give no finding themselves, or each case would have to expect it: both
    // have a source file, a README and a list that covers their includes. The list of
    // platform/core names itself, which the check accepts. As platform has neither a README nor a
    // file of its own, the check finds it to be layered.
    return {
        {"platform/core/README.md", "# core\n\nMay include: platform/core\n"},
        {"platform/core/guid.h", "#pragma once\n#include <cstdint>\n"},
        {"interfaces/README.md", "# interfaces\n\nMay include: platform/core\n"},
        {"interfaces/record_set.h", "#pragma once\n#include \"platform/core/guid.h\"\n"},
    };
}

// Each case goes through the whole check, from files on disk to the finished texts. In "an include
// in angle brackets and a nested folder", src/query/parse/reader.cpp belongs to "query", whose
// list is empty; its include resolves to "schema", a known folder, so the one finding ends in "May
// include: (none)".
TEST(IncludeRulesTest, FindsWhatBreaksTheRules) {
    using Files = std::map<std::string, std::string>;
    // One mistake can give several findings. In "a stage that reaches a later stage or its
    // folder", the second include of database/run/runner.h yields two: "database" is the folder
    // that declares the stage, and it is missing from the stage's list. The two stages also
    // include each other, which adds a finding at the end.
    const struct {
        // Serves as the trace text, so a failure names its case.
        const char* what;
        // Laid over base_tree(), so a case gives just what it adds or replaces.
        Files files;
        // The full texts in the order the check produces them: stages, lists, pairs of lists,
        // includes, pairs of includes. A new message or a changed order in check_include_rules has
        // to be followed here.
        std::vector<std::string> findings;
    } cases[] = {
        {"layers that point one way",
         {{"schema/README.md", "May include: interfaces, platform/core\n"},
          {"schema/db_table.h", "#include \"interfaces/record_set.h\"\n#include \"db_field.h\"\n#include <vector>\n"},
          {"database/README.md", "Uses the schema.\n\nMay include: interfaces, platform/core, schema\n"},
          {"database/sql_expr.cpp", "#include \"database/sql_expr.h\"\n#include \"schema/db_table.h\"\n"},
          {"database/sql_expr.h", "#pragma once\n#include <gtest/gtest.h>\n#include \"third/party.h\"\n"}},
         {}},
        {"an include outside the folder's list",
         {{"schema/README.md", "May include: interfaces, platform/core\n"},
          {"schema/db_table.h", "#pragma once\n"},
          {"database/README.md", "May include: interfaces, platform/core\n"},
          {"database/sql_expr.cpp",
           "// The expressions.\n#include \"interfaces/record_set.h\"\n#include "
           "\"schema/db_table.h\"\n"}},
         {"src/database/sql_expr.cpp:3: #include \"schema/db_table.h\": schema is outside the list "
          "of database "
          "(src/database/README.md, May include: interfaces, platform/core)"}},
        {"an include in angle brackets and a nested folder",
         {{"schema/README.md", "May include: platform/core\n"},
          {"schema/db_table.h", "#pragma once\n"},
          {"query/README.md", "May include:\n"},
          {"query/parse/reader.cpp", "  #  include <schema/db_table.h>\n"}},
         {"src/query/parse/reader.cpp:1: #include \"schema/db_table.h\": schema is outside the "
          "list of query "
          "(src/query/README.md, May include: (none))"}},
        {"a folder without its line",
         {{"users/README.md", "# users\n\nUses core.\n"},
          {"users/user.h", "#include \"interfaces/record_set.h\"\n"},
          {"eventlog/event_log.h", "#pragma once\n"}},
         {"src/eventlog/README.md: no line \"May include: …\" naming the folders that eventlog may "
          "include "
          "(relative to src/, comma-separated)",
          "src/users/README.md: no line \"May include: …\" naming the folders that users may "
          "include "
          "(relative to src/, comma-separated)"}},
        {"a list naming no folder",
         {{"users/README.md", "May include: interfaces, platform/cor\n"}, {"users/user.h", "\n"}},
         {"src/users/README.md: \"May include:\" names platform/cor, which is no folder of src/"}},
        {"two folders that include each other",
         {{"database/README.md", "May include: platform/core, stmttext\n"},
          {"database/sql_expr.h", "#pragma once\n"},
          {"database/runner.cpp", "#include \"stmttext/writer.h\"\n"},
          {"stmttext/README.md", "May include: platform/core\n"},
          {"stmttext/writer.h", "#pragma once\n"},
          {"stmttext/writer.cpp", "#include \"stmttext/writer.h\"\n#include \"database/sql_expr.h\"\n"}},
         {"src/stmttext/writer.cpp:2: #include \"database/sql_expr.h\": database is outside the "
          "list of stmttext "
          "(src/stmttext/README.md, May include: platform/core)",
          "database and stmttext include each other: src/database/runner.cpp:1: #include "
          "\"stmttext/writer.h\" "
          "and src/stmttext/writer.cpp:2: #include \"database/sql_expr.h\""}},
        {"two lists that name each other",
         {{"infobase/README.md", "May include: users\n"},
          {"infobase/a.h", "\n"},
          {"users/README.md", "May include: interfaces, infobase\n"},
          {"users/b.h", "\n"}},
         {"src/infobase/README.md and src/users/README.md: infobase and users each list the other "
          "in "
          "\"May include:\""}},
        {"interfaces reaching a module folder",
         {{"dataaccess/README.md", "May include: interfaces, platform/core\n"},
          {"dataaccess/table_record_ref.h", "#pragma once\n"},
          {"interfaces/object_cache.h", "#include \"dataaccess/table_record_ref.h\"\n"}},
         {"src/interfaces/object_cache.h:1: #include \"dataaccess/table_record_ref.h\": interfaces "
          "includes only "
          "the platform's folders and itself",
          "src/interfaces/object_cache.h:1: #include \"dataaccess/table_record_ref.h\": dataaccess "
          "is outside the "
          "list of interfaces (src/interfaces/README.md, May include: platform/core)"}},
        {"interfaces listing a module folder",
         {{"schema/README.md", "May include: platform/core\n"},
          {"schema/db_table.h", "\n"},
          {"interfaces/README.md", "May include: platform/core, schema\n"}},
         {"src/interfaces/README.md: interfaces may include only the platform's folders, but its "
          "list names schema"}},
        {"the host reaching the module past the interfaces",
         {{"users/README.md", "May include: interfaces, platform/core\n"},
          {"users/infobase_user.h", "\n"},
          {"platform/host/README.md", "May include: interfaces, platform/core, users\n"},
          {"platform/host/users_command.h",
           "#include \"interfaces/record_set.h\"\n#include \"users/infobase_user.h\"\n"}},
         {"src/platform/host/README.md: platform/host may include only platform folders and "
          "interfaces, but its "
          "list names users",
          "src/platform/host/users_command.h:2: #include \"users/infobase_user.h\": platform/host "
          "reaches the "
          "module only through interfaces"}},
        {"a folder of layers besides the platform",
         {{"query/nodes/README.md", "May include: platform/core\n"},
          {"query/nodes/node.h", "\n"},
          {"query/compiler/README.md", "May include: interfaces, query/nodes\n"},
          {"query/compiler/compiler.cpp", "#include \"query/nodes/node.h\"\n#include \"metadata/core/md.h\"\n"},
          {"metadata/core/README.md", "May include: interfaces\n"},
          {"metadata/core/md.h", "\n"}},
         {"src/query/compiler/compiler.cpp:2: #include \"metadata/core/md.h\": metadata/core is "
          "outside the list "
          "of query/compiler (src/query/compiler/README.md, May include: interfaces, "
          "query/nodes)"}},
        {"stages that point one way",
         {{"database/README.md", "Stages: parser, run\n\nMay include: interfaces, database/parser, database/run\n"},
          {"database/component.cpp", "#include \"database/run/runner.h\"\n"},
          {"database/parser/README.md", "May include: interfaces\n"},
          {"database/parser/lexer.h", "#include \"interfaces/record_set.h\"\n"},
          {"database/run/README.md", "May include: database/parser\n"},
          {"database/run/runner.h", "#include \"database/parser/lexer.h\"\n"}},
         {}},
        {"a stage that reaches a later stage or its folder",
         {{"database/README.md", "Stages: parser, run\n\nMay include: database/parser, database/run\n"},
          {"database/component.h", "\n"},
          {"database/parser/README.md", "May include: database/run\n"},
          {"database/parser/lexer.h", "#include \"database/run/runner.h\"\n"},
          {"database/run/README.md", "May include: database/parser\n"},
          {"database/run/runner.h", "#include \"database/parser/lexer.h\"\n#include \"database/component.h\"\n"}},
         {"src/database/parser/README.md: \"May include:\" names database/run: database/run is a "
          "later stage than database/parser (src/database/README.md, Stages: parser, run)",
          "src/database/parser/README.md and src/database/run/README.md: database/parser and "
          "database/run each list the other in \"May include:\"",
          "src/database/parser/lexer.h:1: #include \"database/run/runner.h\": database/run is a "
          "later stage than database/parser (src/database/README.md, Stages: parser, run)",
          "src/database/run/runner.h:2: #include \"database/component.h\": database/run is a "
          "stage of database and stands below it (src/database/README.md, Stages: parser, run)",
          "src/database/run/runner.h:2: #include \"database/component.h\": database is outside "
          "the list of database/run (src/database/run/README.md, May include: database/parser)",
          "database/parser and database/run include each other: src/database/parser/lexer.h:1: "
          "#include \"database/run/runner.h\" and src/database/run/runner.h:1: #include "
          "\"database/parser/lexer.h\""}},
        {"a stage that is no folder",
         {{"database/README.md", "Stages: parser, plan\n\nMay include: database/parser\n"},
          {"database/parser/README.md", "May include:\n"},
          {"database/parser/lexer.h", "\n"}},
         {"src/database/README.md: \"Stages:\" names database/plan, which is no folder of src/"}},
        {"a platform layer listing the interfaces",
         {{"platform/engine/README.md", "May include: platform/core, interfaces\n"}, {"platform/engine/x.h", "\n"}},
         {"src/platform/engine/README.md: platform/engine may include only platform folders, but "
          "its list names "
          "interfaces"}},
    };
    // Each round builds its own tree and drops it before the next, so the cases do not depend on
    // their order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = base_tree();
        // Assignment replaces a file of the base tree, where insert would keep the old one. The
        // case "interfaces listing a module folder" needs this to swap in its own
        // interfaces/README.md.
        for (const auto& [path, text] : c.files) files[path] = text;
        const SourceTree tree(files);
        // Whole vectors are compared, so an extra finding fails the case as much as a missing one.
        // The texts say "src/" although the directory has another name, because the check writes
        // that prefix itself.
        EXPECT_EQ(check_include_rules(tree.root()), c.findings);
    }
}

// Runs the same check on the project's own sources, so an include against the rules fails the
// tests. A new folder with source files needs a README with a "May include:" line to pass.
TEST(IncludeRulesTest, SourceTreeKeepsItsLayers) {
    // The directory is handed over as src, so its direct children are taken as folders or folders
    // of layers. It has to exist, since a directory_iterator over a missing path throws.
    const std::vector<std::string> findings = check_include_rules(KORVANE_SOURCE_DIR);
    std::string text;
    // Each finding gets its own line, so that one failed run shows the complete list.
    for (const std::string& finding : findings) text += finding + "\n";
    EXPECT_TRUE(findings.empty()) << text;
}

}  // namespace
