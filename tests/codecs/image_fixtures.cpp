/*
 * Turns a fixture name into its .image or .expected path under one folder, worked out on first
 * use; if that folder lacks its complete marker, the fixture script is run once to make the files.
 */
#include "image_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string& fixtureFolder()
{
    static const std::string folder = [] {
        const std::string root = OK_IMAGE_FIXTURES;
        if (!std::filesystem::exists(root + "/complete")) {
            const std::string command = std::string("'") + OK_PYTHON + "' '" + OK_FIXTURE_SCRIPT + "' '" + root + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        return root;
    }();
    return folder;
}

}  // namespace

std::string fixtureImage(const std::string& name)
{
    return fixtureFolder() + "/" + name + ".image";
}

std::string fixtureExpected(const std::string& name)
{
    return fixtureFolder() + "/" + name + ".expected";
}
