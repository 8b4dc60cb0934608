#pragma once
// While it lives, SFML's error stream drops the one line SFML writes on every window it creates
// where the display cannot switch vertical sync (Xvfb, some remote displays): SFML turns it off
// itself when it makes the window, and off is what the program wants. Every other line SFML
// writes meanwhile goes on to standard error as it would have.

#include <streambuf>
#include <string>

class QuietWindowCreation {
public:
    QuietWindowCreation();
    ~QuietWindowCreation();
    QuietWindowCreation(const QuietWindowCreation&) = delete;
    QuietWindowCreation& operator=(const QuietWindowCreation&) = delete;

private:
    class LineFilter : public std::streambuf {
    public:
        explicit LineFilter(std::streambuf* next) : next_(next) {}
        // Passes on a line not yet ended, for the end of the filter's life.
        void flushPartialLine();

    protected:
        int overflow(int c) override;

    private:
        std::streambuf* next_;
        std::string line_;
    };

    std::streambuf* original_;
    LineFilter filter_;
};
