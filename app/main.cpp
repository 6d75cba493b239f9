/*
 * Parses the command line, then runs the headless or the desktop host, whose return value becomes
 * the exit status.
 */
#include <cstdio>

#include "app/Hosts.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    jv::app::Options o = jv::app::ParseOptions(argc, argv);
    // Errors come before help: with both set, usage goes to stderr and the status is 2, not 0.
    if (!o.errors.empty()) {
        for (auto& e : o.errors) std::fprintf(stderr, "jorvane: %s\n", e.c_str());
        std::fputs(jv::app::UsageText().c_str(), stderr);
        return 2;
    }
    if (o.help) {
        std::fputs(jv::app::HelpText().c_str(), stdout);
        return 0;
    }
    return o.headless ? jv::app::RunHeadless(o) : jv::app::RunDesktop(o);
}
