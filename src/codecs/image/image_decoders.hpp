/*
 * Declares a sniff and a decode for each format the decoder table lists. Each pair has exactly the
 * signatures of ImageDecoder's two function pointers, so it can fill one row of that table. A
 * sniff is given the file's first bytes and their count, and a decode gets the file rewound to its
 * start.
 */
#pragma once
// The decoders of the table in image_decoders.cpp, one file each: <format>_decode_<library>.cpp
// for a library's, <format>_decode.cpp for a reader of our own.

#include "image_decoder.hpp"

bool sniffPng(const unsigned char* head, std::size_t size);
DecodeResult decodePng(std::FILE* file, ImageRowSink& sink);
bool sniffJpeg(const unsigned char* head, std::size_t size);
DecodeResult decodeJpeg(std::FILE* file, ImageRowSink& sink);
bool sniffGif(const unsigned char* head, std::size_t size);
DecodeResult decodeGif(std::FILE* file, ImageRowSink& sink);
bool sniffBmp(const unsigned char* head, std::size_t size);
DecodeResult decodeBmp(std::FILE* file, ImageRowSink& sink);
bool sniffPsd(const unsigned char* head, std::size_t size);
DecodeResult decodePsd(std::FILE* file, ImageRowSink& sink);
bool sniffHdr(const unsigned char* head, std::size_t size);
DecodeResult decodeHdr(std::FILE* file, ImageRowSink& sink);
bool sniffPic(const unsigned char* head, std::size_t size);
DecodeResult decodePic(std::FILE* file, ImageRowSink& sink);
bool sniffPnm(const unsigned char* head, std::size_t size);
DecodeResult decodePnm(std::FILE* file, ImageRowSink& sink);
bool sniffQoi(const unsigned char* head, std::size_t size);
DecodeResult decodeQoi(std::FILE* file, ImageRowSink& sink);
bool sniffWebp(const unsigned char* head, std::size_t size);
DecodeResult decodeWebp(std::FILE* file, ImageRowSink& sink);
bool sniffTiff(const unsigned char* head, std::size_t size);
DecodeResult decodeTiff(std::FILE* file, ImageRowSink& sink);
// TGA's pair comes last here as in the table, which asks its sniff only after every other format
// has declined.
bool sniffTga(const unsigned char* head, std::size_t size);
DecodeResult decodeTga(std::FILE* file, ImageRowSink& sink);
