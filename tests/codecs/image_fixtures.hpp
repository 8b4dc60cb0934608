#pragma once
// The image files make_fixtures.py writes (Pillow, ImageMagick, cjpeg and files made by hand),
// each <name>.image beside <name>.expected, the data file Image to Data must write for it. CTest
// makes them once per build (the fixture test codecs_image_fixtures); a test program run on its
// own makes them where they are missing.

#include <string>

std::string fixtureImage(const std::string& name);
std::string fixtureExpected(const std::string& name);
