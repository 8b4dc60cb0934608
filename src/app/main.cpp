#include "program.hpp"

int main(int, char**)
{
    return runProgram();
}
