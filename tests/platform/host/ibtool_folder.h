// For host tests that run ibtool on an infobase in a folder of their own ("<folder>/ib").
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"

namespace hosttest {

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

}  // namespace hosttest
