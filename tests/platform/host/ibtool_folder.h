// For host tests that run ibtool on an infobase in a folder of their own ("<folder>/ib").
#pragma once

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"

namespace hosttest {

// A reference's 32 hexadecimal digits after its table number ("1:…") become "(id)": they are new
// in every run.
inline std::string masked_ids(std::string text) {
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end - at - 1 == 32) text.replace(at + 1, 32, "(id)");
    }
    return text;
}

// Each case's text run by `tool` (a fixture's ibtool, "@" standing for its infobase) as
// `--format FORMAT query @ TEXT`: status 0, the case's whole output, nothing on the standard error.
template <class Tool, class Cases>
void expect_query_outputs(Tool&& tool, const std::string& format, const Cases& cases) {
    for (const auto& c : cases) {
        const ChildResult result = tool({"--format", format, "query", "@", c.text});
        EXPECT_EQ(result.status, 0) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
}

class IbtoolFolder {
protected:
    // Makes the folder "/tmp/<prefix>-XXXXXX"; the infobase's path is base_.
    void makeFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        base_ = dir_ + "/ib";
    }
    void removeFolder() { std::filesystem::remove_all(dir_); }

    ChildResult tool(const std::vector<std::string>& args) { return run_child(IBTOOL_PATH, args, {}, english); }
    std::string ok(const std::vector<std::string>& args) {
        const ChildResult result = tool(args);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        return result.out;
    }
    std::string csv(const std::string& batch) { return ok({"--format", "csv", "sql", base_, batch}); }

    std::string dir_;
    std::string base_;
};

// A test whose commands name its infobase ("<folder>/ib", the folder "/tmp/<prefix>-XXXXXX") by "@".
class IbtoolAtFolderTest : public ::testing::Test {
protected:
    explicit IbtoolAtFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        std::string pattern = "/tmp/" + prefix_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // ibtool with the arguments; the infobase's directory stands where "@" is.
    ChildResult tool(std::vector<std::string> args) {
        for (std::string& arg : args)
            if (arg == "@") arg = dir_ + "/ib";
        return run_child(IBTOOL_PATH, args, {}, english);
    }
    std::string ok(std::vector<std::string> args) {
        const ChildResult result = tool(std::move(args));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    std::string prefix_;
    std::string dir_;
};

}  // namespace hosttest
