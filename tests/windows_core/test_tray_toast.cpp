/*
 * Tests the tray-notification code through fake shell calls. FakeShell logs each notify-icon
 * message and app id request and answers as each row sets, so open, show and close can be traced
 * as call strings. Other tests cover the helpers the tray code builds on: GUID parsing, cutting
 * text into fixed fields without splitting a surrogate pair, building the NOTIFYICONDATAW record,
 * loading icons from PNG and icon files, and filtering tray callback messages. A last test makes a
 * round trip with the system shell when a notification area exists.
 */
#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/tray_icon_image.h"
#include "platform/windows/tray_toast_data.h"
#include "platform/windows/tray_toasts.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The client's activation GUID, as the notifier hands it over.
constexpr wchar_t activationGuidText[] = L"6f0c7a52-3d8e-4b1a-9c47-2e5d8b13a9f4";
// The binary form of activationGuidText; parsed GUIDs and every record's guidItem are compared
// against it.
constexpr GUID activationGuid = {0x6f0c7a52, 0x3d8e, 0x4b1a, {0x9c, 0x47, 0x2e, 0x5d, 0x8b, 0x13, 0xa9, 0xf4}};

// A 16 x 16 red PNG picture.
const std::vector<BYTE> pngPicture = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0xf3, 0xff, 0x61, 0x00,
    0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x21, 0xa7, 0xf1, 0x9f, 0x12, 0xcc,
    0x30, 0x6a, 0xc0, 0xa8, 0x01, 0xa3, 0x06, 0x0c, 0x17, 0x03, 0x00, 0x53, 0x06, 0x0d, 0x1f, 0x80, 0x04,
    0xb4, 0x2d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The same picture inside a Windows icon file (one directory entry pointing at the PNG).
std::vector<BYTE> iconFileOf(const std::vector<BYTE>& png) {
    const auto size = static_cast<DWORD>(png.size());
    std::vector<BYTE> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // Appends the PNG's size as four bytes, lowest first, with shifts of 0, 8, 16 and 24.
    for (int shift = 0; shift < 32; shift += 8)
        file.push_back(static_cast<BYTE>(size >> shift));
    file.insert(file.end(), {22, 0, 0, 0});
    // The PNG follows the header bytes unchanged.
    file.insert(file.end(), png.begin(), png.end());
    return file;
}

