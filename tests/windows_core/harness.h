/*
 * Declares the runner's interface: TEST_CASE defines a static function and registers it before
 * main runs. CHECK and CHECK_EQ call fail(), which throws and so ends the current case. A Row
 * object names a table row in any failure raised while it is in scope. describe() turns compared
 * values into text for CHECK_EQ messages.
 */
#pragma once
// A plain test runner for the Windows core: no Qt, no third-party framework, so it cross-compiles with
// mingw-w64 and runs under Wine. A failed check ends its case; the run ends with "N passed, N failed".

#include <sstream>
#include <string>
#include <vector>

namespace harness {

using CaseFunction = void (*)();

// Constructing one appends a case to the global list; TEST_CASE creates one per case at namespace
// scope.
struct Registration {
    Registration(const char* group, const char* name, CaseFunction function);
};

// Never returns: it throws, which is what lets a failed check end its case at once.
[[noreturn]] void fail(const char* file, int line, const std::string& message);

/// Names the current table row in failure messages while it lives.
class Row {
public:
    explicit Row(std::string label);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

// Uses operator<< when the type can be streamed, which the C++20 requires-expression tests at
// compile time; otherwise it falls back to a fixed placeholder so CHECK_EQ still compiles for any
// comparable type. For std::wstring the non-template overload below wins, since it matches
// exactly.
template <typename T> std::string describe(const T& value) {
    if constexpr (requires(std::ostream & out) { out << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return "(value)";
    }
}

std::string describe(const std::wstring& value);

} // namespace harness

#define HARNESS_JOIN2(a, b) a##b
#define HARNESS_JOIN(a, b) HARNESS_JOIN2(a, b)

// Expands to a forward declaration, a static Registration named registration_<name> holding the
// group, the stringised name and the function pointer, and then the function header that the
// braces after the macro complete. Both are static, so equal case names in different files do not
// clash.
#define TEST_CASE(group, name)                                                                                         \
    static void name();                                                                                                \
    static const harness::Registration HARNESS_JOIN(registration_, name){group, #name, &name};                         \
    static void name()

// The do/while(false) wrapper makes the macro a single statement, so it stays correct inside an
// unbraced if/else.
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            harness::fail(__FILE__, __LINE__, "CHECK(" #condition ")");                                                \
    } while (false)

// Each argument is evaluated once and bound to a const reference, so side effects are not repeated
// in the message. For example, CHECK_EQ(n, 3) with n == 2 fails with "CHECK_EQ(n, 3): 2 != 3".
#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto& harnessActual = (actual);                                                                          \
        const auto& harnessExpected = (expected);                                                                      \
        if (!(harnessActual == harnessExpected))                                                                       \
            harness::fail(__FILE__, __LINE__,                                                                          \
                          "CHECK_EQ(" #actual ", " #expected "): " + harness::describe(harnessActual) +                \
                              " != " + harness::describe(harnessExpected));                                            \
    } while (false)
