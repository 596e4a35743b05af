#pragma once
// The rotation page's choice of interval: 5, 10 or 15 minutes. A stored value that is none of these (or none at
// all) shows as 10 and stays stored as it is until the user picks one; the rotation timer keeps using it.

#include <array>

class PreferenceStore;

class RotationInterval {
public:
    static constexpr std::array<int, 3> choices{5, 10, 15};
    static constexpr int shownByDefault = 10;

    explicit RotationInterval(PreferenceStore& preferences);

    /// The choice the page shows as selected.
    int selected() const { return m_selected; }
    /// Selects and stores at once; also when it is the one already selected.
    void select(int minutes);

private:
    PreferenceStore& m_preferences;
    int m_selected = shownByDefault;
};
