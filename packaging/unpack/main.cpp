// sample-request-unpack: run by the customers' setup program (packaging/nsis/NSIS.template.in),
// which carries it inside its own data. Finds the payload the hand-out appended to the setup
// program and writes it into the install folder, with the list the uninstaller removes: all of
// it, or nothing of it when the payload is refused.
//   sample-request-unpack --version SETUP   prints the version the payload was handed out as
//   sample-request-unpack SETUP FOLDER      writes the payload's files into FOLDER
// Exit status 0 on success; otherwise a line on the standard output (the setup program's
// details) says what failed.

#include "maker/handout/PayloadUnpacking.h"

#include <cstdio>
#include <cwchar>
#include <exception>
#include <filesystem>
#include <string>

namespace {

int usage() {
    std::puts("usage: sample-request-unpack --version SETUP | SETUP FOLDER");
    return 2;
}

} // namespace

// Wide arguments: install folders are often named in Chinese.
int wmain(int argc, wchar_t* argv[]) {
    if (argc == 3 && std::wcscmp(argv[1], L"--version") == 0) {
        const auto trailer = setup_payload::readTrailer(std::filesystem::path(argv[2]));
        if (!trailer) {
            std::fputs("no payload", stdout);
            return 1;
        }
        std::fputs(trailer->version.c_str(), stdout);
        return 0;
    }
    if (argc != 3)
        return usage();
    const std::filesystem::path folder(argv[2]);
    setup_payload::Unpacked unpacked;
    try {
        unpacked = setup_payload::installPayload(std::filesystem::path(argv[1]), folder);
    } catch (const std::exception& error) {
        // Unwound, so the staging folder is gone; the setup program shows the line.
        unpacked.problem = std::string("cannot unpack: ") + error.what();
    }
    if (!unpacked.problem.empty()) {
        std::printf("%s\n", unpacked.problem.c_str());
        return 1;
    }
    std::printf("%zu files\n", unpacked.files.size());
    return 0;
}
