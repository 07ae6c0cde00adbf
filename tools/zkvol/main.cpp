/*
 * Hands the arguments after the program name to ZkvolMain and turns a lost write to standard
 * output into a failure status.
 */
#include "Command.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandIo io{std::cout, std::cerr};
    const int status = ZkvolMain(args, io);
    std::cout.flush();
    if (!std::cout && status == ExitOk) {
        std::cerr << "zkvol: could not write the output\n";
        return ExitError;
    }
    return status;
}
