#pragma once
// An sf::InputStream over a file we opened ourselves, so SFML's decoders read any UTF-8 path,
// wide ones on Windows included (SFML opens files by narrow name only).

#include <SFML/System/InputStream.hpp>

#include <cstdio>

// Moves a stream as fseek does (whence SEEK_SET, SEEK_CUR or SEEK_END), for libraries that read
// through callbacks of that shape; the new position, or -1.
sf::Int64 seekInStream(sf::InputStream& stream, sf::Int64 offset, int whence);

class FileInputStream : public sf::InputStream {
public:
    explicit FileInputStream(std::FILE* file) : file_(file) {}  // not owned

    sf::Int64 read(void* data, sf::Int64 size) override;
    sf::Int64 seek(sf::Int64 position) override;
    sf::Int64 tell() override;
    sf::Int64 getSize() override;

private:
    std::FILE* file_;
};
