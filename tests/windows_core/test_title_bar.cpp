/*
 * Checks applyTitleBarTheme, which reads the AppsUseLightTheme DWORD and passes a dark flag to a
 * window-attribute setter. Most tests inject recordAttribute to capture that call in place of a
 * real window. The last test uses the default setter on a real window.
 */
#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/registry.h"
#include "platform/windows/title_bar.h"

#include <vector>

namespace {

struct AttributeCall {
    DWORD attribute;
    BOOL value;
    DWORD size;
};

std::vector<AttributeCall> recordedCalls;

HRESULT WINAPI recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    // Reads the value through a BOOL pointer; each test then checks that the size passed equals
    // sizeof(BOOL).
    recordedCalls.push_back(AttributeCall{attribute, *static_cast<const BOOL*>(value), size});
    return S_OK;
}

} // namespace

TEST_CASE("title_bar", appModeChoosesTheTitleBar) {
    const struct {
        DWORD appsUseLightTheme;
        BOOL expectedDark;
    } rows[] = {{0, TRUE}, {1, FALSE}, {2, FALSE}};
    testing::ScopedRegistryValue value(wincore::appsUseLightThemeValue.root, wincore::appsUseLightThemeValue.subKey,
                                       wincore::appsUseLightThemeValue.name);
    for (const auto& row : rows) {
        harness::Row scope("AppsUseLightTheme " + std::to_string(row.appsUseLightTheme));
        value.setDword(row.appsUseLightTheme);
        recordedCalls.clear();
        // A null window is enough here because the recording fake ignores the handle.
        CHECK(wincore::applyTitleBarTheme(nullptr, &recordAttribute));
        CHECK_EQ(recordedCalls.size(), std::size_t{1});
        CHECK_EQ(recordedCalls[0].attribute, DWORD{20});
        CHECK_EQ(recordedCalls[0].value, row.expectedDark);
        CHECK_EQ(recordedCalls[0].size, DWORD{sizeof(BOOL)});
    }
}

TEST_CASE("title_bar", unreadableAppModeChangesNothing) {
    testing::ScopedRegistryValue value(wincore::appsUseLightThemeValue.root, wincore::appsUseLightThemeValue.subKey,
                                       wincore::appsUseLightThemeValue.name);
    value.remove();
    recordedCalls.clear();
    CHECK(!wincore::applyTitleBarTheme(nullptr, &recordAttribute));
    value.setString(L"0");
    CHECK(!wincore::applyTitleBarTheme(nullptr, &recordAttribute));
    // Neither failed read reaches the setter, so a missing or string value leaves the title bar as
    // it was.
    CHECK(recordedCalls.empty());
}

TEST_CASE("title_bar", windowManagerAcceptsTheAttribute) {
    testing::ScopedRegistryValue value(wincore::appsUseLightThemeValue.root, wincore::appsUseLightThemeValue.subKey,
                                       wincore::appsUseLightThemeValue.name);
    value.setDword(0);
    testing::TestWindow window(L"Title bar test");
    CHECK(wincore::applyTitleBarTheme(window.handle()));
}
