#pragma once
// One running copy per machine: the first start holds a named mutex for its whole life; a later start finds
// it, brings the first copy's window forward and ends.

#include <windows.h>

namespace wincore {

inline constexpr wchar_t singleInstanceMutexName[] = L"Global\\KorvaneVPN_SingleInstance";
inline constexpr wchar_t mainWindowTitle[] = L"KorvaneVPN";

class SingleInstanceGuard {
public:
    /// Creates the mutex asking for initial ownership.
    explicit SingleInstanceGuard(const wchar_t* mutexName = singleInstanceMutexName);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    /// True only when Windows reported that the mutex already existed. A mutex that could not be created for
    /// another reason is not taken as a second copy: the program goes on without the guarantee.
    bool anotherInstanceRunning() const { return m_alreadyExists; }
    /// Closes the handle early (before the process ends with a second copy found).
    void release();

private:
    HANDLE m_mutex = nullptr;
    bool m_alreadyExists = false;
};

enum class ExistingWindow {
    NotFound,
    Hidden, ///< found but not visible: left alone
    BroughtToFront,
};

/// Finds a top-level window of any class with this title; a visible one is restored when minimised and
/// brought to the foreground.
ExistingWindow bringExistingWindowToFront(const wchar_t* title = mainWindowTitle);

} // namespace wincore
