#pragma once
// Debian's stb_image, built in one translation unit of ours with only the formats we give it
// (TGA and PIC), reading through a FILE; each format's file guards its header first.

#include "image_decoder.hpp"

#include <cstdio>

DecodeResult decodeWithStb(std::FILE* file, ImageRowSink& sink);
