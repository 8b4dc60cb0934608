/*
 * Entry point: hands its arguments to runProgram and returns its exit status.
 */
#include "program.hpp"

int main(int argc, char** argv)
{
    return runProgram(argc, argv);
}
