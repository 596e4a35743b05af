/*
 * Keeps a global list of cases that TEST_CASE registrations fill during static initialisation, and
 * runs them in registration order, optionally only those of one group. A failing check throws
 * CheckFailed out of the case. runCase catches it, or any other exception, and turns it into a
 * message, so one bad case never stops the run. Row labels active at the moment of failure are
 * appended to the message. The exit code is 0 when all passed, 1 when any failed, and 2 when no
 * case matched.
 */
#include "harness.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace harness {

namespace {

// group and name are kept as raw pointers; TEST_CASE passes string literals, which live for the
// whole program.
struct Case {
    const char* group;
    const char* name;
    CaseFunction function;
};

struct CheckFailed {
    std::string message;
};

// A function-local static is built on first use, so Registration objects in other files can append
// to it during their own static initialisation, whatever the order across files.
std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

// Stack of labels from the Row objects currently alive, innermost last.
std::vector<std::string>& rows() {
    static std::vector<std::string> labels;
    return labels;
}

// Runs one case; the message is empty when it passed.
std::string runCase(const Case& entry) {
    // Each case starts with no row labels.
    rows().clear();
    try {
        entry.function();
        return {};
    } catch (const CheckFailed& failure) {
        // The message was already given its file, line and row labels by fail().
        return failure.message;
    } catch (const std::exception& error) {
        return std::string("unexpected exception: ") + error.what();
    } catch (...) {
        return "unexpected exception";
    }
}

} // namespace

Registration::Registration(const char* group, const char* name, CaseFunction function) {
    cases().push_back(Case{group, name, function});
}

// Builds "file:line: message" and appends each live row label, outermost first. For example, a
// failure inside one Row "a" reads "x.cpp:12: CHECK(ok) [row: a]".
void fail(const char* file, int line, const std::string& message) {
    std::string text = std::string(file) + ":" + std::to_string(line) + ": " + message;
    for (const std::string& label : rows())
        text += " [row: " + label + "]";
    throw CheckFailed{text};
}

Row::Row(std::string label) {
    rows().push_back(std::move(label));
}

// Rows are scoped objects, so they end in reverse order of creation and popping the last label
// removes this row's own.
Row::~Row() {
    rows().pop_back();
}

std::string describe(const std::wstring& value) {
    std::string narrow;
    for (wchar_t c : value)
        narrow += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return "\"" + narrow + "\"";
}

} // namespace harness

// Usage: windows_core_tests [group]. With a group, only that group's cases run.
int main(int argc, char** argv) {
    // Without an argument group stays null, and every case runs.
    const char* group = argc > 1 ? argv[1] : nullptr;
    int passed = 0;
    int failed = 0;
    for (const auto& entry : harness::cases()) {
        if (group != nullptr && std::strcmp(group, entry.group) != 0)
            continue;
        const std::string failure = harness::runCase(entry);
        if (failure.empty()) {
            ++passed;
            std::printf("PASS %s/%s\n", entry.group, entry.name);
        } else {
            ++failed;
            std::printf("FAIL %s/%s: %s\n", entry.group, entry.name, failure.c_str());
        }
        // Flushing after each line keeps finished results visible even if a later case brings the
        // process down.
        std::fflush(stdout);
    }
    // A group name that matches nothing counts as a usage error (exit 2) rather than an empty
    // success.
    if (passed + failed == 0) {
        std::printf("no test case in group \"%s\"\n", group ? group : "");
        return 2;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