// A file in the temporary folder, removed again with the object.
class TempFile {
public:
    // Writes the bytes at construction. The stream is a temporary, so it is flushed and closed
    // before the constructor returns, and the file is complete before any test reads it.
    TempFile(const wchar_t* name, const std::vector<BYTE>& bytes) {
        wchar_t folder[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, folder);
        m_path = std::wstring(folder) + name;
        std::ofstream(m_path.c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Deletes the file when the object goes; copying is deleted, so each path has one owner and is
    // deleted once.
    ~TempFile() { DeleteFileW(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

// Returns the width of the colour bitmap, or of the mask when there is no colour bitmap, and 0
// when GetIconInfo fails. GetIconInfo hands back bitmaps that the caller must delete, hence the
// DeleteObject calls.
int iconWidth(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// What the fake shell answers, and what it was sent.
struct FakeShell {
    // Counts down on each add and refuses while it is still positive: 1 refuses only the first
    // add, 2 the first two.
    int addsToRefuse = 0;
    bool refuseModify = false;
    HRESULT appIdAnswer = S_OK;
    std::wstring appId;
    std::string calls;
    // Copies of every record sent, in order, so tests can inspect the one added first and the last
    // one sent.
    std::vector<NOTIFYICONDATAW> records;
};

FakeShell shell;

BOOL WINAPI fakeNotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
    shell.records.push_back(*data);
    switch (message) {
    case NIM_ADD:
        shell.calls += "add ";
        // Post-decrement compares before lowering: starting at 1, the first add sees 1 and is
        // refused, and the next sees 0 and succeeds.
        return shell.addsToRefuse-- > 0 ? FALSE : TRUE;
    case NIM_MODIFY:
        shell.calls += "modify ";
        return !shell.refuseModify;
    case NIM_DELETE:
        shell.calls += "delete ";
        return TRUE;
    case NIM_SETVERSION:
        // Logs whether the version request asked for version 4, so a wrong version shows in the
        // call string.
        shell.calls += data->uVersion == NOTIFYICON_VERSION_4 ? "version4 " : "version? ";
        return TRUE;
    default:
        shell.calls += "other ";
        return FALSE;
    }
}

HRESULT WINAPI fakeSetAppId(PCWSTR appId) {
    shell.appId = appId;
    return shell.appIdAnswer;
}

const wincore::TrayShellCalls fakeCalls{&fakeNotifyIcon, &fakeSetAppId};

// Every test uses the same name, app id and activation GUID and varies only the icon path; the
// tests expect those fixed values back in the records.
wincore::TrayToastSettings settingsWithIcon(std::wstring iconPath) {
    return wincore::TrayToastSettings{L"KorvaneVPN", L"KorvaneVPN.KorvaneVPN", activationGuid, std::move(iconPath)};
}

// Reads a fixed field up to its first null, so anything left after the terminator, such as the
// 0xFF fill below, is ignored.
std::wstring fieldText(const wchar_t* field) {
    return std::wstring(field);
}

} // namespace

// Braces and upper case are accepted. One digit short, a non-hex character, a hyphen moved one
// place and an unmatched brace are each refused.
TEST_CASE("tray_toast", guidTextParsedExactlyOrRefused) {
    const struct {
        const wchar_t* text;
        bool valid;
    } rows[] = {
        {activationGuidText, true},
        {L"{6F0C7A52-3D8E-4B1A-9C47-2E5D8B13A9F4}", true},
        {L"", false},
        {L"6f0c7a52-3d8e-4b1a-9c47-2e5d8b13a9f", false},
        {L"6f0c7a52-3d8e-4b1a-9c47-2e5d8b13a9fg", false},
        {L"6f0c7a523-d8e-4b1a-9c47-2e5d8b13a9f4", false},
        {L"{6f0c7a52-3d8e-4b1a-9c47-2e5d8b13a9f4", false},
    };
    for (const auto& row : rows) {
        harness::Row scope(harness::describe(std::wstring(row.text)));
        const std::optional<GUID> guid = wincore::parseGuid(row.text);
        CHECK_EQ(guid.has_value(), row.valid);
        if (guid)
            CHECK(IsEqualGUID(*guid, activationGuid));
    }
}

TEST_CASE("tray_toast", textsCutToTheFieldWithoutSplittingAPair) {
    // The pair takes two wchar_t units, and keeping only its first unit would leave a lone high
    // surrogate.
    const std::wstring pair = L"\xD83D\xDE00"; // one character outside the basic plane
    // With 7 units of room, "abcdef" plus the pair needs 8, so the pair is dropped whole and 6
    // remain; "abcde" plus the pair is exactly 7 and is kept, and only the x is cut.
    const struct {
        const char* label;
        std::wstring text;
        std::wstring expected;
    } rows[] = {
        {"fits", L"abc", L"abc"},
        {"exactly the room left by the terminator", L"abcdefg", L"abcdefg"},
        {"one too long", L"abcdefgh", L"abcdefg"},
        {"pair across the end", L"abcdef" + pair, L"abcdef"},
        {"pair just inside", L"abcde" + pair + L"x", L"abcde" + pair},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        // Eight units leave room for 7 characters plus a terminator; the 0xFF fill shows that
        // copyTruncated writes the terminator itself.
        wchar_t field[8];
        std::memset(field, 0xFF, sizeof field);
        wincore::copyTruncated(field, row.text);
        CHECK_EQ(fieldText(field), row.expected);
    }
}

TEST_CASE("tray_toast", toastRecordCarriesIdentityTextsAndPicture) {
    // An identity with no window and a stock icon, enough for toastData to fill a record.
    const wincore::TrayIconIdentity identity{nullptr, activationGuid, L"KorvaneVPN",
                                             LoadIconW(nullptr, IDI_APPLICATION)};
    const HICON picture = LoadIconW(nullptr, IDI_INFORMATION);
    // An empty body is sent as one space. The 100- and 400-character texts come back as 63 and 255
    // characters, the title and body fields holding 64 and 256 wchar_t with one unit kept for the
    // terminator.
    const struct {
        const char* label;
        std::wstring title;
        std::wstring body;
        HICON picture;
        std::wstring shownTitle;
        std::wstring shownBody;
    } rows[] = {
        {"with picture", L"New offer", L"Half price this week", picture, L"New offer", L"Half price this week"},
        {"without picture", L"New offer", L"Half price this week", nullptr, L"New offer", L"Half price this week"},
        {"empty body still shows", L"Title only", L"", nullptr, L"Title only", L" "},
        {"long texts cut", std::wstring(100, L't'), std::wstring(400, L'b'), nullptr, std::wstring(63, L't'),
         std::wstring(255, L'b')},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        const NOTIFYICONDATAW data = wincore::toastData(identity, row.title, row.body, row.picture);
        CHECK_EQ(data.cbSize, DWORD{sizeof(NOTIFYICONDATAW)});
        // Only the listed flags are required; others may be set as well.
        CHECK_EQ(data.uFlags & (NIF_INFO | NIF_GUID | NIF_MESSAGE | NIF_TIP | NIF_ICON),
                 UINT{NIF_INFO | NIF_GUID | NIF_MESSAGE | NIF_TIP | NIF_ICON});
        CHECK(IsEqualGUID(data.guidItem, activationGuid));
        CHECK_EQ(data.uCallbackMessage, wincore::trayCallbackMessage);
        CHECK_EQ(fieldText(data.szTip), std::wstring(L"KorvaneVPN"));
        CHECK_EQ(fieldText(data.szInfoTitle), row.shownTitle);
        CHECK_EQ(fieldText(data.szInfo), row.shownBody);
        CHECK(data.hBalloonIcon == row.picture);
        // A picture asks for a user-supplied large icon; without a picture no icon flag is set.
        CHECK_EQ(data.dwInfoFlags, row.picture != nullptr ? DWORD{NIIF_USER | NIIF_LARGE_ICON} : DWORD{NIIF_NONE});
    }
}

TEST_CASE("tray_toast", iconFilesLoadAtTheAskedSize) {
    // The damaged file shares its first eight bytes with pngPicture and then ends after three
    // more, so loading must fail past that opening.
    const TempFile png(L"korvane_toast_test.png", pngPicture);
    const TempFile ico(L"korvane_toast_test.ico", iconFileOf(pngPicture));
    const TempFile broken(L"korvane_toast_broken.png", {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3});
    const struct {
        const char* label;
        std::wstring path;
        bool loads;
    } rows[] = {
        {"PNG picture", png.path(), true},
        {"icon file", ico.path(), true},
        {"damaged PNG", broken.path(), false},
        {"missing file", png.path() + L".missing", false},
        {"no path", L"", false},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        // Each good file must load at both sizes and be exactly that wide, so the 16-pixel picture
        // has to come back 32 pixels wide.
        for (const int size : {16, 32}) {
            harness::Row sizeScope(std::to_string(size) + " px");
            const HICON icon = wincore::loadIconFile(row.path, size);
            CHECK_EQ(icon != nullptr, row.loads);
            if (icon != nullptr) {
                CHECK_EQ(iconWidth(icon), size);
                DestroyIcon(icon);
            }
        }
    }
}

TEST_CASE("tray_toast", openShowAndCloseSendTheRightRecords) {
    const TempFile png(L"korvane_toast_open.png", pngPicture);
    const struct {
        const char* label;
        std::wstring iconPath;
        bool picture;
    } rows[] = {{"with the picture", png.path(), true}, {"icon file missing", png.path() + L".missing", false}};
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        // Resets the shell per row, so the call log and records hold only this row's traffic.
        shell = FakeShell{};
        HWND window = nullptr;
        {
            wincore::TrayToasts toasts(fakeCalls);
            // open returns an optional error text; an empty optional means it succeeded.
            CHECK(!toasts.open(settingsWithIcon(row.iconPath), [] {}).has_value());
            window = toasts.window();
            CHECK(IsWindow(window));
            // Message-only: not a child of the desktop, so never shown or enumerated.
            CHECK(GetAncestor(window, GA_PARENT) != GetDesktopWindow());
            CHECK_EQ(shell.appId, std::wstring(L"KorvaneVPN.KorvaneVPN"));
            // Open sends exactly two messages: an add, then a request for version 4.
            CHECK_EQ(shell.calls, std::string("add version4 "));
            const NOTIFYICONDATAW& added = shell.records.front();
            CHECK(added.hWnd == window);
            // An icon is sent even when the icon file is missing; only hasPicture reports that no
            // picture was loaded.
            CHECK(added.hIcon != nullptr);
            // The add carries no toast; the toast text comes with a later modify.
            CHECK((added.uFlags & NIF_INFO) == 0);
            CHECK(IsEqualGUID(added.guidItem, activationGuid));
            CHECK_EQ(toasts.hasPicture(), row.picture);

            CHECK(!toasts.show(L"Welcome", L"Your first notification").has_value());
            CHECK_EQ(shell.calls, std::string("add version4 modify "));
            const NOTIFYICONDATAW& toast = shell.records.back();
            CHECK((toast.uFlags & NIF_INFO) != 0);
            CHECK_EQ(fieldText(toast.szInfo), std::wstring(L"Your first notification"));
            // The toast carries a picture only when the icon file loaded.
            CHECK_EQ(toast.hBalloonIcon != nullptr, row.picture);
        }
        // Gone with the object: the icon by its GUID, and the window.
        CHECK_EQ(shell.calls, std::string("add version4 modify delete "));
        CHECK(IsEqualGUID(shell.records.back().guidItem, activationGuid));
        CHECK((shell.records.back().uFlags & NIF_GUID) != 0);
        CHECK(!IsWindow(window));
    }
}

// Traces: a refused first add is followed by delete and a second add. A refused modify makes show
// add the icon again, and the log shows no second modify. Two refused adds make open fail, after
// which show and the destructor send nothing. A refused app id sends nothing to the shell at all.
TEST_CASE("tray_toast", shellRefusalsRecoveredOrReported) {
    const struct {
        const char* label;
        FakeShell given;
        bool opens;
        bool shows;
        const char* calls;
    } rows[] = {
        {"icon left by an earlier copy",
         {1, false, S_OK, {}, {}, {}},
         true,
         true,
         "add delete add version4 modify delete "},
        {"shell restarted since the icon was added",
         {0, true, S_OK, {}, {}, {}},
         true,
         true,
         "add version4 modify add version4 delete "},
        {"shell never takes the icon", {2, false, S_OK, {}, {}, {}}, false, false, "add delete add "},
        {"shell lost the icon and refuses it back",
         {0, true, S_OK, {}, {}, {}},
         true,
         false,
         "add version4 modify add delete add delete "},
        {"process cannot be named", {0, false, E_INVALIDARG, {}, {}, {}}, false, false, ""},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        shell = row.given;
        {
            wincore::TrayToasts toasts(fakeCalls);
            CHECK_EQ(!toasts.open(settingsWithIcon(L""), [] {}).has_value(), row.opens);
            CHECK_EQ(toasts.isOpen(), row.opens);
            // Set after open, so the two refusals hit the re-add inside show and not open's own
            // add.
            if (row.opens && !row.shows)
                shell.addsToRefuse = 2;
            CHECK_EQ(!toasts.show(L"Title", L"Body").has_value(), row.shows);
        }
        CHECK_EQ(shell.calls, std::string(row.calls));
    }
}

// A click counts in both forms: packed with the event in the low word and the icon id in the high
// word, or the bare event. Every other toast or icon event reaches no callback.
TEST_CASE("tray_toast", onlyAToastClickReachesTheCallback) {
    const struct {
        const char* label;
        LPARAM parameter;
        int clicks;
    } rows[] = {
        {"toast clicked", MAKELPARAM(NIN_BALLOONUSERCLICK, wincore::trayIconId), 1},
        {"toast clicked, older event form", NIN_BALLOONUSERCLICK, 1},
        {"toast timed out", MAKELPARAM(NIN_BALLOONTIMEOUT, wincore::trayIconId), 0},
        {"toast hidden", MAKELPARAM(NIN_BALLOONHIDE, wincore::trayIconId), 0},
        {"toast shown", MAKELPARAM(NIN_BALLOONSHOW, wincore::trayIconId), 0},
        {"icon clicked", MAKELPARAM(WM_LBUTTONUP, wincore::trayIconId), 0},
        {"icon menu", MAKELPARAM(WM_CONTEXTMENU, wincore::trayIconId), 0},
    };
    shell = FakeShell{};
    int clicks = 0;
    wincore::TrayToasts toasts(fakeCalls);
    CHECK(!toasts.open(settingsWithIcon(L""), [&clicks] { ++clicks; }).has_value());
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        clicks = 0;
        // Posted like the shell does, and delivered by this thread's message loop.
        CHECK(PostMessageW(toasts.window(), wincore::trayCallbackMessage, 0, row.parameter));
        testing::pumpMessages();
        CHECK_EQ(clicks, row.clicks);
    }
}

// Closing from inside the window's own message handling must leave nothing open, with one delete
// in the log by the time SendMessageW returns.
TEST_CASE("tray_toast", callbackMayCloseTheToasts) {
    shell = FakeShell{};
    wincore::TrayToasts toasts(fakeCalls);
    CHECK(!toasts.open(settingsWithIcon(L""), [&toasts] { toasts.close(); }).has_value());
    const HWND window = toasts.window();
    // SendMessageW runs the handler before it returns, so no message pump is needed here.
    SendMessageW(window, wincore::trayCallbackMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, wincore::trayIconId));
    CHECK(!toasts.isOpen());
    CHECK(!IsWindow(window));
    CHECK_EQ(shell.calls, std::string("add version4 delete "));
}

// With a notification area, the real shell takes the icon and the toast and forgets the icon on close. Wine's
// null graphics driver has none (its tray window cannot be created), and then the refusal must come back as an
// error with nothing left open.
TEST_CASE("tray_toast", systemShellRoundTripOrCleanRefusal) {
    const TempFile png(L"korvane_toast_shell.png", pngPicture);
    // The presence of the taskbar window decides which outcome is expected.
    const bool shellHasTray = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    // Built without fakes, so open goes to the system shell.
    wincore::TrayToasts toasts;
    const std::optional<std::string> opened = toasts.open(settingsWithIcon(png.path()), [] {});
    if (!shellHasTray) {
        // Without a tray, open must report an error, leave no window, and make show fail as well.
        CHECK(opened.has_value());
        CHECK(!toasts.isOpen());
        CHECK(toasts.window() == nullptr);
        CHECK(toasts.show(L"Welcome", L"Your first notification").has_value());
        return;
    }
    if (opened)
        harness::fail(__FILE__, __LINE__, "open: " + *opened);
    const std::optional<std::string> shown = toasts.show(L"Welcome", L"Your first notification");
    if (shown)
        harness::fail(__FILE__, __LINE__, "show: " + *shown);
    // Taken before close, so the record names the window and GUID that the icon was added with.
    const wincore::TrayIconIdentity identity{toasts.window(), activationGuid, L"KorvaneVPN", nullptr};
    toasts.close();
    NOTIFYICONDATAW data = wincore::trayIconData(identity);
    // The modify must fail, showing that the shell no longer holds an icon under this GUID after
    // close.
    CHECK(!Shell_NotifyIconW(NIM_MODIFY, &data));
}
