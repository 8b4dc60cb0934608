/*
 * Reads, seeks and reports the position and size of a FILE it does not own, through fread and the
 * shared file helpers; seekInStream turns an fseek-style whence into the stream's absolute seek.
 */
#include "file_input_stream.hpp"

#include "io/open_file.hpp"

#include <cstdio>
#include <optional>

sf::Int64 seekInStream(sf::InputStream& stream, sf::Int64 offset, int whence)
{
    sf::Int64 base = 0;
    if (whence == SEEK_CUR)
        base = stream.tell();
    else if (whence == SEEK_END)
        base = stream.getSize();
    // A negative base means tell or getSize failed and returned -1; a target before the start is
    // refused too. For example, SEEK_END with -10 on a 100-byte stream seeks to 90.
    if (base < 0 || base + offset < 0)
        return -1;
    // Succeeds only when the stream lands exactly on the target.
    return stream.seek(base + offset) == base + offset ? base + offset : -1;
}

sf::Int64 FileInputStream::read(void* data, sf::Int64 size)
{
    // A zero or negative size reads nothing, so no negative value is cast to size_t.
    if (size <= 0)
        return 0;
    return static_cast<sf::Int64>(std::fread(data, 1, static_cast<std::size_t>(size), file_));
}

sf::Int64 FileInputStream::seek(sf::Int64 position)
{
    if (position < 0 || !seekFile(file_, static_cast<std::uint64_t>(position)))
        return -1;
    return position;
}

sf::Int64 FileInputStream::tell()
{
    const std::optional<std::uint64_t> position = filePosition(file_);
    return position ? static_cast<sf::Int64>(*position) : -1;
}

sf::Int64 FileInputStream::getSize()
{
    const std::optional<std::uint64_t> length = fileLength(file_);
    return length ? static_cast<sf::Int64>(*length) : -1;
}
